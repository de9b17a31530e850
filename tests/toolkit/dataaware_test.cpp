/*
 * Tests the data-aware widgets over an in-memory data set: its model view, the data source that
 * passes each record move to a handler and a signal, field links and labels that follow one field
 * and empty when their source or set is destroyed, and the lookup combo box whose key value, keys,
 * clicks and painting choose the list set's current record. Most tests build the same four-record
 * set with companies(), hang a DataSource on it, then move the record or change fields and check
 * what each linked piece shows. ModalCloser answers or watches the error boxes.
 */
#include "tests/support/memorydataset.h"
#include "tests/support/modalcloser.h"
#include "tests/support/qstringprint.h"
#include "toolkit/datasource.h"
#include "toolkit/dblookupcombobox.h"
#include "toolkit/dbtext.h"
#include "toolkit/failure.h"
#include "toolkit/fielddatalink.h"
#include "toolkit/lookuplist.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {
// Four records with a numeric AliasID and two text fields, returned open; the alignment checks
// below expect the numeric column right-aligned and a text column left-aligned.
std::unique_ptr<MemoryDataSet> companies()
{
    auto set =
        std::make_unique<MemoryDataSet>(QStringList{"AliasID", "DatabaseDesc", "DatabaseNames"},
                                        QList<QStringList>{{"1", "Alpha", "db_a"},
                                                           {"2", "Beta", "db_b"},
                                                           {"3", "Gamma", "db_c"},
                                                           {"4", "Delta", "db_d"}},
                                        QStringList{"AliasID"});
    set->open();
    return set;
}
} // namespace

