#pragma once

#include "odbcclient.h"
#include "tests/support/standinprocess.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <gtest/gtest.h>

// A table of cases against one stand-in, each case in a database of its own made by the same
// set-up script, so that no case sees another's rows. A suite derives from it, names its
// databases and starts the server in its SetUpTestSuite; `Case` has a `name`.
template <typename Case> class DatabasePerCase : public ::testing::TestWithParam<Case> {
protected:
    // The stand-in with login "sa" and one database per case: `prefix` and the case's index.
    static void startServer(const QList<Case> &cases, const QString &prefix, const QString &setup)
    {
        databasePrefix = prefix;
        server = new StandinProcess;
        server->addLogin(QStringLiteral("sa"), QStringLiteral("pw"));
        for (qsizetype i = 0; i < cases.size(); ++i)
            server->createDatabase(prefix + QString::number(i), setup);
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
    }

    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // The database of case `c` of `cases`.
    static QString databaseOf(const QList<Case> &cases, const Case &c)
    {
        const auto found = std::find_if(cases.begin(), cases.end(),
                                        [&](const Case &k) { return k.name == c.name; });
        return databasePrefix + QString::number(found - cases.begin());
    }

    // Logs `client` in as "sa" to `database`.
    static bool connect(OdbcClient &client, const QString &database)
    {
        return client.connect(OdbcClient::connectionString(server->port(), QStringLiteral("sa"),
                                                           QStringLiteral("pw"), database));
    }

    inline static StandinProcess *server = nullptr;
    inline static QString databasePrefix;
};
