#include "components/lookup/overlayrules.h"
#include "components/lookup/tdblookupcomboboxtnc.h"
#include "tests/support/memorydataset.h"
#include "tests/support/qstringprint.h"
#include "toolkit/datasource.h"
#include "toolkit/dbtext.h"
#include "toolkit/lookuplist.h"
#include "toolkit/systemcolors.h"

#include <QFrame>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

TEST(OverlayRules, GeometryCoversTheTextArea)
{
    struct Case {
        bool rightToLeft;
        bool ctl3D;
        QRect panel;
        QRect text;
    } const cases[] = {
        {true, true, {19, 2, 259, 13}, {0, 0, 257, 13}},
        {false, true, {2, 2, 259, 13}, {0, 0, 257, 13}},
        {true, false, {19, 2, 261, 15}, {0, 0, 259, 15}},
        {false, false, {2, 2, 261, 15}, {0, 0, 259, 15}},
    };
    for (const Case &c : cases) {
        const OverlayGeometry g = overlayGeometry({284, 21}, 17, c.rightToLeft, c.ctl3D);
        EXPECT_EQ(g.panel, c.panel) << c.rightToLeft << c.ctl3D;
        EXPECT_EQ(g.text, c.text) << c.rightToLeft << c.ctl3D;
    }
}

TEST(OverlayRules, FieldIsTheListFieldOrTheKeyCutAtTheFirstSemicolon)
{
    struct Case {
        const char *listField;
        const char *keyField;
        const char *shown;
    } const cases[] = {
        {"DatabaseDesc", "aliasID", "DatabaseDesc"},
        {"A;B", "aliasID", "A"},
        {"", "aliasID", "aliasID"},
        {"", "K;L", "K"},
        {"", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            overlayFieldName(QString::fromLatin1(c.listField), QString::fromLatin1(c.keyField)),
            QString::fromLatin1(c.shown))
            << c.listField;
}

namespace {
// A window holding the box and an edit to take the focus away, over four companies.
class LookupBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        set =
            std::make_unique<MemoryDataSet>(QStringList{"AliasID", "DatabaseDesc", "DatabaseNames"},
                                            QList<QStringList>{{"1", "Alpha", "db_a"},
                                                               {"2", "Beta", "db_b"},
                                                               {"3", "Gamma", "db_c"},
                                                               {"4", "Delta", "db_d"}},
                                            QStringList{"AliasID"});
        set->open();
        source.setDataSet(set.get());
        window.setLayoutDirection(Qt::RightToLeft);
        box = new TDbLookupComboBoxTnc(&window);
        box->setGeometry(7, 6, 284, 21);
        other = new QLineEdit(&window);
        other->setGeometry(7, 40, 100, 21);
        window.resize(300, 80);
    }
    // The main window's settings: key, list, list source, then ListSourceShow.
    void bind(const QString &listField = QStringLiteral("DatabaseDesc"))
    {
        box->setKeyField(QStringLiteral("aliasID"));
        box->setListField(listField);
        box->setListSource(&source);
        box->setListSourceShow(&source);
    }
    void showWindow()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = box->ListVisible() ? static_cast<QWidget *>(box->list()->view())
                                             : static_cast<QWidget *>(box);
        QTest::keyClick(target, key, modifiers);
    }
    QString overlay() const { return box->OverlayText->text(); }

    std::unique_ptr<MemoryDataSet> set;
    toolkit::DataSource source;
    QWidget window;
    TDbLookupComboBoxTnc *box = nullptr;
    QLineEdit *other = nullptr;
};
} // namespace

TEST_F(LookupBox, OverlayLiesOverTheTextAreaInEitherReadingOrder)
{
    const int s = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
    ASSERT_EQ(box->buttonWidth(), s);
    struct Case {
        Qt::LayoutDirection direction;
        bool ctl3D;
        QRect panel;
    } const cases[] = {
        {Qt::RightToLeft, true, {s + 2, 2, 284 - s - 8, 13}},
        {Qt::LeftToRight, true, {2, 2, 284 - s - 8, 13}},
        {Qt::RightToLeft, false, {s + 2, 2, 284 - s - 6, 15}},
        {Qt::LeftToRight, false, {2, 2, 284 - s - 6, 15}},
    };
    showWindow();
    for (const Case &c : cases) {
        box->setCtl3D(c.ctl3D);
        box->setLayoutDirection(c.direction);
        box->resize(283, 21); // the overlay is placed on every size change
        box->resize(284, 21);
        EXPECT_EQ(box->OverlayPanel->geometry(), c.panel) << c.direction << c.ctl3D;
        EXPECT_EQ(box->OverlayText->geometry(), QRect(0, 0, c.panel.width() - 2, c.panel.height()));
        const QRect button =
            toolkit::lookupButtonRect(box->size(), s, c.direction == Qt::RightToLeft, c.ctl3D);
        EXPECT_FALSE(button.intersects(box->OverlayPanel->geometry())) << c.direction << c.ctl3D;
    }
}

