// A run all or nothing, without a server: where a script ends transactions itself (its own
// COMMIT and ROLLBACK, in code only), and what the program does and says stays for each way
// a batch comes back.
#include "run/allornothing.h"

#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct EndsCase {
    const char *name;
    QString script;
    QList<qsizetype> lines;
};

void PrintTo(const EndsCase &c, std::ostream *out)
{
    *out << c.name;
}

class OwnTransactionEnds : public ::testing::TestWithParam<EndsCase> {};

TEST_P(OwnTransactionEnds, AreTheWordsInCodeOnly)
{
    EXPECT_EQ(allornothing::ownTransactionEnds(ScriptText::fromText(GetParam().script)),
              GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnTransactionEnds,
    ::testing::Values(
        EndsCase{"None", "BEGIN TRAN\r\nINSERT INTO T VALUES (1)\r\n", {}},
        EndsCase{"CommitAndRollback",
                 "INSERT INTO T VALUES (1)\r\ncommit tran\r\nGO\r\nROLLBACK TRANSACTION;\r\n",
                 {2, 4}},
        EndsCase{"AfterAStatementOnItsLine", "UPDATE T SET A = 1; COMMIT -- done\n", {1}},
        EndsCase{"InALineComment", "SELECT 1 -- then COMMIT\n", {}},
        EndsCase{
            "InABlockCommentOverLines", "/* a\nCOMMIT\n/* nested */ ROLLBACK */ SELECT 1\n", {}},
        EndsCase{"AfterABlockCommentEnds", "/* a\n*/ COMMIT\n", {2}},
        EndsCase{"InAString", "PRINT 'COMMIT'\nINSERT INTO T VALUES ('a\nROLLBACK')\n", {}},
        EndsCase{"InQuotedNames", "SELECT [COMMIT], \"ROLLBACK\" FROM T\n", {}},
        EndsCase{"PartOfAName", "SELECT CommitDate, Rollback_Count, @commit FROM T\n", {}},
        EndsCase{"ADashInAStringIsNoComment", "SELECT '--'; COMMIT\n", {1}}),
    [](const auto &info) { return std::string(info.param.name); });

using Kind = allornothing::BatchEnd::Kind;
using Action = allornothing::Verdict::Action;

const QString nothingStayed =
    QStringLiteral("Rolled back: nothing of this script stayed in the database.");

struct VerdictCase {
    const char *name;
    allornothing::BatchEnd end;
    QList<qsizetype> ownEnds;
    Action action;
    bool succeeded;
    bool nothingStayed;
    QString whatStays;
    QString failure;
};

void PrintTo(const VerdictCase &c, std::ostream *out)
{
    *out << c.name;
}

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, SayWhatStays)
{
    const VerdictCase &c = GetParam();
    const allornothing::Verdict verdict = allornothing::decide(c.end, c.ownEnds);
    EXPECT_EQ(verdict.action, c.action);
    EXPECT_EQ(verdict.succeeded, c.succeeded);
    EXPECT_EQ(verdict.nothingStayed, c.nothingStayed);
    EXPECT_EQ(verdict.whatStays, c.whatStays);
    EXPECT_EQ(verdict.failure, c.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Verdicts,
    ::testing::Values(
        VerdictCase{"SuccessCommits",
                    {Kind::Succeeded, 1, 0, std::nullopt},
                    {},
                    Action::Commit,
                    true,
                    false,
                    "Committed: what the script did stays in the database.",
                    {}},
        VerdictCase{"SuccessWithTheScriptsBalancedCommitCommits",
                    {Kind::Succeeded, 1, 0, std::nullopt},
                    {12},
                    Action::Commit,
                    true,
                    false,
                    "Committed: what the script did stays in the database.",
                    {}},
        VerdictCase{"SuccessAfterTheScriptEndedTheTransaction",
                    {Kind::Succeeded, 0, 0, std::nullopt},
                    {20},
                    Action::Nothing,
                    true,
                    false,
                    "The script ended the program's transaction itself (file line 20): what it "
                    "committed stays, what it rolled back does not, and each statement after "
                    "that was committed on its own. The program had nothing left to commit.",
                    {}},
        VerdictCase{"SuccessLeavingATransactionOpenIsRolledBack",
                    {Kind::Succeeded, 2, 0, std::nullopt},
                    {},
                    Action::Rollback,
                    false,
                    true,
                    nothingStayed,
                    "The script left a transaction of its own open (@@TRANCOUNT 2 after it), so "
                    "the program did not commit."},
        VerdictCase{"SuccessWithoutACountIsRolledBack",
                    {Kind::Succeeded, std::nullopt, 0, std::nullopt},
                    {},
                    Action::Rollback,
                    false,
                    true,
                    nothingStayed,
                    "The transaction's count could not be read after the script, so the program "
                    "did not commit."},
        VerdictCase{"CompileErrorRolledBackByTheProgram",
                    {Kind::Failed, 1, 102, 3},
                    {},
                    Action::Rollback,
                    false,
                    true,
                    nothingStayed,
                    {}},
        VerdictCase{"RunTimeErrorRolledBackByTheServer",
                    {Kind::Failed, 0, 515, 40},
                    {},
                    Action::Nothing,
                    false,
                    true,
                    nothingStayed,
                    {}},
        VerdictCase{"RunTimeErrorAfterTheScriptsOwnCommit",
                    {Kind::Failed, 0, 515, 40},
                    {20, 50},
                    Action::Nothing,
                    false,
                    false,
                    "Rolled back what was still open; but the script ends transactions itself "
                    "(file line 20): what it committed before the end, and each statement that "
                    "ran outside a transaction after that, stays in the database.",
                    {}},
        VerdictCase{"RunTimeErrorBeforeTheScriptsOwnCommit",
                    {Kind::Failed, 0, 515, 10},
                    {20},
                    Action::Nothing,
                    false,
                    true,
                    nothingStayed,
                    {}},
        VerdictCase{"StatementRefusedInsideATransaction",
                    {Kind::Failed, 0, 226, 5},
                    {},
                    Action::Nothing,
                    false,
                    true,
                    "This script cannot run all or nothing: SQL Server refuses one of its "
                    "statements inside a transaction. " +
                        nothingStayed,
                    {}},
        VerdictCase{"StoppedTheServerRollsBack",
                    {Kind::Stopped, std::nullopt, 0, std::nullopt},
                    {},
                    Action::Nothing,
                    false,
                    true,
                    nothingStayed,
                    {}},
        VerdictCase{"StoppedInAScriptThatCommitsItself",
                    {Kind::Stopped, std::nullopt, 0, std::nullopt},
                    {20, 30},
                    Action::Nothing,
                    false,
                    false,
                    "Rolled back what was still open; but the script ends transactions itself "
                    "(file lines 20, 30): what it committed before the end, and each statement "
                    "that ran outside a transaction after that, stays in the database.",
                    {}},
        VerdictCase{"LostTheServerRollsBack",
                    {Kind::Lost, std::nullopt, 0, std::nullopt},
                    {},
                    Action::Nothing,
                    false,
                    true,
                    nothingStayed,
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Verdicts, AFailedCommitKeptNothingOfItsOwn)
{
    const allornothing::Verdict verdict =
        allornothing::commitFailed(QStringLiteral("The log is full."), {});
    EXPECT_EQ(verdict.action, Action::Nothing);
    EXPECT_FALSE(verdict.succeeded);
    EXPECT_TRUE(verdict.nothingStayed);
    EXPECT_EQ(verdict.failure, QStringLiteral("The commit failed: The log is full."));
    EXPECT_EQ(verdict.whatStays, nothingStayed);
}

} // namespace
