// The component: construction values, ownership, list selection and what a show writes back.
#include "components/msgform/messagelabel.h"
#include "components/msgform/msgwindowgeometry.h"
#include "showhelpers.h"
#include "toolkit/uifont.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QScreen>

#include <climits>

namespace {

// Every declared property of a new component with its value, as one golden table, in the
// order a layout description applies them.
TEST(Construction, GivesTheInitialValuesOfEveryPropertyInDeclaredOrder)
{
    // Enumeration values are listed as ints because the loop below turns enumeration-typed
    // properties into ints before comparing. The Font entry is never compared, since the loop
    // skips it.
    const QList<std::pair<const char *, QVariant>> golden = {
        {"Alignment", int(TAlignment::taLeftJustify)},
        {"MessageList1", QStringList()},
        {"MessageList2", QStringList()},
        {"MessageList3", QStringList()},
        {"MessageList4", QStringList()},
        {"ScreenCenter", true},
        {"DefaultSet", true},
        {"Screen640", true},
        {"MainFormCenter", false},
        {"Picture", QImage()},
        {"TopMsg", 100},
        {"LeftMsg", 200},
        {"Height", 120},
        {"Width", 320},
        {"Title", QString()},
        {"dMyCaption1", QString()},
        {"dMyCaption2", QString()},
        {"dMyCaption3", QString()},
        {"dMyWidth1", 0},
        {"dMyWidth2", 0},
        {"dMyWidth3", 0},
        {"AutoSize", false},
        {"MessageIndex", int(TMsgIndex::Msg1)},
        {"MsgBtn", int(TMsgBtn::Ok)},
        {"ModalResult", 0},
        {"Font", QFont()}, // compared below with the window font
        {"MsgPicType", int(TMsgPicType::None)},
    };
    const TMsgForm form;
    const QMetaObject &meta = TMsgForm::staticMetaObject;
    // propertyOffset skips the properties inherited from base classes, so this counts only those
    // TMsgForm declares. Adding or removing one fails here, and the test stops before the loop can
    // read past the end of the table.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), golden.size());
    for (int i = 0; i < golden.size(); ++i) {
        const auto &[name, value] = golden[i];
        SCOPED_TRACE(name);
        // The i-th declared property must carry the i-th name in the table, so a reordering fails
        // even when every value still matches.
        EXPECT_STREQ(meta.property(meta.propertyOffset() + i).name(), name);
        QVariant actual = form.property(name);
        // A default QFont would not equal the form's Tahoma 11-pixel font, so Font is checked on
        // its own after the loop.
        if (qstrcmp(name, "Font") == 0)
            continue;
        // An enumeration property reads back as a QVariant of the enum type, which would not
        // compare equal to the int in the table.
        if (actual.metaType().flags() & QMetaType::IsEnumeration)
            actual = actual.toInt();
        EXPECT_EQ(actual, value);
    }
    // The font asks for Tahoma at 11 pixels, as the window's does.
    EXPECT_EQ(form.Font().families().value(0), QStringLiteral("Tahoma"));
    // The font is given as a pixel size, not a point size; the show height arithmetic in later
    // tests relies on these 11 pixels.
    EXPECT_EQ(form.Font().pixelSize(), 11);
    // The custom glyphs are no property, yet start empty too.
    EXPECT_EQ(form.dMyGlyph1(), nullptr);
    EXPECT_EQ(form.dMyGlyph2(), nullptr);
    EXPECT_EQ(form.dMyGlyph3(), nullptr);
}

// The same names as the golden table, compared as one list, so a mismatch prints both orders in
// full.
TEST(Construction, PropertiesAreDeclaredInTheirOrderAndSettableByName)
{
    const QStringList expected = {"Alignment",      "MessageList1", "MessageList2", "MessageList3",
                                  "MessageList4",   "ScreenCenter", "DefaultSet",   "Screen640",
                                  "MainFormCenter", "Picture",      "TopMsg",       "LeftMsg",
                                  "Height",         "Width",        "Title",        "dMyCaption1",
                                  "dMyCaption2",    "dMyCaption3",  "dMyWidth1",    "dMyWidth2",
                                  "dMyWidth3",      "AutoSize",     "MessageIndex", "MsgBtn",
                                  "ModalResult",    "Font",         "MsgPicType"};
    const QMetaObject &meta = TMsgForm::staticMetaObject;
    QStringList declared;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        declared << QString::fromLatin1(meta.property(i).name());
    EXPECT_EQ(declared, expected);

    // A layout description sets enumerations by name or by ordinal; the ordinals are the
    // layouts' own and never change.
    const struct {
        // Each row gives the property, the value set (a key name or an ordinal) and the ordinal
        // expected when reading back.
        const char *property;
        QVariant value;
        int ordinal;
    } settings[] = {
        {"MsgBtn", QStringLiteral("Yes_No_Close"), 3},
        {"MsgBtn", 4, int(TMsgBtn::Ok_Cancel_Close)},
        {"MsgBtn", 3, int(TMsgBtn::Yes_No_Close)},
        {"MessageIndex", 3, int(TMsgIndex::Msg4)},
        {"MsgPicType", 2, int(TMsgPicType::Error)},
        {"MsgPicType", 4, int(TMsgPicType::Confirmation)},
        {"MsgPicType", 5, int(TMsgPicType::Custom)},
        {"Alignment", QStringLiteral("taRightJustify"), 1},
        {"Alignment", 2, int(TAlignment::taCenter)},
    };
    // Each setting gets a fresh form, so no earlier assignment shows through in the read.
    for (const auto &setting : settings) {
        TMsgForm form;
        SCOPED_TRACE(setting.property);
        // The string rows rely on Qt turning a key name into the enum's value; setProperty returns
        // false when the property is unknown or the value cannot be converted.
        EXPECT_TRUE(form.setProperty(setting.property, setting.value));
        // For example, "taRightJustify" must read back as ordinal 1, and the int 3 for MsgBtn as
        // Yes_No_Close.
        EXPECT_EQ(form.property(setting.property).toInt(), setting.ordinal);
    }
}

// number is handed to the show, index is what MessageIndex must hold afterwards, and shown is the
// one line that list holds.
struct IndexCase {
    int number;
    TMsgIndex index;
    const char *shown;
};

// Failure output names a case by its number alone.
void PrintTo(const IndexCase &c, std::ostream *out)
{
    *out << "number " << c.number;
}

class ShowMessageIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ShowMessageIndex, ShowsTheNumberedListAndKeepsTheIndex)
{
    const IndexCase c = GetParam();
    TMsgForm form;
    form.setMessageList1({QStringLiteral("list one")});
    form.setMessageList2({QStringLiteral("list two")});
    form.setMessageList3({QStringLiteral("list three")});
    form.setMessageList4({QStringLiteral("list four")});
    // Each list line ends with a carriage return (13), so a one-line list shows its text followed
    // by one CR.
    const QString expected = QLatin1String(c.shown) + QChar(13);
    QString seen;
    const auto readCaption = [&](TShowMsgForm &window) { seen = window.messageLabel()->caption(); };
    // The trailing number picks which list this show uses; the caption is read while the window is
    // open, before F2 is pressed to close it.
    showAndExamine(form, readCaption, ModalCloser::pressKey(Qt::Key_F2), c.number);
    EXPECT_EQ(seen, expected);
    // The show writes the chosen index back into the form, so it survives for later shows.
    EXPECT_EQ(form.MessageIndex(), c.index);

