// The database service's table against the stand-in server.
#include "dbservicefixture.h"

#include <QThread>

#include <exception>
#include <functional>
#include <thread>

namespace {

// --- table ------------------------------------------------------------------------------

class DbTableTest : public DbServiceTest {
protected:
    // The table reads through m_connection, which is declared first and so is destroyed after
    // m_table.
    void SetUp() override
    {
        DbServiceTest::SetUp();
        // The empty catalog lets the clerk login fall back to its default database.
        m_connection.setConnectionString(
            oledb(port(), QStringLiteral("clerk"), clerkPassword, QString())); // default Company1
        // The connection is opened here, so each test begins logged in; tests that need a fresh
        // login close it first.
        m_connection.open();
        m_table.setConnection(&m_connection);
        m_table.setTableName(QStringLiteral("Alias_Zarvo"));
    }

    db::DbConnection m_connection;
    db::DbTable m_table;
};

// Rows keep the server's insertion order (3, 1, 2, 2, 4), and open() makes row 0 current after
// raising activeChanged exactly once.
TEST_F(DbTableTest, OpenReadsEveryRowInTheServersOrder)
{
    QSignalSpy active(&m_table, &toolkit::DataSet::activeChanged);
    m_table.open();
    EXPECT_TRUE(m_table.isActive());
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(m_table.fieldNames(), QStringList({"AliasID", "DatabaseDesc", "DatabaseNames"}));
    ASSERT_EQ(m_table.rowCount(), 5);
    EXPECT_EQ(m_table.valueText(0, 0), QStringLiteral("3"));
    EXPECT_EQ(m_table.valueText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(m_table.valueText(4, 1), QString()); // NULL reads as empty text
    EXPECT_EQ(m_table.currentRow(), 0);
    EXPECT_EQ(m_table.fieldText(QStringLiteral("DatabaseNames")), QStringLiteral("Zarvo3"));
}

// A wait that runs each wait's work on a thread of its own, as the window's does, and counts
// the threads it ran.
struct WaitOnAnotherThread {
    // operator() is const and the functor may be copied into open(), so the count lives behind a
    // shared pointer that every copy updates.
    std::shared_ptr<int> works = std::make_shared<int>(0);

    void operator()(const std::function<void()> &work) const
    {
        // An exception thrown on the worker is captured, then rethrown on the calling thread after
        // join, so a DbError reaches the test's EXPECT_THROW. The count grows even when the work
        // fails.
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        ++*works;
        if (failure)
            std::rethrow_exception(failure);
    }
};

TEST_F(DbTableTest, TheServerIsAwaitedOnAWorkerAndTheRowsInstalledOnTheCallingThread)
{
    // Closing first forces open(wait) to log in again, which is why two works are expected.
    m_connection.close();
    QThread *const caller = QThread::currentThread();
    QList<QThread *> heardOn;
    const auto hear = [&] { heardOn << QThread::currentThread(); };
    // Direct connections: each listener runs on the thread that emits.
    QObject::connect(&m_connection, &db::DbConnection::opened, &m_table, hear,
                     Qt::DirectConnection);
    QObject::connect(&m_table, &QAbstractItemModel::modelAboutToBeReset, &m_table, hear,
                     Qt::DirectConnection);
    QObject::connect(&m_table, &QAbstractItemModel::modelReset, &m_table, hear,
                     Qt::DirectConnection);
    QObject::connect(&m_table, &toolkit::DataSet::activeChanged, &m_table, hear,
                     Qt::DirectConnection);
    QObject::connect(&m_table, &toolkit::DataSet::currentRowChanged, &m_table, hear,
                     Qt::DirectConnection);

    const WaitOnAnotherThread wait;
    m_table.open(wait);

    EXPECT_EQ(*wait.works, 2); // the login and the read
    // At least opened, modelAboutToBeReset, modelReset and activeChanged must be heard. With
    // direct connections, each entry names the thread that emitted that signal.
    ASSERT_GE(heardOn.size(), 4);
    // Each entry must be the test's own thread, so no signal was emitted from the worker.
    EXPECT_EQ(heardOn, QList<QThread *>(heardOn.size(), caller));
    ASSERT_EQ(m_table.rowCount(), 5);
    EXPECT_EQ(m_table.fieldText(QStringLiteral("DatabaseNames")), QStringLiteral("Zarvo3"));
}

TEST_F(DbTableTest, AReadThatFailsOnAWorkerLeavesTheTableClosed)
{
    // The login already succeeded; only the read fails, so the connection must stay open and the
    // model is never reset.
    m_table.setTableName(QStringLiteral("NoSuchTable"));
    QSignalSpy reset(&m_table, &QAbstractItemModel::modelReset);
    const WaitOnAnotherThread wait;
    EXPECT_THROW(m_table.open(wait), db::DbError);
    EXPECT_FALSE(m_table.isActive());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(m_connection.isOpen());
}

TEST_F(DbTableTest, PersianValuesArriveIntact)
{
    m_table.open();
    EXPECT_EQ(text(m_table.valueText(1, 1)), text(persianDesc));
    EXPECT_TRUE(m_table.locate(QStringLiteral("DatabaseDesc"), persianDesc));
    EXPECT_EQ(m_table.currentRow(), 1);
}

// Rows 2 and 3 both hold AliasID 2; the earlier one wins. fieldText also finds "databasenames"
// despite the case.
TEST_F(DbTableTest, LocateMakesTheFirstMatchCurrentAndTellsListeners)
{
    m_table.open();
    QSignalSpy moved(&m_table, &toolkit::DataSet::currentRowChanged);
    EXPECT_TRUE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("2")));
    EXPECT_EQ(m_table.currentRow(), 2);
    EXPECT_EQ(m_table.fieldText(QStringLiteral("databasenames")), QStringLiteral("Zarvo2"));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 2);
}

