// The stand-in seen through FreeTDS's own command-line client `tsql`.
#include "tests/support/standinprocess.h"
#include "tsqlclient.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Copied from the program's own failure message.
const QString kPersian = QString::fromUtf8(u8"عمليات با موفقيت انجام نشد");

TEST(StandinTsqlTest, TsqlCreatesInsertsSelectsAndSeesMessages)
{
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Company1"));
    server.createDatabase(QStringLiteral("Company1"));
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    QProcess tsql;
    startTsql(tsql, server);
    ASSERT_TRUE(tsql.waitForStarted(5000)) << tsql.errorString().toStdString();
    const QString script = QStringLiteral("CREATE TABLE t (i INTEGER, r REAL, s TEXT);\n"
                                          "INSERT INTO t VALUES (42, 3.25, '%1');\n"
                                          "INSERT INTO t VALUES (NULL, NULL, NULL);\n"
                                          "go\n"
                                          "SELECT i, r, s FROM t ORDER BY rowid;\n"
                                          "PRINT 'printed by the batch';\n"
                                          "go\n"
                                          "SELECT * FROM Missing;\n"
                                          "go\n")
                               .arg(kPersian);
    tsql.write(script.toUtf8());
    tsql.closeWriteChannel();
    ASSERT_TRUE(tsql.waitForFinished(20000));
    const QString output = QString::fromUtf8(tsql.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("42\t3.25\t") + kPersian)) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("NULL\tNULL\tNULL"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("printed by the batch"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Msg 208 (severity 16, state 1)")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Invalid object name 'Missing'.")))
        << output.toStdString();
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"),
                                   QStringLiteral("SELECT s FROM t WHERE i = 42;")),
              QStringList{kPersian});
}

} // namespace
