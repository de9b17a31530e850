#include "components/lookup/overlayrules.h"
#include "components/lookup/tdblookupcomboboxtnc.h"
#include "tests/support/memorydataset.h"
#include "tests/support/qstringprint.h"
#include "toolkit/datasource.h"
#include "toolkit/dbtext.h"
#include "toolkit/lookuplist.h"
#include "toolkit/systemcolors.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
        // The text spans the panel but for its last two columns; its line is placed by the
        // font (see CompanyNamesShowWholeInsideTheOverlay...).
        EXPECT_EQ(box->OverlayText->x(), 0);
        EXPECT_EQ(box->OverlayText->width(), c.panel.width() - 2);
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

// A window's layout sets KeyField, ListField and ListSource before ListSourceShow and
// OnDataChange after it. The binding is made when ListSourceShow is assigned, from what is
// set then: a property set later takes effect only at the next assignment.
TEST_F(LookupBox, ListSourceShowBindsWhatIsSetWhenItIsAssigned)
{
    struct Case {
        const char *name;
        std::function<void()> setLater;
        std::function<bool()> inEffect;
    };
    int heard = 0;
    const std::vector<Case> cases{
        {"ListSource", [this] { box->setListSource(&source); },
         [this] { return overlay() == QStringLiteral("Alpha"); }},
        {"ListField", [this] { box->setListField(QStringLiteral("DatabaseNames")); },
         [this] { return overlay() == QStringLiteral("db_a"); }},
        {"OnDataChange",
         [this, &heard] {
             box->setOnDataChange([&heard](toolkit::DataSource *, int) { ++heard; });
         },
         [this, &heard] {
             const int before = heard;
             set->setCurrentRow(set->currentRow() == 0 ? 1 : 0);
             set->setCurrentRow(0);
             return heard > before;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete box; // a fresh box for each case, over the same source
        box = new TDbLookupComboBoxTnc(&window);
        source.setOnDataChange({});
        set->setCurrentRow(0);
        box->setKeyField(QStringLiteral("aliasID"));
        box->setListField(QStringLiteral("DatabaseDesc"));
        if (std::string(c.name) != "ListSource")
            box->setListSource(&source);
        box->setListSourceShow(&source);
        EXPECT_EQ(box->ListSourceShow(), &source);
        c.setLater();
        EXPECT_FALSE(c.inEffect());
        set->setCurrentRow(0);
        box->setListSourceShow(&source); // assigned again: now it binds
        EXPECT_TRUE(c.inEffect());
    }
}

TEST_F(LookupBox, OverlayBindsToTheListSourceAndLetsADestroyedShowSourceGo)
{
    int earlier = 0;
    source.setOnDataChange([&](toolkit::DataSource *, int) { ++earlier; });
    box->setKeyField(QStringLiteral("aliasID"));
    box->setListField(QStringLiteral("DatabaseDesc"));
    box->setListSource(&source);
    auto shown = std::make_unique<toolkit::DataSource>();
    box->setListSourceShow(shown.get());
    EXPECT_EQ(box->OverlayText->dataSource(), &source); // the list source, not the value
    EXPECT_EQ(overlay(), QStringLiteral("Alpha"));
    set->setCurrentRow(1);
    EXPECT_EQ(earlier, 0); // the box's empty handler replaced the source's

    shown.reset(); // the link drops a destroyed source
    EXPECT_EQ(box->ListSourceShow(), nullptr);
    EXPECT_EQ(overlay(), QStringLiteral("Beta"));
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
        {" DatabaseDesc ; DatabaseNames", "Alpha", Qt::AlignRight},
        {";DatabaseNames", "db_a", Qt::AlignRight},
        {"", "1", Qt::AlignRight}, // the key field
    };
    for (const Case &c : cases) {
        bind(QString::fromLatin1(c.listField));
        box->setKeyValue(QStringLiteral("1"));
        window.show();
        EXPECT_EQ(overlay(), QString::fromLatin1(c.shown)) << c.listField;
        EXPECT_EQ(box->Text(), overlay()) << "the box and its overlay show the same field";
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

namespace {
// The rows of `area` in which `image` has a pixel of another colour than `background`:
// first and last, or an empty pair when there is none.
std::pair<int, int> inkRows(const QImage &image, const QRect &area, const QColor &background)
{
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}
} // namespace

// The company selector is the first thing every user sees. Its overlay is one line of the
// designed font high; the company's name must show whole inside it, the dots under its
// letters included, and nothing of the box's own text may show round it.
TEST_F(LookupBox, CompanyNamesShowWholeInsideTheOverlayAndNothingBelowIt)
{
    MemoryDataSet demo({"AliasID", "DatabaseDesc", "DatabaseNames"},
                       {{"1", QString::fromUtf8("شرکت بازرگانی آریا"), "Zarvo_Arya"},
                        {"2", QString::fromUtf8("شرکت تولیدی کوهسار"), "Zarvo_Kuhsar"},
                        {"3", QString::fromUtf8("فروشگاه مهتاب"), "Zarvo_Mahtab"}},
                       {"AliasID"});
    demo.open();
    source.setDataSet(&demo);
    bind();
    showWindow();
    const QRect panel = box->OverlayPanel->geometry();
    ASSERT_EQ(panel.height(), 13) << "the designed overlay of the main window's box";

    for (const bool focused : {false, true}) {
        if (focused)
            box->setFocus(Qt::TabFocusReason);
        else
            other->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(box->hasFocus(), focused);
        const QColor background = box->OverlayPanel->palette().color(QPalette::Window);
        // Below the overlay, inside the frame: as the box paints it with no company chosen.
        const QRect below(panel.left(), panel.bottom() + 1, panel.width(),
                          box->height() - 2 - (panel.bottom() + 1));
        ASSERT_GT(below.height(), 0);
        box->setKeyValue(QVariant());
        const QImage empty = box->grab().toImage().copy(below);

        for (int row = 0; row < demo.recordCount(); ++row) {
            const QString name = demo.valueText(row, 1);
            SCOPED_TRACE(name.toStdString() + (focused ? ", focused" : ", not focused"));
            box->setKeyValue(QString::number(row + 1));
            ASSERT_EQ(overlay(), name);
            ASSERT_EQ(box->Text(), name);
            const QImage shot = box->grab().toImage();

            // The name drawn alone in the overlay's font and line, with room all round:
            // every row of its ink must lie inside the overlay.
            constexpr int kRoom = 40;
            const QLabel *text = box->OverlayText;
            QImage alone(panel.width(), panel.height() + 2 * kRoom, QImage::Format_RGB32);
            alone.fill(background);
            {
                QPainter painter(&alone);
                painter.setFont(text->font());
                painter.setPen(text->palette().color(QPalette::WindowText));
                painter.drawText(QRect(text->x(), kRoom + text->y(), text->width(), text->height()),
                                 int(Qt::AlignTop | Qt::AlignRight), name);
            }
            const auto [aloneTop, aloneBottom] = inkRows(alone, alone.rect(), background);
            ASSERT_GE(aloneTop, 0) << "the name draws something";
            EXPECT_GE(aloneTop - kRoom, 0) << "the tops of the letters are inside the overlay";
            EXPECT_LT(aloneBottom - kRoom, panel.height())
                << "the dots under the letters are inside the overlay";

            // On screen the overlay shows those very rows of ink.
            const auto [shotTop, shotBottom] = inkRows(shot, panel, background);
            EXPECT_EQ(shotTop - panel.top(), aloneTop - kRoom);
            EXPECT_EQ(shotBottom - panel.top(), aloneBottom - kRoom);

            // And below it nothing of the box's own text.
            EXPECT_TRUE(shot.copy(below) == empty) << "the box's own text shows below";
        }
    }
}