TEST(DataSetModel, ShowsRecordsAndFieldsOfAnOpenSetOnly)
{
    auto set = companies();
    EXPECT_EQ(set->rowCount(), 4);
    EXPECT_EQ(set->columnCount(), 3);
    EXPECT_EQ(set->data(set->index(1, 1)).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(set->headerData(2, Qt::Horizontal).toString(), QStringLiteral("DatabaseNames"));
    EXPECT_EQ(set->data(set->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(set->data(set->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);

    // Closing resets the model once; afterwards it has no rows and no columns, and an index that
    // held Beta gives no value.
    QSignalSpy resets(set.get(), &QAbstractItemModel::modelReset);
    set->close();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(set->rowCount(), 0);
    EXPECT_EQ(set->columnCount(), 0);
    EXPECT_FALSE(set->data(set->index(1, 1)).isValid());
}

TEST(DataSource, TellsItsHandlerAndItsControlsOfEveryMove)
{
    auto set = companies();
    toolkit::DataSource source;
    source.setDataSet(set.get());
    QSignalSpy changes(&source, &toolkit::DataSource::recordChanged);

    QList<int> firstHeard, secondHeard;
    // A record move reaches the handler with field -1, as the two moves below show: the row change
    // and the locate each add one -1.
    source.setOnDataChange([&](toolkit::DataSource *sender, int field) {
        EXPECT_EQ(sender, &source);
        firstHeard.append(field);
    });
    set->setCurrentRow(2);
    set->locate(QStringLiteral("AliasID"), QStringLiteral("4"));
    EXPECT_EQ(firstHeard, (QList<int>{-1, -1}));
    EXPECT_EQ(changes.count(), 2);

    // Assigning replaces the handler; an empty one removes it.
    source.setOnDataChange([&](toolkit::DataSource *, int field) { secondHeard.append(field); });
    // Only the second handler hears this move; after the handler is cleared, the next move reaches
    // neither, yet recordChanged still fires, making four in all: the signal does not depend on a
    // handler.
    set->setCurrentRow(0);
    source.setOnDataChange({});
    set->setCurrentRow(1);
    EXPECT_EQ(firstHeard.size(), 2);
    EXPECT_EQ(secondHeard.size(), 1);
    EXPECT_EQ(changes.count(), 4);

    // Closing the set raises at least one more recordChanged; the test does not pin how many.
    set->close();
    EXPECT_GE(changes.count(), 5);
}

TEST(DataSource, AFailingHandlerReachesTheErrorBoxAndTheMoveStands)
{
    auto set = companies();
    toolkit::DataSource source;
    source.setDataSet(set.get());
    source.setOnDataChange([](toolkit::DataSource *, int) {
        throw toolkit::Failure(QStringLiteral("handler broke"));
    });
    // The closer is in place before the move so that the error box the throwing handler causes is
    // answered with Return; its text is then checked, and the row still moves to 2.
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    set->setCurrentRow(2);
    EXPECT_EQ(closer.seenTexts(), QStringList{QStringLiteral("handler broke")});
    EXPECT_EQ(set->currentRow(), 2);
}

TEST(FieldDataLink, DropsADataSourceThatIsDestroyed)
{
    auto set = companies();
    auto source = std::make_unique<toolkit::DataSource>();
    source->setDataSet(set.get());
    toolkit::FieldDataLink link;
    link.setDataSource(source.get());
    link.setFieldName(QStringLiteral("databasedesc")); // names match without regard to case
    EXPECT_EQ(link.fieldText(), QStringLiteral("Alpha"));

    // Destroying the source clears the link's source, emits changed once, and leaves no field
    // text.
    QSignalSpy changed(&link, &toolkit::FieldDataLink::changed);
    source.reset();
    EXPECT_EQ(link.dataSource(), nullptr);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(link.fieldText(), QString());
}

TEST(DbText, EmptiesWhenItsDataSetIsDestroyed)
{
    auto set = companies();
    toolkit::DataSource source;
    source.setDataSet(set.get());
    toolkit::DbText label;
    label.setDataSource(&source);
    label.setDataField(QStringLiteral("DatabaseDesc"));
    EXPECT_EQ(label.text(), QStringLiteral("Alpha"));
    // The source drops a destroyed data set, and the label empties with it.
    set.reset();
    EXPECT_EQ(source.dataSet(), nullptr);
    EXPECT_EQ(label.text(), QString());
}

TEST(DbText, FollowsEveryMoveOfTheRecordAndShowsPlainText)
{
    // Opened only later, so the label starts empty and fills on open.
    MemoryDataSet set({"ID", "Name"}, {{"1", "<b>bold</b>"}, {"2", "second"}});
    toolkit::DataSource source;
    source.setDataSet(&set);
    toolkit::DbText label;
    label.setDataSource(&source);
    label.setDataField(QStringLiteral("Name"));
    EXPECT_EQ(label.text(), QString()); // closed

    set.open();
    EXPECT_EQ(label.text(), QStringLiteral("<b>bold</b>"));
    // Markup in a field is shown as it stands, not rendered: the label uses plain text.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    set.locate(QStringLiteral("ID"), QStringLiteral("2"));
    EXPECT_EQ(label.text(), QStringLiteral("second"));
    // An unknown field gives empty text rather than a failure; closing the set empties the label
    // as well.
    label.setDataField(QStringLiteral("Missing"));
    EXPECT_EQ(label.text(), QString());
    label.setDataField(QStringLiteral("Name"));
    set.close();
    EXPECT_EQ(label.text(), QString());
}

TEST(LookupRules, ButtonSitsAtTheRightEdgeOrAtTheLeftRightToLeft)
{
    // For a 284 by 21 box and a 17-pixel button, the 3D style insets 2 pixels, so the height is 21
    // - 4 = 17 and x = 284 - 2 - 17 = 265; the flat style insets 1, giving height 19 and x = 266.
    // Right to left, x is just the inset.
    struct Case {
        bool rightToLeft;
        bool ctl3D;
        QRect button;
    } const cases[] = {
        {false, true, {265, 2, 17, 17}},
        {true, true, {2, 2, 17, 17}},
        {false, false, {266, 1, 17, 19}},
        {true, false, {1, 1, 17, 19}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toolkit::lookupButtonRect({284, 21}, 17, c.rightToLeft, c.ctl3D), c.button)
            << c.rightToLeft << c.ctl3D;
}

// The list's columns and the one field that stands for the record, which the box and the
// company selector's overlay both show: one rule, so they cannot disagree.
TEST(LookupRules, ListFieldsAreSeparatedBySemicolonsAndTheFirstIsShown)
{
    struct Case {
        const char *listField;
        const char *keyField;
        QStringList fields;
        const char *shown;
    } const cases[] = {
        {"Desc", "ID", {"Desc"}, "Desc"},  {"A;B", "ID", {"A", "B"}, "A"},
        {" A ; B", "ID", {"A", "B"}, "A"}, {" A ; ;B;", "ID", {"A", "B"}, "A"},
        {";B", "ID", {"B"}, "B"},          {"", "ID", {"ID"}, "ID"},
        {" ; ", " ID ", {"ID"}, "ID"},     {"", "K;L", {"K"}, "K"},
        {"", " ;L", {"L"}, "L"},           {"", "", {}, ""},
    };
    // Names are split on semicolons, trimmed and the empty ones dropped: " A ; ;B;" gives A and B.
    // With no list name left, only the first key name is used, so "" and "K;L" give K. With no
    // names at all, both the list and the shown field are empty.
    for (const Case &c : cases) {
        const QString listField = QString::fromLatin1(c.listField);
        const QString keyField = QString::fromLatin1(c.keyField);
        EXPECT_EQ(toolkit::lookupListFields(listField, keyField), c.fields)
            << c.listField << " / " << c.keyField;
        EXPECT_EQ(toolkit::lookupDisplayField(listField, keyField), QString::fromLatin1(c.shown))
            << c.listField << " / " << c.keyField;
    }
}

class LookupBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        set = companies();
        source.setDataSet(set.get());
        // The key field is named in other case than the set's AliasID; the lookups still find it.
        box.setKeyField(QStringLiteral("aliasID"));
        box.setListField(QStringLiteral("DatabaseDesc"));
        box.setListSource(&source);
        box.resize(200, 21);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
    // Keys go where the desktop sends them: to the open list, else to the box.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // QTest delivers keys straight to the widget given, so the test picks the one the desktop
        // would have focused.
        QWidget *target = box.ListVisible() ? static_cast<QWidget *>(box.list()->view())
                                            : static_cast<QWidget *>(&box);
        QTest::keyClick(target, key, modifiers);
    }

    std::unique_ptr<MemoryDataSet> set;
    toolkit::DataSource source;
    toolkit::DbLookupComboBox box;
};

TEST_F(LookupBase, KeyValueMakesItsRecordCurrentAndShowsIt)
{
    // Key 3 moves the set to row 2 and shows Gamma; an unknown key leaves row 2 current but shows
    // nothing.
    box.setKeyValue(QStringLiteral("3"));
    EXPECT_EQ(set->currentRow(), 2);
    EXPECT_EQ(box.Text(), QStringLiteral("Gamma"));
    box.setKeyValue(QStringLiteral("9")); // no such key: the record stays, nothing shown
    EXPECT_EQ(set->currentRow(), 2);
    EXPECT_EQ(box.Text(), QString());
}

TEST_F(LookupBase, UpAndDownChooseNeighboursFromTheChosenRecordOrTheFirst)
{
    // Down with nothing chosen takes row 0; two more give row 2, two Ups from there give row 0,
    // and a further Up stays there. Plain arrows never open the list.
    press(Qt::Key_Down); // nothing chosen: the first record
    EXPECT_EQ(box.KeyValue().toString(), QStringLiteral("1"));
    EXPECT_EQ(set->currentRow(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(set->currentRow(), 2);
    EXPECT_EQ(box.Text(), QStringLiteral("Gamma"));
    press(Qt::Key_Up);
    EXPECT_EQ(set->currentRow(), 1);
    EXPECT_EQ(box.KeyValue().toString(), QStringLiteral("2"));
    press(Qt::Key_Up);
    press(Qt::Key_Up); // stays on the first
    EXPECT_EQ(set->currentRow(), 0);
    EXPECT_FALSE(box.ListVisible());
}

TEST_F(LookupBase, OpenListTakesTheKeysAndChoosesOnlyWhenAccepted)
{
    box.setKeyValue(QStringLiteral("2"));
    // Alt+Down opens the list with the current record, row 1, highlighted; moving the highlight
    // and then Escape leave the set on row 1.
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(box.ListVisible());
    EXPECT_EQ(box.list()->highlightedRow(), 1);
    press(Qt::Key_Down);
    EXPECT_EQ(box.list()->highlightedRow(), 2);
    EXPECT_EQ(set->currentRow(), 1); // highlighting chooses nothing
    press(Qt::Key_Escape);
    EXPECT_FALSE(box.ListVisible());
    EXPECT_EQ(set->currentRow(), 1);

    // Opened again from row 1, two Downs highlight row 3 and Return accepts it, making key 4
    // current.
    box.DropDown();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_FALSE(box.ListVisible());
    EXPECT_EQ(set->currentRow(), 3);
    EXPECT_EQ(box.KeyValue().toString(), QStringLiteral("4"));

    // From row 3, Up highlights row 2 and Alt+Up closes and accepts it.
    box.DropDown();
    press(Qt::Key_Up);
    press(Qt::Key_Up, Qt::AltModifier); // closes, accepting
    EXPECT_FALSE(box.ListVisible());
    EXPECT_EQ(set->currentRow(), 2);
}

TEST_F(LookupBase, ClickingAnEntryChoosesIt)
{
    box.DropDown();
    QTableView *view = box.list()->view();
    // The entry's place is found with the set's own index for row 3, the Delta record; clicking it
    // closes the list and chooses that record.
    const QRect entry = view->visualRect(set->index(3, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, entry.center());
    EXPECT_FALSE(box.ListVisible());
    EXPECT_EQ(set->currentRow(), 3);
    EXPECT_EQ(box.Text(), QStringLiteral("Delta"));
}

TEST_F(LookupBase, ListOpensOnlyWhenUsable)
{
    // The list refuses to open with an unknown list field or a closed set; once open, closing the
    // set or hiding the box closes it.
    box.setListField(QStringLiteral("NoSuchField"));
    box.DropDown();
    EXPECT_FALSE(box.ListVisible());
    box.setListField(QStringLiteral("DatabaseDesc"));
    set->close();
    box.DropDown();
    EXPECT_FALSE(box.ListVisible());
    set->open();
    box.DropDown();
    EXPECT_TRUE(box.ListVisible());
    set->close(); // the list closes with its data set
    EXPECT_FALSE(box.ListVisible());
    set->open();
    box.DropDown();
    box.hide(); // and with the box
    EXPECT_FALSE(box.ListVisible());
    EXPECT_FALSE(box.list()->isVisible());
}

TEST_F(LookupBase, KeyValueOnASetWithoutTheKeyFieldFails)
{
    box.setKeyField(QStringLiteral("Nope"));
    // A key field the set lacks makes setting a key value throw rather than silently match
    // nothing.
    EXPECT_THROW(box.setKeyValue(QStringLiteral("1")), toolkit::Failure);
}

namespace {
// A list data set whose records can no longer be read, as when its connection is lost.
class FailingDataSet : public MemoryDataSet {
public:
    using MemoryDataSet::MemoryDataSet;
    // Turned on in the middle of the test so the same set is readable first and failing later.
    bool failing = false;
    QString valueText(int row, int field) const override
    {
        if (failing)
            throw toolkit::Failure(QStringLiteral("The connection is broken."));
        return MemoryDataSet::valueText(row, field);
    }
};

// Pixels of the box's text area that are not its background: the text's.
int textPixels(const QImage &image, const QRect &area, const QColor &background)
{
    // Counts pixels that differ from the background colour; zero means no text was drawn in the
    // area.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) != background ? 1 : 0;
    return count;
}
} // namespace

// Painting asks the data set for the chosen record's text. A failure there must not unwind
// through Qt's painting: the box draws what it can, and the program goes on.
TEST(LookupPaint, ARecordThatCannotBeReadIsDrawnAsNoTextAndTheProgramGoesOn)
{
    FailingDataSet set({"AliasID", "DatabaseDesc"}, {{"1", "Alpha"}, {"2", "Beta"}}, {"AliasID"});
    set.open();
    toolkit::DataSource source;
    source.setDataSet(&set);
    QWidget window;
    auto *box = new toolkit::DbLookupComboBox(&window);
    box->setKeyField(QStringLiteral("AliasID"));
    box->setListField(QStringLiteral("DatabaseDesc"));
    box->setListSource(&source);
    box->setGeometry(5, 5, 200, 21);
    box->setKeyValue(QStringLiteral("2"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Given no actions, the closer only records boxes; the test expects it to see none.
    ModalCloser closer; // painting shows no error box

    // Left to right: the button is at the right edge. The area's corner holds no text.
    const QRect textArea = box->rect().adjusted(2, 2, -2 - box->buttonWidth(), -2);
    const auto shot = [box] {
        box->window()->repaint(); // through the application, as every paint goes
        return box->grab().toImage();
    };
    // The failing shot below also follows a DropDown and CloseUp, so both images are taken in the
    // same focus state and can be compared.
    box->DropDown(); // the list takes the focus and gives it back to the box
    box->CloseUp(false);
    const QImage readable = shot();
    const QColor background = readable.pixelColor(textArea.topLeft());
    ASSERT_GT(textPixels(readable, textArea, background), 0) << "the record's text is drawn";

    box->DropDown();
    ASSERT_TRUE(box->ListVisible());
    // From here every read throws, first while the open list repaints, then while the box paints
    // after closing; the box must come out with an empty text area and the same size.
    set.failing = true;
    box->list()->repaint(); // the open list paints its entries through the data set too
    box->CloseUp(false);
    const QImage failed = shot();
    EXPECT_EQ(textPixels(failed, textArea, background), 0);
    EXPECT_EQ(failed.size(), readable.size());

    set.failing = false; // the program went on: once readable again, the text is back
    // Readable again, the box paints exactly as before.
    EXPECT_TRUE(shot() == readable);
    EXPECT_TRUE(closer.seenTexts().isEmpty());
    EXPECT_TRUE(closer.unexpected().isEmpty());
}