TEST_F(DbTableTest, LocateMissLeavesTheCurrentRowAndRaisesNothing)
{
    m_table.open();
    // Row 1 is made current first, so a miss that moved the row would show.
    ASSERT_TRUE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("1")));
    QSignalSpy moved(&m_table, &toolkit::DataSet::currentRowChanged);
    // The misses are an absent key, text against an integer field, an empty key, a case change and
    // a prefix; none is a match.
    EXPECT_FALSE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("99")));
    EXPECT_FALSE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("abc")));
    EXPECT_FALSE(m_table.locate(QStringLiteral("AliasID"), QString()));
    EXPECT_FALSE(m_table.locate(QStringLiteral("DatabaseDesc"), QStringLiteral("SECOND")));
    EXPECT_FALSE(m_table.locate(QStringLiteral("DatabaseDesc"), QStringLiteral("Sec")));
    EXPECT_EQ(m_table.currentRow(), 1);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(DbTableTest, FieldNamesMatchWithoutRegardToCase)
{
    m_table.open();
    EXPECT_TRUE(m_table.locate(QStringLiteral("ALIASID"), QStringLiteral("4")));
    EXPECT_EQ(m_table.fieldText(QStringLiteral("DATABASENAMES")), QStringLiteral("Zarvo4"));
    // An unknown field raises toolkit::Failure, not a DbError.
    EXPECT_THROW(m_table.locate(QStringLiteral("NoSuchField"), QStringLiteral("1")),
                 toolkit::Failure);
}

TEST_F(DbTableTest, NumericKeysCompareAsNumbersTextKeysExactly)
{
    m_table.open();
    // Numeric keys are compared as numbers: " 2 " finds row 2 and "1.0" finds row 1.
    EXPECT_TRUE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral(" 2 ")));
    EXPECT_EQ(m_table.currentRow(), 2);
    EXPECT_TRUE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("1.0")));
    EXPECT_EQ(m_table.currentRow(), 1);

    db::DbTable codes;
    codes.setConnection(&m_connection);
    codes.setTableName(QStringLiteral("Codes"));
    codes.open();
    // Text keys match exactly: "a1" finds row 1, not 'A1' at row 0, and " 7" misses '7'. The
    // decimal 12.50 equals the stored 12.5 at row 0.
    EXPECT_TRUE(codes.locate(QStringLiteral("Code"), QStringLiteral("a1")));
    EXPECT_EQ(codes.currentRow(), 1);
    EXPECT_FALSE(codes.locate(QStringLiteral("Code"), QStringLiteral(" 7")));
    EXPECT_TRUE(codes.locate(QStringLiteral("Amount"), QStringLiteral("12.50")));
    EXPECT_EQ(codes.currentRow(), 0);
}

TEST_F(DbTableTest, EmptyTableHasNoCurrentRow)
{
    m_table.setTableName(QStringLiteral("Empty"));
    m_table.open();
    EXPECT_TRUE(m_table.isActive());
    EXPECT_EQ(m_table.rowCount(), 0);
    // With no rows there is no current row (-1), so fieldText throws, although fieldNames are
    // still known.
    EXPECT_EQ(m_table.currentRow(), -1);
    EXPECT_EQ(m_table.fieldNames(), QStringList({"Id", "Name"}));
    EXPECT_FALSE(m_table.locate(QStringLiteral("Id"), QStringLiteral("1")));
    EXPECT_THROW(m_table.fieldText(QStringLiteral("Name")), toolkit::Failure);
}

TEST_F(DbTableTest, ClosesWithItsConnection)
{
    m_table.open();
    QSignalSpy active(&m_table, &toolkit::DataSet::activeChanged);
    // Closing the connection deactivates the table, which raises activeChanged(false) once and
    // clears the current row.
    m_connection.close();
    EXPECT_FALSE(m_table.isActive());
    ASSERT_EQ(active.count(), 1);
    EXPECT_FALSE(active.at(0).at(0).toBool());
    EXPECT_EQ(m_table.currentRow(), -1);
    EXPECT_THROW(m_table.fieldText(QStringLiteral("AliasID")), toolkit::Failure);
}

TEST_F(DbTableTest, MissingTableFailsWithTheServersText)
{
    m_table.setTableName(QStringLiteral("NoSuchTable"));
    try {
        m_table.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("NoSuchTable"))) << e.what();
        // The server's text reaches the message without a "[FreeTDS]" tag.
        EXPECT_FALSE(e.message().contains(QLatin1String("[FreeTDS]"))) << e.what();
    }
    EXPECT_FALSE(m_table.isActive());
}

TEST_F(DbTableTest, TableNameCannotAddSql)
{
    // The "]" and the statement after it must stay inside the quoted name, so the DELETE never
    // runs and all 5 rows remain.
    m_table.setTableName(QStringLiteral("Empty]; DELETE FROM Alias_Zarvo; --"));
    EXPECT_THROW(m_table.open(), db::DbError);
    m_table.setTableName(QStringLiteral("Alias_Zarvo"));
    m_table.open();
    EXPECT_EQ(m_table.rowCount(), 5);
}

} // namespace