    // A later plain ShowMessage shows the same list again.
    seen.clear();
    // No number is given this time, so the list comes from the MessageIndex written back by the
    // first show.
    showAndExamine(form, readCaption, ModalCloser::pressKey(Qt::Key_F2));
    EXPECT_EQ(seen, expected);
}

// Only 1, 2 and 3 map to their own lists here; 0, 4, -1 and INT_MIN all show list four.
INSTANTIATE_TEST_SUITE_P(Numbers, ShowMessageIndex,
                         ::testing::Values(IndexCase{1, TMsgIndex::Msg1, "list one"},
                                           IndexCase{2, TMsgIndex::Msg2, "list two"},
                                           IndexCase{3, TMsgIndex::Msg3, "list three"},
                                           IndexCase{0, TMsgIndex::Msg4, "list four"},
                                           IndexCase{4, TMsgIndex::Msg4, "list four"},
                                           IndexCase{-1, TMsgIndex::Msg4, "list four"},
                                           IndexCase{INT_MIN, TMsgIndex::Msg4, "list four"}));

TEST(MessageIndex, ChoosesTheListThatShowMessageShows)
{
    TMsgForm form;
    form.setMessageList3({QStringLiteral("third"), QStringLiteral("list")});
    form.setMessageIndex(TMsgIndex::Msg3);
    QString seen;
    showAndExamine(
        form, [&](TShowMsgForm &window) { seen = window.messageLabel()->caption(); },
        ModalCloser::pressKey(Qt::Key_F2));
    // Two lines give two CR-terminated parts: "third\rlist\r".
    EXPECT_EQ(seen, QStringLiteral("third\rlist\r"));
}