TEST_F(LookupBox, OverlayColoursFollowTheFocus)
{
    bind();
    const auto background = [this] { return box->OverlayPanel->palette().color(QPalette::Window); };
    const auto textColour = [this] {
        return box->OverlayText->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(background(), QColor(Qt::white)); // before the first focus
    EXPECT_EQ(textColour(), box->palette().color(QPalette::WindowText));

    other->setFocus();
    showWindow();
    int entered = 0, exited = 0;
    QObject::connect(box, &toolkit::DbLookupComboBox::entered, [&] { ++entered; });
    QObject::connect(box, &toolkit::DbLookupComboBox::exited, [&] { ++exited; });

    box->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(background(), toolkit::activeCaptionColor());
    EXPECT_EQ(textColour(), QColor(Qt::white));
    EXPECT_EQ(entered, 1);
    // What is painted, not only the palette: the panel's colour shows round the text.
    const QImage painted = box->grab().toImage();
    const QPoint corner = box->OverlayPanel->geometry().topLeft() + QPoint(1, 1);
    EXPECT_EQ(painted.pixelColor(corner), toolkit::activeCaptionColor());

    box->DropDown(); // the open list is no exit
    ASSERT_TRUE(box->ListVisible());
    press(Qt::Key_Escape);
    EXPECT_EQ(background(), toolkit::activeCaptionColor());
    EXPECT_EQ(exited, 0);

    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(background(), toolkit::windowColor());
    EXPECT_EQ(textColour(), toolkit::windowTextColor());
    EXPECT_EQ(exited, 1);
    EXPECT_EQ(entered, 1);
}

namespace {
struct KeyCase {
    const char *name;
    bool listOpen; // before the key: open, with the highlight moved from Beta to Gamma
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int currentRow;
    bool listOpenAfter;
    int highlightAfter; // when open
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class LookupBoxKeys : public LookupBox, public ::testing::WithParamInterface<KeyCase> {};
} // namespace

TEST_P(LookupBoxKeys, ActAsTheKeyTableSays)
{
    const KeyCase &c = GetParam();
    bind();
    showWindow();
    box->setFocus();
    box->setKeyValue(QStringLiteral("2"));
    ASSERT_EQ(set->currentRow(), 1);
    if (c.listOpen) {
        press(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(box->ListVisible());
        press(Qt::Key_Down);
        ASSERT_EQ(box->list()->highlightedRow(), 2);
        ASSERT_EQ(set->currentRow(), 1);
    }
    press(c.key, c.modifiers);
    EXPECT_EQ(set->currentRow(), c.currentRow);
    EXPECT_EQ(box->ListVisible(), c.listOpenAfter);
    if (c.listOpenAfter) {
        EXPECT_EQ(box->list()->highlightedRow(), c.highlightAfter);
    }
    // Whatever happened, the overlay shows the record the data set stands on.
    EXPECT_EQ(overlay(), set->fieldText(QStringLiteral("DatabaseDesc")));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LookupBoxKeys,
    ::testing::Values(
        KeyCase{"ClosedUpChoosesThePreviousAndOpens", false, Qt::Key_Up, {}, 0, true, 0},
        KeyCase{"ClosedDownChoosesTheNextAndOpens", false, Qt::Key_Down, {}, 2, true, 2},
        KeyCase{"ClosedAltUpOpens", false, Qt::Key_Up, Qt::AltModifier, 1, true, 1},
        KeyCase{"ClosedAltDownOpens", false, Qt::Key_Down, Qt::AltModifier, 1, true, 1},
        KeyCase{"ClosedOtherKeyDoesNothing", false, Qt::Key_A, {}, 1, false, -1},
        KeyCase{"OpenUpMovesTheHighlight", true, Qt::Key_Up, {}, 1, true, 1},
        KeyCase{"OpenDownMovesTheHighlight", true, Qt::Key_Down, {}, 1, true, 3},
        KeyCase{"OpenAltUpAcceptsAndReopens", true, Qt::Key_Up, Qt::AltModifier, 2, true, 2},
        KeyCase{"OpenAltDownAcceptsAndReopens", true, Qt::Key_Down, Qt::AltModifier, 2, true, 2},
        KeyCase{"OpenEnterAccepts", true, Qt::Key_Return, {}, 2, false, -1},
        KeyCase{"OpenEscCancels", true, Qt::Key_Escape, {}, 1, false, -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LookupBox, OverlayFollowsARecordMovedByCode)
{
    bind();
    box->setKeyValue(QStringLiteral("1"));
    EXPECT_EQ(overlay(), QStringLiteral("Alpha"));
    set->locate(QStringLiteral("AliasID"), QStringLiteral("3"));
    EXPECT_EQ(overlay(), QStringLiteral("Gamma"));
    EXPECT_EQ(box->KeyValue().toString(), QStringLiteral("1")); // the key did not change
    set->setCurrentRow(3);
    EXPECT_EQ(overlay(), QStringLiteral("Delta"));
    set->close();
    EXPECT_EQ(overlay(), QString());
}

TEST_F(LookupBox, ListSourceShowBindsOnlyWhenAListSourceIsThere)
{
    box->setKeyField(QStringLiteral("aliasID"));
    box->setListField(QStringLiteral("DatabaseDesc"));
    box->setListSourceShow(&source);
    EXPECT_EQ(box->ListSourceShow(), &source);
    EXPECT_EQ(box->OverlayText->dataSource(), nullptr);
    EXPECT_EQ(overlay(), QString());

    box->setListSource(&source); // not bound until ListSourceShow is assigned again
    EXPECT_EQ(overlay(), QString());

    auto shown = std::make_unique<toolkit::DataSource>();
    box->setListSourceShow(shown.get());
    EXPECT_EQ(box->OverlayText->dataSource(), &source); // the list source, not the value
    EXPECT_EQ(box->OverlayText->dataField(), QStringLiteral("DatabaseDesc"));
    EXPECT_EQ(overlay(), QStringLiteral("Alpha"));

    shown.reset(); // the link drops a destroyed source
    EXPECT_EQ(box->ListSourceShow(), nullptr);
    EXPECT_EQ(overlay(), QStringLiteral("Alpha"));
}

TEST_F(LookupBox, OnDataChangeIsHookedOnlyByListSourceShow)
{
    int heard = 0;
    int earlier = 0;
    source.setOnDataChange([&](toolkit::DataSource *, int) { ++earlier; });
    bind(); // the box's empty handler replaces the source's
    set->setCurrentRow(1);
    EXPECT_EQ(earlier, 0);

    box->setOnDataChange([&](toolkit::DataSource *sender, int field) {
        EXPECT_EQ(sender, &source);
        EXPECT_EQ(field, -1);
        ++heard;
    });
    set->setCurrentRow(2);
    EXPECT_EQ(heard, 0); // stored, not hooked

    box->setListSourceShow(&source);
    set->setCurrentRow(3);
    EXPECT_EQ(heard, 1);
}

TEST_F(LookupBox, ListFieldChoosesTheShownFieldAndItsAlignment)
{
    struct Case {
        const char *listField;
        const char *shown;
        Qt::Alignment alignment;
    } const cases[] = {
        {"DatabaseDesc", "Alpha", Qt::AlignLeft}, // a text field
        {"AliasID", "1", Qt::AlignRight},         // a number
        {"DatabaseDesc;DatabaseNames", "Alpha", Qt::AlignRight},
        {"", "1", Qt::AlignRight}, // the key field
    };
    for (const Case &c : cases) {
        bind(QString::fromLatin1(c.listField));
        window.show();
        EXPECT_EQ(overlay(), QString::fromLatin1(c.shown)) << c.listField;
        EXPECT_EQ(box->OverlayText->alignment() & Qt::AlignHorizontal_Mask, c.alignment)
            << c.listField;
        window.hide();
    }
}

TEST_F(LookupBox, AClickOnTheOverlayOpensAndClosesTheList)
{
    bind();
    showWindow();
    const QPoint overlayCentre = box->OverlayPanel->geometry().center();
    EXPECT_EQ(box->childAt(overlayCentre), nullptr); // the click belongs to the box
    // Through the window, as the desktop delivers a click.
    const QPoint inWindow = box->mapTo(&window, overlayCentre);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow);
    EXPECT_TRUE(box->ListVisible());
    EXPECT_EQ(window.focusWidget(), box); // the list has the keys only while it is open
    box->CloseUp(false);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow);
    EXPECT_TRUE(box->ListVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, overlayCentre);
    EXPECT_FALSE(box->ListVisible());
}

TEST_F(LookupBox, ChoosingInTheListMovesTheOverlay)
{
    bind();
    showWindow();
    box->DropDown();
    QTableView *view = box->list()->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(set->index(2, 1)).center());
    EXPECT_FALSE(box->ListVisible());
    EXPECT_EQ(set->currentRow(), 2);
    EXPECT_EQ(overlay(), QStringLiteral("Gamma"));
}
