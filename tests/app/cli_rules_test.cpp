// The command line's rules, without a server: its arguments, the companies a run goes to
// (named by key or display name, all of them, or the window's default), the line per company,
// the summary and the exit status.
#include "app/cli/arguments.h"
#include "app/cli/companychoice.h"
#include "app/cli/runreport.h"

#include "tests/support/memorydataset.h"
#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Mode = cli::ParsedArguments::Mode;

struct ArgumentsCase {
    const char *name;
    QStringList arguments;
    Mode mode;
    QString error; // the usage error, for Mode::Usage
    cli::RunRequest request = {};
};

void PrintTo(const ArgumentsCase &c, std::ostream *out)
{
    *out << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, AreReadAsTheUsageSays)
{
    const ArgumentsCase &c = GetParam();
    const cli::ParsedArguments parsed = cli::parseArguments(c.arguments);
    EXPECT_EQ(parsed.mode, c.mode);
    EXPECT_EQ(parsed.error, c.error);
    if (c.mode == Mode::Run) {
        EXPECT_EQ(parsed.request.scriptPath, c.request.scriptPath);
        EXPECT_EQ(parsed.request.companies, c.request.companies);
        EXPECT_EQ(parsed.request.allCompanies, c.request.allCompanies);
        EXPECT_EQ(parsed.request.allOrNothing, c.request.allOrNothing);
        EXPECT_EQ(parsed.request.stopOnError, c.request.stopOnError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(
        ArgumentsCase{"NoneIsTheWindow", {}, Mode::Window, {}},
        ArgumentsCase{
            "QtsOwnAreTheWindows", {"-platform", "offscreen", "--reverse"}, Mode::Window, {}},
        ArgumentsCase{"Help", {"--help"}, Mode::Help, {}},
        ArgumentsCase{"ShortHelp", {"--run", "a.sql", "-h"}, Mode::Help, {}},
        ArgumentsCase{"RunAlone", {"--run", "fix.sql"}, Mode::Run, {}, {"fix.sql", {}}},
        ArgumentsCase{"EverythingGiven",
                      {"--all-or-nothing", "--company", "2", "--run=C:\\Scripts\\fix.sql",
                       "--company=Second Co", "--stop-on-error"},
                      Mode::Run,
                      {},
                      {"C:\\Scripts\\fix.sql", {"2", "Second Co"}, false, true, true}},
        ArgumentsCase{"AllCompanies",
                      {"--all-companies", "--run", "a.sql"},
                      Mode::Run,
                      {},
                      {"a.sql", {}, true}},
        ArgumentsCase{
            "ACompanyNamedLikeAnOption", {"--run", "a.sql", "--company", "--help"}, Mode::Help, {}},
        ArgumentsCase{"RunMissing",
                      {"--company", "2"},
                      Mode::Usage,
                      "--run FILE is missing: which script should run?"},
        ArgumentsCase{
            "RunWithoutItsFile", {"--run"}, Mode::Usage, "--run needs the script file's path."},
        ArgumentsCase{
            "RunWithAnEmptyFile", {"--run="}, Mode::Usage, "--run needs the script file's path."},
        ArgumentsCase{"RunTwice",
                      {"--run", "a.sql", "--run", "b.sql"},
                      Mode::Usage,
                      "--run is given twice: one script a run."},
        ArgumentsCase{"CompanyWithoutItsName",
                      {"--run", "a.sql", "--company"},
                      Mode::Usage,
                      "--company needs a company's key or name."},
        ArgumentsCase{"BothWaysOfChoosing",
                      {"--run", "a.sql", "--company", "1", "--all-companies"},
                      Mode::Usage,
                      "--all-companies and --company exclude each other."},
        ArgumentsCase{"UnknownArgument",
                      {"--run", "a.sql", "--al-companies"},
                      Mode::Usage,
                      "Unknown argument \"--al-companies\"."},
        ArgumentsCase{
            "AStrayFile", {"--run", "a.sql", "b.sql"}, Mode::Usage, "Unknown argument \"b.sql\"."},
        ArgumentsCase{"AFlagWithAValue",
                      {"--run", "a.sql", "--stop-on-error=yes"},
                      Mode::Usage,
                      "Unknown argument \"--stop-on-error=yes\"."}),
    [](const auto &info) { return std::string(info.param.name); });

// A company list as the alias table gives it: AliasID a number, two companies with one
// display name, a display name that is another company's key.
const QString persianName = QString::fromUtf16(u"\u0634\u0631\u06A9\u062A \u06CC\u06A9");

MemoryDataSet &aliases()
{
    static MemoryDataSet set({"AliasID", "DatabaseDesc", "DatabaseNames"},
                             {{"1", persianName, "Company1"},
                              {"2", "Second", "Company2"},
                              {"3", "Twin", "Company3"},
                              {"4", "Twin", "Company4"},
                              {"5", "7", "Company5"},
                              {"7", "Seventh", "Company7"}},
                             {"AliasID"});
    set.open();
    return set;
}

struct ChoiceCase {
    const char *name;
    QStringList names;
    bool all;
    QString defaultKey;
    QStringList databases; // the companies chosen, in order
    QString refusal;
};

void PrintTo(const ChoiceCase &c, std::ostream *out)
{
    *out << c.name;
}

class Companies : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Companies, AreChosenOrRefusedBeforeAnythingIsSent)
{
    const ChoiceCase &c = GetParam();
    const cli::CompanyChoice choice = cli::chooseCompanies(aliases(), c.names, c.all, c.defaultKey);
    QStringList databases;
    for (const cli::Company &company : choice.companies)
        databases << company.database;
    EXPECT_EQ(databases, c.databases);
    EXPECT_EQ(choice.refusal, c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Companies,
    ::testing::Values(
        ChoiceCase{"ByKey", {"2"}, false, "1", {"Company2"}, {}},
        ChoiceCase{"ByKeyComparedAsANumber", {" 02"}, false, "1", {"Company2"}, {}},
        ChoiceCase{"ByName", {persianName}, false, "2", {"Company1"}, {}},
        ChoiceCase{"InTheOrderGivenEachOnce",
                   {"Seventh", "2", "Second", "1"},
                   false,
                   "1",
                   {"Company7", "Company2", "Company1"},
                   {}},
        ChoiceCase{"NameIsCaseSensitive",
                   {"second"},
                   false,
                   "1",
                   {},
                   "No company has the key or the name \"second\". Nothing was sent."},
        ChoiceCase{"Unknown",
                   {"2", "Nine"},
                   false,
                   "1",
                   {},
                   "No company has the key or the name \"Nine\". Nothing was sent."},
        ChoiceCase{"TwoWithOneDisplayName",
                   {"Twin"},
                   false,
                   "1",
                   {},
                   "\"Twin\" fits 2 companies: \"Twin\" (key 3), \"Twin\" (key 4). Name the one "
                   "you mean by a key that only it has. Nothing was sent."},
        ChoiceCase{"OneKeyAnothersName",
                   {"7"},
                   false,
                   "1",
                   {},
                   "\"7\" fits 2 companies: \"7\" (key 5), \"Seventh\" (key 7). Name the one you "
                   "mean by a key that only it has. Nothing was sent."},
        ChoiceCase{"TwinsByTheirKeys", {"4", "3"}, false, "1", {"Company4", "Company3"}, {}},
        ChoiceCase{"AllInTheListsOrder",
                   {},
                   true,
                   "1",
                   {"Company1", "Company2", "Company3", "Company4", "Company5", "Company7"},
                   {}},
        ChoiceCase{"TheWindowsDefault", {}, false, "3", {"Company3"}, {}},
        ChoiceCase{"TheWindowsDefaultMissingIsTheFirstRow", {}, false, "0", {"Company1"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Companies, AnEmptyListIsRefused)
{
    MemoryDataSet empty({"AliasID", "DatabaseDesc", "DatabaseNames"}, {}, {"AliasID"});
    empty.open();
    for (const bool all : {false, true}) {
        const cli::CompanyChoice choice = cli::chooseCompanies(empty, {}, all, "0");
        EXPECT_TRUE(choice.companies.isEmpty());
        EXPECT_EQ(choice.refusal, QStringLiteral("The company list is empty: there is no company "
                                                 "to run the script on."));
    }
}

using Kind = cli::CompanyOutcome::Kind;
using Why = cli::CompanyOutcome::NotSentWhy;

const cli::Company second{1, "2", "Second", "Company2"};

cli::CompanyOutcome ended(Kind kind)
{
    cli::CompanyOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

struct LineCase {
    const char *name;
    cli::CompanyOutcome outcome;
    QString line;
};

void PrintTo(const LineCase &c, std::ostream *out)
{
    *out << c.name;
}

class OutcomeLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(OutcomeLines, SayHowTheCompanyEnded)
{
    EXPECT_EQ(cli::outcomeLine(second, 2, 3, GetParam().outcome), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutcomeLines,
    ::testing::Values(
        LineCase{"Succeeded",
                 {Kind::Succeeded, Why::Other, {}, {}, {}, 1234},
                 "[2/3] \"Second\" (key 2, database Company2): succeeded in 1.23 s."},
        LineCase{"FailedOnAFileLine",
                 {Kind::Failed,
                  Why::Other,
                  "Divide by zero error encountered.",
                  "file line 14",
                  {},
                  350},
                 "[2/3] \"Second\" (key 2, database Company2): failed in 0.35 s: Divide by zero "
                 "error encountered. (file line 14)."},
        LineCase{"FailedAllOrNothing",
                 {Kind::Failed,
                  Why::Other,
                  "Invalid object name 'T'",
                  {},
                  "Nothing of this script stayed in the database",
                  20},
                 "[2/3] \"Second\" (key 2, database Company2): failed in 0.02 s: Invalid object "
                 "name 'T'. Nothing of this script stayed in the database."},
        LineCase{
            "Stopped",
            {Kind::Stopped, Why::Other, "The script was stopped at your request.", {}, {}, 3000},
            "[2/3] \"Second\" (key 2, database Company2): stopped in 3.00 s: The script was "
            "stopped at your request."},
        LineCase{"NotSent",
                 {Kind::NotSent, Why::NoLogin, "no login was accepted by the server", {}, {}, 0},
                 "[2/3] \"Second\" (key 2, database Company2): not sent: no login was accepted "
                 "by the server."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Summary, NamesWhichRanWhichStoppedAndWhichNeverStarted)
{
    const QList<cli::Company> companies = {
        {0, "1", persianName, "Company1"}, second, {2, "3", "Third", "Company3"}};
    EXPECT_EQ(cli::summaryLine(companies, {ended(Kind::Succeeded), ended(Kind::Stopped)}),
              QStringLiteral("Summary of 3 companies: 1 succeeded (\"%1\" (key 1)); 1 stopped "
                             "(\"Second\" (key 2)); 1 never started (\"Third\" (key 3)).")
                  .arg(persianName));
    EXPECT_EQ(cli::summaryLine({second}, {ended(Kind::Failed)}),
              QStringLiteral("Summary of 1 company: 1 failed (\"Second\" (key 2))."));
}

TEST(Summary, ProgressNamesTheCompanyOfHowMany)
{
    EXPECT_EQ(cli::progressLine(second, 2, 3),
              QStringLiteral("Running company 2 of 3: \"Second\" (key 2) ..."));
}

struct StatusCase {
    const char *name;
    QList<cli::CompanyOutcome> outcomes;
    cli::ExitStatus status;
};

void PrintTo(const StatusCase &c, std::ostream *out)
{
    *out << c.name;
}

class ExitStatuses : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatuses, FollowTheWorstThatHappened)
{
    EXPECT_EQ(cli::exitStatusFor(GetParam().outcomes), GetParam().status);
}

cli::CompanyOutcome notSent(Why why)
{
    cli::CompanyOutcome outcome;
    outcome.kind = Kind::NotSent;
    outcome.notSentWhy = why;
    return outcome;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatuses,
    ::testing::Values(
        StatusCase{
            "AllSucceeded", {ended(Kind::Succeeded), ended(Kind::Succeeded)}, cli::AllSucceeded},
        StatusCase{"OneFailed",
                   {ended(Kind::Succeeded), ended(Kind::Failed), ended(Kind::Succeeded)},
                   cli::NotAllSucceeded},
        StatusCase{"Stopped",
                   {ended(Kind::Succeeded), ended(Kind::Stopped), ended(Kind::NeverStarted)},
                   cli::NotAllSucceeded},
        StatusCase{"NoCompany", {}, cli::NotAllSucceeded},
        StatusCase{"NoLoginAnywhere",
                   {notSent(Why::NoLogin), notSent(Why::NoLogin)},
                   cli::NoLoginAccepted},
        StatusCase{"NoLoginThenStopped",
                   {notSent(Why::NoLogin), ended(Kind::NeverStarted)},
                   cli::NoLoginAccepted},
        StatusCase{"NoLoginAfterASuccess",
                   {ended(Kind::Succeeded), notSent(Why::NoLogin)},
                   cli::NotAllSucceeded},
        StatusCase{"ScriptRefused", {notSent(Why::ScriptRefused)}, cli::ScriptRefused},
        StatusCase{"OtherNotSent", {notSent(Why::Other)}, cli::NotAllSucceeded}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