TEST(Ownership, AssigningAListCopiesIt)
{
    TMsgForm form;
    QStringList mine = {QStringLiteral("a"), QStringLiteral("b")};
    // Clearing the caller's list afterwards must leave the form's two entries in place.
    form.setMessageList1(mine);
    mine.clear();
    EXPECT_EQ(form.MessageList1(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    QStringList other = {QStringLiteral("by name")};
    // Assigning through the property system must copy as well.
    form.setProperty("MessageList2", other);
    other[0] = QStringLiteral("changed");
    EXPECT_EQ(form.MessageList2(), QStringList({QStringLiteral("by name")}));

    // Reading gives the owned list: the caller's copy is not the component's.
    QStringList readCopy = form.MessageList1();
    readCopy.append(QStringLiteral("c"));
    EXPECT_EQ(form.MessageList1().size(), 2);
}

TEST(Ownership, AssigningAFontOrPictureCopiesIt)
{
    TMsgForm form;
    QFont font = toolkit::uiFont();
    font.setPixelSize(15);
    // Later changes to the caller's font or image must not reach the form.
    form.setFont(font);
    font.setPixelSize(30);
    EXPECT_EQ(form.Font().pixelSize(), 15);

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    form.setPicture(picture);
    picture.fill(Qt::blue);
    // The stored picture must still be red after the caller repaints its image blue.
    EXPECT_EQ(form.Picture().pixel(0, 0), QColor(Qt::red).rgb());
}

TEST(Ownership, EditingTheOwnedListInPlaceChangesTheNextShow)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("one"), QString(), QString()});
    // MessageList1() on a non-const form gives a reference that can be written through, so this
    // edits the form's own list.
    form.MessageList1()[1] = QStringLiteral("error = something");
    form.MessageList1().append(QStringLiteral("four"));
    QString seen;
    showAndExamine(
        form, [&](TShowMsgForm &window) { seen = window.messageLabel()->caption(); },
        ModalCloser::pressKey(Qt::Key_F2));
    // The empty third entry still ends with a CR, giving the "\r\r" pair between the second line
    // and "four".
    EXPECT_EQ(seen, QStringLiteral("one\rerror = something\r\rfour\r"));
    // Four lines of the 11-pixel font plus a fixed 108: 4 × 11 + 108 = 152.
    EXPECT_EQ(form.Height(), 4 * 11 + 108);

    form.MessageList1().clear();
    showAndClose(form, ModalCloser::pressKey(Qt::Key_F2));
    // With no lines left, only the fixed 108 remains.
    EXPECT_EQ(form.Height(), 108);
}

TEST(Ownership, EditingTheOwnedFontInPlaceChangesTheNextShow)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("one")});
    // Font() also gives a writable reference, so this resizes the form's own font.
    form.Font().setPixelSize(20);
    showAndExamine(
        form,
        [](TShowMsgForm &window) { EXPECT_EQ(window.messageLabel()->font().pixelSize(), 20); },
        ModalCloser::pressKey(Qt::Key_F2));
    // One line at 20 pixels: 20 + 108 = 128.
    EXPECT_EQ(form.Height(), 20 + 108);
}

// name also becomes the test name suffix, so it must consist of letters, digits and underscores
// only.
struct FontCase {
    const char *name;
    QFont font;
    int stored;
};

void PrintTo(const FontCase &c, std::ostream *out)
{
    *out << c.name;
}

class StoredFontHeight : public ::testing::TestWithParam<FontCase> {};

TEST_P(StoredFontHeight, IsNegativePixelsAt96Dpi)
{
    // The expected values fit rounding points × 96 / 72 and negating: 8 pt → 10.67 → -11, 10 pt →
    // 13.33 → -13, 12 pt → 16 → -16. A pixel font gives its pixel size negated.
    EXPECT_EQ(msgwindow::storedFontHeight(GetParam().font), GetParam().stored);
}

QFont pointFont(qreal points)
{
    // Starting from the program font means only the size differs between cases.
    QFont font = toolkit::uiFont();
    font.setPointSizeF(points);
    return font;
}

QFont pixelFont(int pixels)
{
    QFont font = toolkit::uiFont();
    font.setPixelSize(pixels);
    return font;
}

