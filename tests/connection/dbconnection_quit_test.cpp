// Quitting the program while a worker waits on a server that never answers: the wait ends
// soon after, without waiting for the login's time-out; the worker is left to end by itself,
// holding only what it owns, and the connection stays closed.
#include "connection/dbconnection.h"
#include "dbservice_silentlistener.h"
#include "toolkit/backgroundwork.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void waitWhileRepainting(const std::function<void()> &work)
{
    toolkit::runWhileRepainting([work] {
        work();
        return true;
    });
}

TEST(QuitDuringWork, AHungLoginIsLeftToItsWorkerAndTheWaitEndsWithinTheGraceTime)
{
    constexpr int kLoginTimeoutSeconds = 10;
    SilentListener server;
    db::DbConnection connection;
    connection.setConnectionTimeout(kLoginTimeoutSeconds);
    connection.setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=clerk;Password=pw;Data Source=127.0.0.1,%1;"
                       "Initial Catalog=master")
            .arg(server.port()));
    bool leftRunning = false;
    bool opened = false;
    qint64 waitedMs = -1;
    QObject::connect(&connection, &db::DbConnection::opened, [&] { opened = true; });
    // The quit comes from the application's own loop, as a session's end or a quit request
    // does, while the login waits.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(200, [] { QCoreApplication::quit(); });
        QElapsedTimer clock;
        clock.start();
        try {
            connection.open(waitWhileRepainting);
        } catch (const toolkit::WorkLeftRunning &) {
            leftRunning = true;
        }
        waitedMs = clock.elapsed();
    });
    QCoreApplication::exec();

    EXPECT_TRUE(leftRunning);
    EXPECT_GE(waitedMs, toolkit::kWorkGraceOnQuitMs);
    EXPECT_LT(waitedMs, kLoginTimeoutSeconds * 1000) << "the wait lasted as long as the login";
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(opened);
    EXPECT_EQ(toolkit::workersLeftRunning(), 1);

    // The login ends by its own time-out on the worker, which then goes.
    EXPECT_TRUE(QTest::qWaitFor([] { return toolkit::workersLeftRunning() == 0; },
                                3 * kLoginTimeoutSeconds * 1000));
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(opened);
}

} // namespace
