/*
 * Tests DataSet's locate, findRow, field text, current-row signal and failures through
 * FixedDataSet, a subclass over fixed rows whose first column alone is numeric. The fixture has
 * two rows with AliasID 2, one with an empty AliasID and both Beta and beta, so the tests see
 * which row wins and how numbers and text compare. Each test starts on row 0.
 */
#include "toolkit/dataset.h"
#include "toolkit/failure.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// A data set over fixed rows; column 0 numeric, columns 1 and 2 text.
class FixedDataSet : public toolkit::DataSet {
public:
    QList<QStringList> rows;
    // When false, recordCount reports 0 and reading a field fails.
    bool active = true;

    bool isActive() const override { return active; }
    int recordCount() const override { return active ? int(rows.size()) : 0; }
    QStringList fieldNames() const override
    {
        return {QStringLiteral("AliasID"), QStringLiteral("DatabaseDesc"),
                QStringLiteral("DatabaseNames")};
    }
    QString valueText(int row, int field) const override { return rows.at(row).at(field); }
    // Row 0 when there are rows, else -1.
    void openAtFirst() { resetCurrentRow(rows.isEmpty() ? -1 : 0); }

protected:
    // Only AliasID is numeric, so locate and findRow compare it as a number.
    bool isNumericField(int field) const override { return field == 0; }
};
} // namespace

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rows 1 and 3 share AliasID 2: a search finds row 1, the first.
        set.rows = {{"1", "Alpha", "db_a"},
                    {"2", "Beta", "db_b"},
                    {"", "beta", "db_c"},
                    {"2", "Second two", "db_d"}};
        set.openAtFirst();
    }
    FixedDataSet set;
};

TEST_F(DataSetTest, LocateNumericFieldComparesNumbers)
{
    struct Case {
        const char *value;
        bool found;
        int row;
    } cases[] = {{"2", true, 1},   {" 2 ", true, 1}, {"2.0", true, 1}, {"1", true, 0},
                 {"x2", false, 0}, {"", false, 0},   {"3", false, 0}};
    for (const Case &c : cases) {
        // Set before each case, because a miss keeps whatever row was current.
        set.setCurrentRow(0);
        EXPECT_EQ(set.locate(QStringLiteral("AliasID"), QString::fromLatin1(c.value)), c.found)
            << c.value;
        EXPECT_EQ(set.currentRow(), c.row) << c.value;
    }
}

TEST_F(DataSetTest, LocateTextIsExactAndCaseSensitiveWithCaseBlindFieldNames)
{
    // Values match case-sensitively, so beta finds row 2, not Beta on row 1; field names match in
    // any case.
    EXPECT_TRUE(set.locate(QStringLiteral("databasedesc"), QStringLiteral("beta")));
    EXPECT_EQ(set.currentRow(), 2);
    EXPECT_FALSE(set.locate(QStringLiteral("DATABASEDESC"), QStringLiteral("Bet")));
    EXPECT_EQ(set.currentRow(), 2); // a miss leaves the current row
    EXPECT_EQ(set.fieldText(QStringLiteral("databasenames")), QStringLiteral("db_c"));
}

TEST_F(DataSetTest, FindRowLeavesTheCurrentRow)
{
    set.setCurrentRow(2);
    // " 2" still matches row 1 as a number; findRow reports the row but keeps row 2 current.
    EXPECT_EQ(set.findRow(QStringLiteral("aliasid"), QStringLiteral(" 2")), 1);
    EXPECT_EQ(set.findRow(QStringLiteral("DatabaseDesc"), QStringLiteral("Gamma")), -1);
    EXPECT_EQ(set.currentRow(), 2);
    EXPECT_THROW(set.findRow(QStringLiteral("Nope"), QStringLiteral("1")), toolkit::Failure);
}

TEST_F(DataSetTest, ListenersHearEveryMove)
{
    QSignalSpy spy(&set, &toolkit::DataSet::currentRowChanged);
    set.locate(QStringLiteral("AliasID"), QStringLiteral("2"));
    set.setCurrentRow(3);
    // Already on row 3: no signal. Each signal carries the new row, 1 then 3.
    set.setCurrentRow(3); // no move, no signal
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 3);
}

TEST_F(DataSetTest, MissingFieldsAndClosedSetsFailWithAMessage)
{
    EXPECT_THROW(set.locate(QStringLiteral("Nope"), QStringLiteral("1")), toolkit::Failure);
    EXPECT_THROW(set.fieldText(QStringLiteral("Nope")), toolkit::Failure);
    // Row 9 is beyond the four rows and fails.
    EXPECT_THROW(set.setCurrentRow(9), toolkit::Failure);
    set.active = false;
    try {
        set.fieldText(QStringLiteral("DatabaseNames"));
        FAIL() << "no failure";
    } catch (const toolkit::Failure &f) {
        EXPECT_FALSE(f.message().isEmpty());
    }
}

TEST(DataSet, EmptySetHasNoCurrentRow)
{
    // No rows: no current row, locate finds nothing, and reading a field fails.
    FixedDataSet set;
    set.openAtFirst();
    EXPECT_EQ(set.currentRow(), -1);
    EXPECT_FALSE(set.locate(QStringLiteral("AliasID"), QStringLiteral("0")));
    EXPECT_THROW(set.fieldText(QStringLiteral("DatabaseNames")), toolkit::Failure);
}