INSTANTIATE_TEST_SUITE_P(Fonts, StoredFontHeight,
                         ::testing::Values(FontCase{"ProgramFont", toolkit::uiFont(), -11},
                                           FontCase{"EightPoint", pointFont(8), -11},
                                           FontCase{"TenPoint", pointFont(10), -13},
                                           FontCase{"TwelvePoint", pointFont(12), -16},
                                           FontCase{"SixteenPixels", pixelFont(16), -16}),
                         [](const ::testing::TestParamInfo<FontCase> &info) {
                             // gtest appends this name to the instance name in place of an index.
                             return info.param.name;
                         });

TEST(WrittenBack, ModalResultEqualsTheReturnedValue)
{
    TMsgForm form;
    form.setMsgBtn(TMsgBtn::Yes_No_Close);
    // With Yes_No_Close, F2 ends the show with mrYes.
    EXPECT_EQ(showAndClose(form, ModalCloser::pressKey(Qt::Key_F2)), mrYes);
    EXPECT_EQ(form.ModalResult(), mrYes);
    // Closing the window ends the show with mrAbort, and each show overwrites ModalResult.
    EXPECT_EQ(showAndClose(form, ModalCloser::closeWindow()), mrAbort);
    EXPECT_EQ(form.ModalResult(), mrAbort);
}

TEST(WrittenBack, WidthIsTheTextWidthEvenWhenTheButtonsWidenedTheWindow)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("x")});
    form.setMsgBtn(TMsgBtn::Ok_Cancel_Close);
    // These sizes are overwritten by the show and do not survive it.
    form.setWidth(1000);
    form.setHeight(900);
    // The text width plus 20 and 20 is what Width must hold after the show.
    const int fromText = msgwindow::textWidth(form.Font(), form.MessageList1()) + 20 + 20;
    int shownWidth = 0;
    showAndExamine(
        form, [&](TShowMsgForm &window) { shownWidth = window.frameGeometry().size().width(); },
        ModalCloser::pressKey(Qt::Key_F2));
    // The three buttons set the window to 267 = 76 + 75 + 76 + 40 pixels, wider than the
    // one-letter text needs.
    EXPECT_EQ(shownWidth, 76 + 75 + 76 + 40);
    EXPECT_EQ(form.Width(), fromText);
    // One line at 11 pixels plus 108 gives 119, whatever Height held before.
    EXPECT_EQ(form.Height(), 119);
}

TEST(Placement, ScreenCenterFalsePlacesAtLeftMsgTopMsgWhateverScreen640Says)
{
    // Screen640 must make no difference once ScreenCenter is off.
    for (bool screen640 : {true, false}) {
        TMsgForm form;
        form.setMessageList1({QStringLiteral("placed")});
        form.setScreenCenter(false);
        form.setScreen640(screen640);
        form.setLeftMsg(37);
        form.setTopMsg(41);
        QPoint at;
        showAndExamine(
            form, [&](TShowMsgForm &window) { at = window.frameGeometry().topLeft(); },
            ModalCloser::pressKey(Qt::Key_F2));
        EXPECT_EQ(at, QPoint(37, 41)) << "Screen640 " << screen640;
        EXPECT_EQ(form.LeftMsg(), 37);
        // LeftMsg and TopMsg are placement inputs here and come back unchanged.
        EXPECT_EQ(form.TopMsg(), 41);
    }
}

// ScreenCenter and Screen640 are both true by default, so this form is centred in the 640 × 460
// area.
TEST(Placement, Area640CentresAndWritesThePositionBack)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("one line")});
    form.setMsgPicType(TMsgPicType::Warning);
    QRect shown;
    showAndExamine(
        form, [&](TShowMsgForm &window) { shown = window.frameGeometry(); },
        ModalCloser::pressKey(Qt::Key_F2));
    EXPECT_EQ(shown.height(), 119);
    // (460 − 119) / 2 = 170 under integer division, and this value is what is written back to
    // TopMsg.
    EXPECT_EQ(form.TopMsg(), (460 - 119) / 2);
    EXPECT_EQ(form.LeftMsg(), (640 - shown.width()) / 2);
    EXPECT_EQ(shown.topLeft(), QPoint(form.LeftMsg(), form.TopMsg()));
}

