#pragma once

// FreeTDS's own command-line client `tsql`, as a login of a stand-in.

#include "tests/support/standinprocess.h"

#include <QProcess>

// Starts `tsql` against `server` as `login` (in its default database, or `database` when one is
// named), reading batches from its input and merging its errors into its output; the caller
// waits for it to start.
inline void startTsql(QProcess &tsql, const StandinProcess &server,
                      const QString &login = QStringLiteral("sa"),
                      const QString &password = QStringLiteral("pw"),
                      const QString &database = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
    tsql.setProcessEnvironment(environment);
    tsql.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = {"-H", server.host(), "-p", QString::number(server.port()),
                             "-U", login,         "-P", password,
                             "-J", "UTF-8",       "-o", "q"};
    if (!database.isEmpty())
        arguments << "-D" << database;
    tsql.start(QStringLiteral("tsql"), arguments);
}
