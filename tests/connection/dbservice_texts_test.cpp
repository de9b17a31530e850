// Plain rules of the database service: which text counts as blank, and how a server's error
// raised inside a module reads. No server.

#include "connection/blanktext.h"
#include "connection/dberror.h"
#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Blanks are the codes 0 to 32, the ones the run strips from a script's ends; every other
// character is text, Unicode's other blanks included.
TEST(BlankText, OnlyCodesZeroToThirtyTwoAreBlank)
{
    struct Case {
        QString text;
        bool blank;
    } const table[] = {
        {QString(), true},
        {QStringLiteral(""), true},
        {QStringLiteral(" "), true},
        {QStringLiteral("\t\r\n\v\f"), true},
        {QString(QChar(0)) + QChar(1) + QChar(31) + QChar(32), true},
        {QStringLiteral("  \r\n\r\n  \t"), true},
        {QStringLiteral("x"), false},
        {QStringLiteral("  \r\n x"), false},
        {QString(QChar(33)), false},
        {QString(QChar(127)), false},       // DEL
        {QString(QChar(0x00A0)), false},    // no-break space
        {QString(3, QChar(0x00A0)), false}, // a script of no-break spaces
        {QString(QChar(0x2003)), false},    // em space
        {QString(QChar(0x3000)), false},    // ideographic space
        {QString(QChar(0x200C)), false},    // zero-width non-joiner, common in Persian
        {QString(QChar(0xFEFF)), false},    // byte-order mark
        {QStringLiteral(" ") + QChar(0x0627), false},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(db::holdsOnlyBlanks(c.text), c.blank);
    }
}

// An error raised inside a procedure, trigger or function names the module's line: it is
// said with the module, as SQL Server's tools say it, and is not a line of the batch.
TEST(ServerErrorText, AModulesLineIsSaidWithTheModule)
{
    struct Case {
        QString procedure;
        int line;
        QString text;
        QString shown;
        bool batchLine;
    } const table[] = {
        {QString(), 12, QStringLiteral("Invalid object name 'T'."),
         QStringLiteral("Invalid object name 'T'."), true},
        {QStringLiteral("trg_Orders_Check"), 4, QStringLiteral("Amount must be positive."),
         QStringLiteral("Procedure trg_Orders_Check, Line 4: Amount must be positive."), false},
        {QStringLiteral("usp_Post"), 0, QStringLiteral("Failed."),
         QStringLiteral("Procedure usp_Post, Line 0: Failed."), false},
        // Markers in the name are not argument places.
        {QStringLiteral("p%1%3"), 7, QStringLiteral("x %2"),
         QStringLiteral("Procedure p%1%3, Line 7: x %2"), false},
        {QString(), 0, QStringLiteral("Login failed."), QStringLiteral("Login failed."), false},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(db::serverErrorText(c.text, c.procedure, c.line), c.shown);
        const db::DbError error(c.shown, QStringLiteral("42000"), 50000, c.line, c.procedure);
        EXPECT_EQ(error.procedureName(), c.procedure);
        EXPECT_EQ(error.serverLine(), c.line);
        EXPECT_EQ(error.namesBatchLine(), c.batchLine);
    }
}

} // namespace