TEST(Placement, Area640IsRecomputedWhenTheButtonsWidenTheWindow)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("x")});
    form.setMsgBtn(TMsgBtn::Ok_Cancel_Close);
    QPoint at;
    showAndExamine(
        form, [&](TShowMsgForm &window) { at = window.frameGeometry().topLeft(); },
        ModalCloser::pressKey(Qt::Key_F2));
    // The centre uses the widened width of 267, not the text width: (640 − 267) / 2 = 186.
    EXPECT_EQ(form.LeftMsg(), (640 - 267) / 2);
    EXPECT_EQ(form.TopMsg(), 170);
    EXPECT_EQ(at, QPoint(186, 170));
}

// Centred in the 640 x 460 area, a window larger than the area would get negative
// coordinates and lose its title bar off the screen: it is kept on the screen instead,
// and the position written back is where it is.
TEST(Placement, Area640KeepsAHugeWindowOnTheScreen)
{
    TMsgForm form;
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("line %1").arg(i);
    form.setMessageList1(many);
    QRect shown;
    showAndExamine(
        form, [&](TShowMsgForm &window) { shown = window.frameGeometry(); },
        ModalCloser::pressKey(Qt::Key_F2));
    // 40 lines at 11 pixels plus 108 would make 548, taller than the area. The ASSERT guards this
    // precondition, since the checks below mean nothing without it.
    ASSERT_GT(shown.height(), 460);
    EXPECT_EQ(form.Height(), shown.height());
    // availableGeometry leaves out the space the desktop reserves, so the whole frame, title bar
    // included, must lie within usable space.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << " x " << shown.height();
    EXPECT_EQ(QPoint(form.LeftMsg(), form.TopMsg()), shown.topLeft());
}

TEST(Placement, ScreenCentreUsesTheScreenAndWritesNothingBack)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("centred")});
    // With Screen640 off, the still-true ScreenCenter centres the window on the full screen
    // geometry, not the available one.
    form.setScreen640(false);
    QRect shown;
    showAndExamine(
        form, [&](TShowMsgForm &window) { shown = window.frameGeometry(); },
        ModalCloser::pressKey(Qt::Key_F2));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(shown.topLeft(),
              screen.topLeft() + msgwindow::centredIn(screen.size(), shown.size()));
    // 100 and 200 are the construction values, so this kind of centring leaves TopMsg and LeftMsg
    // untouched.
    EXPECT_EQ(form.TopMsg(), 100);
    EXPECT_EQ(form.LeftMsg(), 200);
}

TEST(Placement, AutoSizeAndMainFormCenterChangeNeitherSizeNorPosition)
{
    struct Seen {
        QRect geometry;
        QString helpFile;
    };
    // Each call builds a fresh form, so the two shows being compared share no written-back state.
    const auto showWith = [](bool autoSize, bool mainFormCenter, bool screenCenter) {
        TMsgForm form;
        form.setMessageList1({QStringLiteral("some"), QStringLiteral("text")});
        form.setAutoSize(autoSize);
        form.setMainFormCenter(mainFormCenter);
        form.setScreenCenter(screenCenter);
        Seen seen;
        showAndExamine(
            form,
            [&](TShowMsgForm &window) {
                seen = {window.frameGeometry(), window.helpFile()};
            },
            ModalCloser::pressKey(Qt::Key_F2));
        return seen;
    };
    for (bool screenCenter : {true, false}) {
        const Seen plain = showWith(false, false, screenCenter);
        const Seen marked = showWith(true, true, screenCenter);
        // Turning both flags on must leave the frame rectangle identical under either ScreenCenter
        // value.
        EXPECT_EQ(plain.geometry, marked.geometry);
        EXPECT_EQ(plain.helpFile, QString());
        // The marker reaches the window only through helpFile; a form with neither flag set has an
        // empty helpFile.
        EXPECT_EQ(marked.helpFile, QStringLiteral("tpoMainFormWCenter"));
    }
}

TEST(Owner, TheWindowBelongsToTheOwnersWindow)
{
    QWidget owner;
    // The form is never deleted by hand: as a QObject child of owner, it is destroyed with owner.
    auto *form = new TMsgForm(&owner);
    QWidget *parentSeen = nullptr;
    showAndExamine(
        *form, [&](TShowMsgForm &window) { parentSeen = window.parentWidget(); },
        ModalCloser::pressKey(Qt::Key_F2));
    // The shown window takes the owner as its parent widget, not the form.
    EXPECT_EQ(parentSeen, &owner);
    EXPECT_EQ(form->parent(), &owner);
}

} // namespace
