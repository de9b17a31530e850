// A failed run as the server reports it: the real main window runs scripts that fail in
// the ways SQL Server's batches fail (a compile error that runs nothing, an error that
// ends only its statement, such as a duplicate key or a text longer than its column, one
// that ends the batch such as a division by zero, XACT_ABORT, statements without semicolons, T-SQL
// the server cannot run) against the stand-in. The failure window shows the first error's text and
// its line in the file, never the success message, and the database holds what the server left
// done.

#include "app/startupwindows.h"
#include "components/scriptview/scriptview.h"
#include "connection/dbtable.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The system's texts, copied once.
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kErrorEquals = QStringLiteral("خطا =");
const QString kLineEquals = QStringLiteral("سطر =");

const QString kSetup =
    QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL);"
                   "CREATE TABLE Orders (Id INTEGER PRIMARY KEY,"
                   "  CustomerId INTEGER NOT NULL REFERENCES Customers(Id));"
                   "INSERT INTO Customers VALUES (1, 'Ali');");

struct FailingScript {
    const char *name;
    QString script;
    QString text;   // the first error's text, as the server words it
    int fileLine;   // the line of the file the message names
    QString leftIn; // the customers' ids after the run
};

void PrintTo(const FailingScript &s, std::ostream *out)
{
    *out << s.name;
}

class ScriptRunServerRules : public StartupFixture,
                             public ::testing::WithParamInterface<FailingScript> {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        server.createDatabase(QStringLiteral("Company1"), kSetup);
        server.createDatabase(QStringLiteral("Company2"), kSetup);
    }

    ModalCloser closer;
};

TEST_P(ScriptRunServerRules, ShowsTheFirstErrorAndItsFileLineAndLeavesWhatTheServerDid)
{
    const FailingScript &s = GetParam();
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    std::unique_ptr<TForm1> form = startMainWindow();
    form->show();
    ASSERT_TRUE(form->ADOTable1->locate(QStringLiteral("AliasID"), QStringLiteral("1")));
    form->Memo1->setPlainText(s.script);
    form->BitBtnDo->setEnabled(true);

    QStringList lines;
    closer.then([&lines](QWidget *modal) {
        auto *label = modal->findChild<QWidget *>(QStringLiteral("MsgLabel"));
        ASSERT_NE(label, nullptr) << "not a message window";
        lines = label->property("caption").toString().split(QLatin1Char('\r'));
        lines.removeLast(); // every line ends in CR
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
    EXPECT_EQ(closer.pending(), 0) << "the outcome message never appeared";
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();

    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines.at(0), kFailure);
    EXPECT_EQ(lines.at(1), kErrorEquals);
    EXPECT_TRUE(lines.at(2).contains(s.text)) << lines.at(2).toStdString();
    EXPECT_EQ(lines.at(3), kLineEquals + QStringLiteral(" %1").arg(s.fileLine));
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"),
                                   QStringLiteral("SELECT group_concat(Id) FROM (SELECT Id FROM "
                                                  "Customers ORDER BY Id)")),
              QStringList{s.leftIn});
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ScriptRunServerRules,
    ::testing::Values(
        FailingScript{"SyntaxErrorInTheLastStatementRunsNothing",
                      "INSERT INTO Customers VALUES (2, 'Bahar')\n"
                      "GO\n"
                      "INSERT INTO Customers VALUES (3, 'Cyrus')\n"
                      "SELEC * FROM Customers\n",
                      "Incorrect syntax near 'SELEC'.", 4, "1"},
        FailingScript{"MissingColumnRunsNothing",
                      "INSERT INTO Customers VALUES (2, 'Bahar');\n"
                      "go\n"
                      "UPDATE Customers SET Phone = '555' WHERE Id = 1;\n",
                      "Invalid column name 'Phone'.", 3, "1"},
        FailingScript{"DuplicateKeyInTheMiddleLeavesTheOthersDone",
                      "INSERT INTO Customers VALUES (2, 'Bahar');\n"
                      "GO\n"
                      "INSERT INTO Customers VALUES (1, 'Again');\n"
                      "INSERT INTO Customers VALUES (3, 'Cyrus');\n",
                      "Violation of PRIMARY KEY constraint", 3, "1,2,3"},
        FailingScript{"ConversionFailureEndsTheBatch",
                      "INSERT INTO Customers VALUES (2, 'Bahar');\n"
                      "INSERT INTO Customers VALUES (CAST('x7' AS int), 'Bad');\n"
                      "INSERT INTO Customers VALUES (3, 'Cyrus');\n",
                      "Conversion failed when converting the nvarchar value 'x7' to data type "
                      "int.",
                      2, "1,2"},
        FailingScript{"DuplicateKeyUnderXactAbortLeavesNothing",
                      "SET XACT_ABORT ON\n"
                      "BEGIN TRAN\n"
                      "INSERT INTO Customers VALUES (2, 'Bahar')\n"
                      "INSERT INTO Customers VALUES (1, 'Again')\n"
                      "INSERT INTO Customers VALUES (3, 'Cyrus')\n"
                      "COMMIT\n",
                      "Violation of PRIMARY KEY constraint", 4, "1"},
        FailingScript{"TwoStatementEndingErrorsShowTheFirst",
                      "INSERT INTO Customers VALUES (2, 'Bahar');\n"
                      "INSERT INTO Customers VALUES (3, NULL);\n"
                      "INSERT INTO Orders VALUES (1, 99);\n"
                      "INSERT INTO Customers VALUES (4, 'Dara');\n",
                      "Cannot insert the value NULL into column 'Name', table "
                      "'Company1.dbo.Customers'; column does not allow nulls. INSERT fails.",
                      2, "1,2,4"},
        FailingScript{"StatementsWithoutSemicolons",
                      "INSERT INTO Customers VALUES (2, 'Bahar')\n"
                      "INSERT INTO Customers (Id, Name)\n"
                      "  SELECT 3, 'Cyrus'\n"
                      "go\n"
                      "UPDATE Customers SET Name = 'Ali R' WHERE Id = 1\n"
                      "INSERT INTO Customers VALUES (2, 'Twice')\n"
                      "INSERT INTO Customers VALUES (4, 'Dara')\n",
                      "Violation of PRIMARY KEY constraint", 6, "1,2,3,4"},
        FailingScript{"TextLongerThanItsColumnLeavesTheOthersDone",
                      "CREATE TABLE Cities (Name NVARCHAR(5));\n"
                      "INSERT INTO Customers VALUES (2, 'Bahar');\n"
                      "INSERT INTO Cities VALUES (N'Tabriz');\n"
                      "INSERT INTO Customers VALUES (3, 'Cyrus');\n",
                      "String or binary data would be truncated.", 3, "1,2,3"},
        FailingScript{"DivideByZeroEndsTheBatch",
                      "INSERT INTO Customers VALUES (2, 'Bahar');\n"
                      "INSERT INTO Customers VALUES (10 / 0, 'Cyrus');\n"
                      "INSERT INTO Customers VALUES (4, 'Dara');\n",
                      "Divide by zero error encountered.", 2, "1,2"},
        FailingScript{"SetFollowedByTsqlTheServerCannotRunIsNeverSuccess",
                      "SET NOCOUNT ON\n"
                      "WHILE EXISTS (SELECT 1 FROM Orders) DELETE FROM Orders\n"
                      "INSERT INTO Customers VALUES (2, 'Bahar')\n",
                      "Incorrect syntax near 'WHILE'.", 2, "1"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
