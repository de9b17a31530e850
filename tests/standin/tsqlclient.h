#pragma once

// FreeTDS's own command-line client `tsql`, as the login "sa" of a stand-in.

#include "tests/support/standinprocess.h"

#include <QProcess>

// Starts `tsql` against `server`, reading batches from its input and merging its errors into
// its output; the caller waits for it to start.
inline void startTsql(QProcess &tsql, const StandinProcess &server)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
    tsql.setProcessEnvironment(environment);
    tsql.setProcessChannelMode(QProcess::MergedChannels);
    tsql.start(QStringLiteral("tsql"), {"-H", server.host(), "-p", QString::number(server.port()),
                                        "-U", "sa", "-P", "pw", "-J", "UTF-8", "-o", "q"});
}
