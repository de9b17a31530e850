// A named instance (host\NAME) is found through the stand-in's SQL Server Browser answer
// on UDP 127.0.0.1:1434. CTest runs this test alone on that port (RESOURCE_LOCK udp1434).
#include "odbcclient.h"
#include "tests/support/standinprocess.h"

#include <gtest/gtest.h>

namespace {

TEST(StandinBrowserTest, NamedInstanceIsFoundThroughTheBrowser)
{
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), QStringLiteral("pw"));
    server.addArguments(
        {QStringLiteral("--browser"), QStringLiteral("--instance"), QStringLiteral("ZARVO")});
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    OdbcClient client;
    ASSERT_TRUE(client.connect(
        QStringLiteral("Driver={FreeTDS};Server=127.0.0.1\\zarvo;UID=sa;PWD=pw;TDS_Version=7.4;")))
        << client.messageText().toStdString();
    ASSERT_TRUE(client.execute(QStringLiteral("SELECT DB_NAME();")))
        << client.messageText().toStdString();
    EXPECT_EQ(client.results().value(0).rows, (QList<QStringList>{{"master"}}));
}

} // namespace
