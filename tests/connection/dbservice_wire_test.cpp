// What crosses the wire through the real driver (FreeTDS through unixODBC) and the stand-in:
// the batch reaches the server whole, the server's line arrives whole, and every message of a
// batch is kept in order with the failure still the first error.

#include "dbservicefixture.h"

#include "tests/support/qstringprint.h"

class WireTest : public DbServiceTest {
protected:
    // The batches the server received, in order.
    static QStringList journalTexts()
    {
        QStringList texts;
        for (const QJsonObject &line : s_server->journal())
            texts << line.value(QStringLiteral("text")).toString();
        return texts;
    }
};

// FreeTDS cuts a statement at its first U+0000 although it is handed the length (seen
// here: the stand-in received the text up to the NUL alone), so the server would run the
// script's first part and report success. Such a batch is refused with the line that holds
// the NUL, and nothing reaches the server.
TEST_F(WireTest, ABatchHoldingUPlus0000IsRefusedBeforeAnythingIsSent)
{
    const QString batch = QStringLiteral("INSERT INTO Marks VALUES ('nul-before');\r\nSELECT '") +
                          QChar(0) +
                          QStringLiteral("';\r\nINSERT INTO Marks VALUES ('nul-after');");
    const qsizetype batches = journalTexts().size();
    const int connections = s_server->connectionCount();
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.setCommandText(batch);
    try {
        query.execute();
        FAIL() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("NUL character"))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("Nothing was sent"))) << e.what();
        EXPECT_EQ(e.serverLine(), 2);
        EXPECT_TRUE(e.namesBatchLine());
    }
    EXPECT_EQ(journalTexts().size(), batches);
    EXPECT_EQ(s_server->connectionCount(), connections);
    EXPECT_TRUE(marks(QStringLiteral("nul-%")).isEmpty());
}

// Text after a character that C strings would end at (here U+0100, whose low byte is 0 in
// UTF-16) reaches the server whole: the driver is handed the text with its length.
TEST_F(WireTest, TheBatchReachesTheServerWhole)
{
    const QString batch = QStringLiteral("INSERT INTO Marks VALUES ('whole-") + QChar(0x0100) +
                          QStringLiteral("');\r\nINSERT INTO Marks VALUES ('whole-end');");
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.setCommandText(batch);
    query.execute();
    EXPECT_EQ(journalTexts().last(), batch);
    EXPECT_EQ(marks(QStringLiteral("whole-%")).size(), 2);
}

// The server's line arrives whole through the wide diagnostic call (the narrow one kept only
// its low byte: 300 became 44). The driver's field is 16 bits wide: one line past 65,535
// reads as 0, which names no line.
TEST_F(WireTest, TheServersLineArrivesWhole)
{
    struct Case {
        int line;     // where the failing statement stands in the batch
        int reported; // what the driver gives
    } const table[] = {{1, 1},       {255, 255},     {256, 256}, {300, 300},
                       {4466, 4466}, {65535, 65535}, {65536, 0}};
    for (const Case &c : table) {
        SCOPED_TRACE(c.line);
        db::DbQuery query;
        query.setConnectionString(adminString(QStringLiteral("Company1")));
        query.setCommandText(QStringLiteral("\r\n").repeated(c.line - 1) +
                             QStringLiteral("SELECT * FROM NoSuchTable;"));
        try {
            query.execute();
            ADD_FAILURE() << "executed";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.nativeError(), 208) << e.what();
            EXPECT_EQ(e.serverLine(), c.reported);
            EXPECT_TRUE(e.procedureName().isEmpty());
            EXPECT_EQ(e.namesBatchLine(), c.reported > 0);
        }
        ASSERT_EQ(query.report().messages.size(), 1);
        EXPECT_EQ(query.report().messages.first().line, c.reported);
    }
}

// Every error and informational message of the batch, in order, each with its number,
// severity, state, line and text; the failure is still the first error; rows counted over
// every result that reported a count.
TEST_F(WireTest, ReportHoldsEveryMessageInOrderAndTheRowsAffected)
{
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.setCommandText(QStringLiteral("PRINT 'starting';\r\n"
                                        "INSERT INTO Marks VALUES ('report-a');\r\n"
                                        "RAISERROR('first problem', 16, 1);\r\n"
                                        "INSERT INTO Marks VALUES ('report-b');\r\n"
                                        "RAISERROR('just so you know', 10, 3);\r\n"
                                        "RAISERROR('second problem', 12, 2);\r\n"
                                        "PRINT '%1';")
                             .arg(persianText));
    try {
        query.execute();
        FAIL() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message().toStdString(), "first problem");
        EXPECT_EQ(e.serverLine(), 3);
    }
    const db::BatchReport &report = query.report();
    struct Expected {
        bool isError;
        int number;
        int severity;
        int state;
        int line;
        QString text;
    } const expected[] = {
        // FreeTDS gives no state (0); a PRINT has severity 0.
        {false, 0, 0, 0, 1, QStringLiteral("starting")},
        {true, 50000, 16, 0, 3, QStringLiteral("first problem")},
        {false, 50000, 10, 0, 5, QStringLiteral("just so you know")},
        {true, 50000, 12, 0, 6, QStringLiteral("second problem")},
        {false, 0, 0, 0, 7, persianText},
    };
    ASSERT_EQ(report.messages.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < report.messages.size(); ++i) {
        SCOPED_TRACE(i);
        const db::ServerMessage &m = report.messages.at(i);
        const Expected &x = expected[i];
        EXPECT_EQ(m.isError, x.isError);
        EXPECT_EQ(m.number, x.number);
        EXPECT_EQ(m.severity, x.severity);
        EXPECT_EQ(m.state, x.state);
        EXPECT_EQ(m.line, x.line);
        EXPECT_TRUE(m.procedure.isEmpty());
        EXPECT_EQ(m.text, x.text);
    }
    EXPECT_EQ(report.rowsAffected, 2);
    EXPECT_EQ(marks(QStringLiteral("report-%")), QStringList({"report-a", "report-b"}));
}

TEST_F(WireTest, ReportOfABatchWithoutCountsOrMessages)
{
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.setCommandText(QStringLiteral("CREATE TABLE Wire1(Id INTEGER);"));
    query.execute();
    EXPECT_TRUE(query.report().messages.isEmpty());
    EXPECT_EQ(query.report().rowsAffected, -1);

    // A second execute starts a new report.
    query.setCommandText(QStringLiteral("INSERT INTO Wire1 VALUES (1);\r\nINSERT INTO Wire1 "
                                        "SELECT Id + 1 FROM Wire1;\r\nPRINT 'done';"));
    query.execute();
    ASSERT_EQ(query.report().messages.size(), 1);
    EXPECT_EQ(query.report().messages.first().text, QStringLiteral("done"));
    EXPECT_EQ(query.report().rowsAffected, 2);
}

// A run-time error that ends the batch: the messages before it stay in the report, and so
// do the rows of the statements that ran.
TEST_F(WireTest, ReportKeepsWhatCameBeforeAFailureThatEndsTheBatch)
{
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.setCommandText(QStringLiteral("INSERT INTO Marks VALUES ('end-a');\r\n"
                                        "INSERT INTO Marks VALUES ('end-b');\r\n"
                                        "PRINT 'before';\r\n"
                                        "DELETE FROM NoSuchTable;\r\n"
                                        "INSERT INTO Marks VALUES ('end-c');"));
    EXPECT_THROW(query.execute(), db::DbError);
    const db::BatchReport &report = query.report();
    ASSERT_EQ(report.messages.size(), 2);
    EXPECT_FALSE(report.messages.at(0).isError);
    EXPECT_EQ(report.messages.at(0).text, QStringLiteral("before"));
    EXPECT_TRUE(report.messages.at(1).isError);
    EXPECT_EQ(report.messages.at(1).number, 208);
    EXPECT_EQ(report.messages.at(1).line, 4);
    EXPECT_EQ(report.rowsAffected, 2);
}

// A batch whose first result is a failure (here after a statement without a row count): the
// driver manager would answer the walk's next call itself, as though nothing followed, so the
// rest is read from the driver. Every message and count arrives; the failure is still the
// first error.
TEST_F(WireTest, ReportHoldsEveryMessageAfterAFailedFirstResult)
{
    const struct {
        const char *name;
        QString batch;
        QList<int> lines; // of the messages, in order
        qint64 rows;
    } table[] = {
        {"after a statement without a count",
         QStringLiteral("CREATE TABLE Wire2(Id INTEGER NOT NULL);\r\n"
                        "INSERT INTO Wire2 VALUES (NULL);\r\n"
                        "INSERT INTO Wire2 VALUES (1);\r\n"
                        "PRINT 'between';\r\n"
                        "INSERT INTO Wire2 VALUES (NULL);"),
         {2, 4, 5},
         1},
        {"as the first statement",
         QStringLiteral("INSERT INTO Wire2 VALUES (NULL);\r\n"
                        "INSERT INTO Wire2 VALUES (2);\r\n"
                        "INSERT INTO Wire2 SELECT Id FROM Wire2;\r\n"
                        "RAISERROR('late', 16, 1);"),
         {1, 4},
         3},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        db::DbQuery query;
        query.setConnectionString(adminString(QStringLiteral("Company1")));
        query.setCommandText(c.batch);
        try {
            query.execute();
            ADD_FAILURE() << "executed";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.serverLine(), c.lines.first()) << e.what();
        }
        QList<int> lines;
        for (const db::ServerMessage &m : query.report().messages)
            lines << m.line;
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(query.report().rowsAffected, c.rows);
    }
}
