// The message window as built for a show: text, size, picture, buttons and its settings.
#include "components/msgform/messagelabel.h"
#include "components/msgform/msgbutton.h"
#include "components/msgform/msgpictures.h"
#include "components/msgform/msgwindowgeometry.h"
#include "components/msgform/msgwindowtexts.h"
#include "expectedcaptions.h"
#include "samplemessages.h"
#include "showhelpers.h"
#include "toolkit/uifont.h"

#include <QApplication>
#include <QLabel>
#include <QSet>

using namespace msgwindow;

namespace {

// Looks up a named child of the shown window and records a non-fatal failure naming it when none
// is found; the test goes on and gets the null pointer back.
QWidget *child(TShowMsgForm &window, const char *name)
{
    auto *widget = window.findChild<QWidget *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Checks that the label's caption ends every line, empty ones included, with a carriage return, so
// three lines give "first\r\rthird\r" and not a joined text without the last separator.
TEST(MessageText, EveryLineEndsInACarriageReturnAndEmptyLinesCount)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("first"), QString(), QStringLiteral("third")});
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            // The caption() accessor and the "caption" property must agree, so code reading either
            // sees the same text.
            EXPECT_EQ(window.messageLabel()->caption(), QStringLiteral("first\r\rthird\r"));
            EXPECT_EQ(window.messageLabel()->property("caption").toString(),
                      QStringLiteral("first\r\rthird\r"));
            EXPECT_EQ(window.messageLabel()->lines(),
                      QStringList({QStringLiteral("first"), QString(), QStringLiteral("third")}));
            // The empty middle line still counts toward the height: 3 lines give 3 * 11 + 108 =
            // 141.
            EXPECT_EQ(window.frameGeometry().size().height(), 3 * 11 + 108);
        },
        ModalCloser::pressKey(Qt::Key_F2));
    // After the show the component reports the height of the window it built, the same 141.
    EXPECT_EQ(form.Height(), 141);
}

// With no lines the height formula falls back to its constant part, 0 * 11 + 108.
TEST(MessageText, AnEmptyListGivesAWindow108High)
{
    TMsgForm form;
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            EXPECT_EQ(window.messageLabel()->caption(), QString());
            // 0 + 20 + 20 = 40 is narrower than the OK button, which widens it to 76 + 40.
            EXPECT_EQ(window.frameGeometry().size(), QSize(116, 108));
        },
        ModalCloser::pressKey(Qt::Key_F2));
    // Height() and Width() differ here: Height() is the shown 108, but Width() stays 40, the width
    // from text and strip before the OK button widens the window to 116.
    EXPECT_EQ(form.Height(), 108);
    EXPECT_EQ(form.Width(), 40);
}

// textWidth takes the widest line of the list, so shorter lines and empty ones leave the result
// unchanged, and an empty list gives 0.
TEST(MessageText, WidthIsTheWidestLineWithTabsExpanded)
{
    const QFont font = toolkit::uiFont();
    const int narrow = textWidth(font, {QStringLiteral("ab")});
    EXPECT_GT(narrow, 0);
    EXPECT_EQ(textWidth(font, {QStringLiteral("ab"), QStringLiteral("abab"), QString()}),
              textWidth(font, {QStringLiteral("abab")}));
    // A tab must widen the line by more than 10 pixels over a space, which only holds when the tab
    // is expanded to a tab stop.
    EXPECT_GT(textWidth(font, {QStringLiteral("a\tb")}),
              textWidth(font, {QStringLiteral("a b")}) + 10)
        << "a tab is expanded, not measured as one character";
    EXPECT_EQ(textWidth(font, {}), 0);
}

// The label is sized by the same textWidth call the window uses, so the window width is that width
// plus the 53-pixel picture strip plus 20.
TEST(MessageText, LabelMeasuresWhatTheWindowIsSizedBy)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("short"), QStringLiteral("a longer line\tafter a tab")});
    form.setMsgPicType(TMsgPicType::Warning);
    showAndExamine(
        form,
        [&](TShowMsgForm &window) {
            const int t = textWidth(form.Font(), form.MessageList1());
            EXPECT_EQ(window.messageLabel()->width(), t);
            EXPECT_EQ(window.frameGeometry().size().width(), t + 53 + 20);
            // The label sits at a fixed offset of (10, 13) inside the window.
            EXPECT_EQ(window.messageLabel()->pos(), QPoint(10, 13));
            EXPECT_EQ(window.messageLabel()->font(), form.Font());
        },
        ModalCloser::pressKey(Qt::Key_F2));
}

// One row of the picture table: the picture kind, an optional custom image size, the expected
// PanelImage width and the expected size of the shown pixmap.
struct PictureCase {
    const char *name;
    TMsgPicType kind;
    QSize custom; // the component's Picture for Custom; empty for none
    int stripWidth;
    QSize shown; // the picture shown; 0 x 0 when none
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const PictureCase &c, std::ostream *out)
{
    *out << c.name;
}

class Pictures : public ::testing::TestWithParam<PictureCase> {};

// For each kind, checks the strip width, the pixmap size and that the window width is text width +
// strip width + 20, both on the window and in the component's Width() afterwards.
TEST_P(Pictures, ShowTheRightPictureInTheRightStrip)
{
    const PictureCase c = GetParam();
    TMsgForm form;
    // Wider than the OK button needs, so the width is the text's.
    form.setMessageList1({QStringLiteral("A line wider than the OK button needs")});
    form.setMsgPicType(c.kind);
    // An empty custom size means no picture is set on the component, which the CustomEmpty case
    // uses.
    if (!c.custom.isEmpty()) {
        QImage picture(c.custom, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        form.setPicture(picture);
    }
    const int t = textWidth(form.Font(), form.MessageList1());
    // Guards the premise of the width checks: the text must be wider than the 76-pixel OK button,
    // or the button would decide the window width instead.
    ASSERT_GT(t + 40, 76 + 40);
    showAndExamine(
        form,
        [&](TShowMsgForm &window) {
            QWidget *strip = child(window, "PanelImage");
            auto *image = window.findChild<QLabel *>(QStringLiteral("ImagePicture"));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(strip->width(), c.stripWidth);
            EXPECT_EQ(image->pixmap().size(), c.shown);
            EXPECT_EQ(window.frameGeometry().size().width(), t + c.stripWidth + 20);
            // Position and visibility are only checked when a picture is shown; without one the
            // label holds an empty pixmap.
            if (!c.shown.isEmpty()) {
                EXPECT_TRUE(image->isVisible());
                EXPECT_EQ(image->pos(), QPoint(6, 0));
                EXPECT_EQ(image->size(), c.shown) << "sizes itself to its picture";
            }
        },
        ModalCloser::pressKey(Qt::Key_F2));
    EXPECT_EQ(form.Width(), t + c.stripWidth + 20);
}

// Strip width is 20 only for None; every other kind, Custom with no picture included, keeps the
// 53-pixel strip even when nothing is drawn in it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Pictures,
    ::testing::Values(PictureCase{"None", TMsgPicType::None, {}, 20, {0, 0}},
                      PictureCase{"Warning", TMsgPicType::Warning, {}, 53, {35, 38}},
                      PictureCase{"Error", TMsgPicType::Error, {}, 53, {37, 37}},
                      PictureCase{"Information", TMsgPicType::Information, {}, 53, {37, 33}},
                      PictureCase{"Confirmation", TMsgPicType::Confirmation, {}, 53, {42, 43}},
                      PictureCase{"Custom", TMsgPicType::Custom, {24, 30}, 53, {24, 30}},
                      PictureCase{"CustomEmpty", TMsgPicType::Custom, {}, 53, {0, 0}}),
    [](const ::testing::TestParamInfo<PictureCase> &info) { return info.param.name; });

// Counts distinct pixel values: at most 16, and at least 3 so a blank or two-tone image does not
// pass as a drawn picture.
TEST(Pictures, BuiltInPicturesHaveTheirSizesAndSixteenColoursAtMost)
{
    const struct {
        TMsgPicType kind;
        QSize size;
    } cases[] = {{TMsgPicType::Warning, {35, 38}},
                 {TMsgPicType::Confirmation, {42, 43}},
                 {TMsgPicType::Error, {37, 37}},
                 {TMsgPicType::Information, {37, 33}}};
    for (const auto &c : cases) {
        const QImage picture = builtInPicture(c.kind);
        EXPECT_EQ(picture.size(), c.size) << int(c.kind);
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        EXPECT_LE(colours.size(), 16) << int(c.kind);
        EXPECT_GE(colours.size(), 3) << "drawn, not blank: " << int(c.kind);
    }
    // None and Custom have no built-in picture and get a null image.
    EXPECT_TRUE(builtInPicture(TMsgPicType::None).isNull());
    EXPECT_TRUE(builtInPicture(TMsgPicType::Custom).isNull());
}

// Each stock button image is 36 by 18: two 18-by-18 frames side by side, the left one used for the
// normal state and the right one for the disabled state.
TEST(Pictures, ButtonImagesHoldANormalAndADisabledFrame)
{
    for (const QImage &glyph : {noButtonImage(), closeButtonImage()}) {
        ASSERT_EQ(glyph.size(), QSize(36, 18));
        const QIcon icon = iconFromGlyph(glyph);
        const QImage normal = icon.pixmap(QSize(18, 18), QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(18, 18), QIcon::Disabled).toImage();
        // Both sides are converted to ARGB32 first, because QImage equality also compares formats
        // and the pixmap round trip may change it.
        EXPECT_EQ(normal.convertToFormat(QImage::Format_ARGB32),
                  glyph.copy(0, 0, 18, 18).convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(disabled.convertToFormat(QImage::Format_ARGB32),
                  glyph.copy(18, 0, 18, 18).convertToFormat(QImage::Format_ARGB32));
        // The two frames must differ, or a swapped or repeated frame would still pass.
        EXPECT_NE(normal.convertToFormat(QImage::Format_ARGB32),
                  disabled.convertToFormat(QImage::Format_ARGB32));
    }
}

// The expected text of the three buttons for one stock set, with an empty string for a button the
// set does not show.
struct CaptionCase {
    TMsgBtn set;
    QString captions[3];
};

void PrintTo(const CaptionCase &c, std::ostream *out)
{
    *out << "set " << int(c.set);
}

class ButtonCaptions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(ButtonCaptions, AreTheSetsOwnWithStockImages)
{
    const CaptionCase c = GetParam();
    TMsgForm form;
    form.setMessageList1({QStringLiteral("text")});
    form.setMsgBtn(c.set);
    showAndExamine(
        form,
        [&](TShowMsgForm &window) {
            for (int i = 0; i < 3; ++i) {
                // Names the button in any failure inside the loop, since the three buttons share
                // the same checks.
                SCOPED_TRACE(buttonName(i));
                MsgButton *button = window.button(i);
                EXPECT_EQ(button->objectName(), QLatin1String(buttonName(i)));
                // Object names are checked for all three buttons, but captions, icons and geometry
                // only for visible ones.
                if (!button->isVisible())
                    continue;
                EXPECT_EQ(button->text(), c.captions[i]);
                EXPECT_FALSE(button->icon().isNull());
                EXPECT_EQ(button->height(), 25);
                EXPECT_EQ(button->y(), 4);
            }
            // Only the Yes_No_Close set puts the stock "No" image on the middle button.
            if (c.set == TMsgBtn::Yes_No_Close) {
                EXPECT_EQ(window.button(1)->glyph(), noButtonImage());
            }
            // The third button, whenever the set shows it, carries the stock "Close" image.
            if (!window.button(2)->isHidden()) {
                EXPECT_EQ(window.button(2)->glyph(), closeButtonImage());
            }
            // Stock widths apply to all three buttons, hidden or not: 76, 75 and 76.
            EXPECT_EQ(window.button(0)->width(), 76);
            EXPECT_EQ(window.button(1)->width(), 75);
            EXPECT_EQ(window.button(2)->width(), 76);
        },
        ModalCloser::pressKey(Qt::Key_F2));
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ButtonCaptions,
    ::testing::Values(
        CaptionCase{TMsgBtn::Ok, {expected::okCaption, {}, {}}},
        CaptionCase{TMsgBtn::Ok_Cancel, {expected::okCaption, expected::cancelCaption, {}}},
        CaptionCase{TMsgBtn::Yes_No, {expected::yesCaption, expected::noCaption, {}}},
        CaptionCase{TMsgBtn::Yes_No_Close,
                    {expected::yesCaption, expected::noCaption, expected::closeCaption}},
        CaptionCase{TMsgBtn::Ok_Cancel_Close,
                    {expected::okCaption, expected::cancelCaption, expected::closeCaption}}));

// With the default set turned off, the component's custom captions, glyphs and widths replace the
// stock ones, and a width of 0 is kept as given.
TEST(CustomButtons, TakeCaptionsImagesAndWidthsWithNoLowerBound)
{
    QImage twoFrames(36, 18, QImage::Format_RGB32);
    twoFrames.fill(Qt::blue);
    QImage single(20, 16, QImage::Format_RGB32);
    single.fill(Qt::red);
    TMsgForm form;
    form.setMessageList1({QStringLiteral("text")});
    form.setMsgBtn(TMsgBtn::Ok_Cancel_Close);
    form.setDefaultSet(false);
    form.setdMyCaption1(QStringLiteral("Go"));
    form.setdMyCaption2(QString());
    form.setdMyCaption3(QStringLiteral("Stop"));
    form.setdMyGlyph1(&twoFrames);
    form.setdMyGlyph3(&single);
    form.setdMyWidth1(0);
    form.setdMyWidth2(50);
    form.setdMyWidth3(90);
    showAndExamine(
        form,
        [&](TShowMsgForm &window) {
            EXPECT_EQ(window.button(0)->text(), QStringLiteral("Go"));
            EXPECT_EQ(window.button(1)->text(), QString());
            EXPECT_EQ(window.button(2)->text(), QStringLiteral("Stop"));
            EXPECT_EQ(window.button(0)->width(), 0);
            EXPECT_EQ(window.button(1)->width(), 50);
            EXPECT_EQ(window.button(2)->width(), 90);
            // The two-frame glyph and the single-frame glyph both yield an icon; the middle button
            // has no glyph and so no icon.
            EXPECT_FALSE(window.button(0)->icon().isNull());
            EXPECT_TRUE(window.button(1)->icon().isNull()) << "no glyph, no image";
            EXPECT_FALSE(window.button(2)->icon().isNull());
            // Custom buttons carry no stock role.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(window.button(i)->role(), StockRole::None);
            // Arranged by the custom widths: 0 + 50 + 90 = 140.
            const ButtonArrangement expected =
                arrangeButtons(3, window.frameGeometry().size().width(), 0, 50, 90);
            EXPECT_EQ(window.button(0)->x(), expected.lefts[0]);
            EXPECT_EQ(window.button(1)->x(), expected.lefts[1]);
            EXPECT_EQ(window.button(2)->x(), expected.lefts[2]);
        },
        ModalCloser::pressKey(Qt::Key_F2));
    // The getter returns the very address passed to the setter.
    EXPECT_EQ(form.dMyGlyph1(), &twoFrames) << "the component keeps a reference, not a copy";
}

// Custom captions and widths reach buttons the stock set hides, and the one visible button is
// centred by its custom width of 60, not the stock 76.
TEST(CustomButtons, ApplyToHiddenButtonsToo)
{
    TMsgForm form;
    form.setMsgBtn(TMsgBtn::Ok);
    form.setDefaultSet(false);
    form.setdMyCaption2(QStringLiteral("hidden two"));
    form.setdMyWidth1(60);
    form.setdMyWidth2(33);
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            EXPECT_TRUE(window.button(1)->isHidden());
            EXPECT_EQ(window.button(1)->text(), QStringLiteral("hidden two"));
            EXPECT_EQ(window.button(1)->width(), 33);
            EXPECT_EQ(window.button(0)->x(), (window.frameGeometry().size().width() - 60) / 2);
        },
        ModalCloser::pressKey(Qt::Key_F2));
}

// One short line leaves the text-based width below the three stock buttons' 76 + 75 + 76 = 227, so
// the window widens to 227 + 40 = 267.
TEST(ButtonArrangement, ThreeButtonsWidenANarrowWindow)
{
    TMsgForm form;
    form.setMessageList1({QStringLiteral("x")});
    form.setMsgBtn(TMsgBtn::Ok_Cancel_Close);
    const int narrow = textWidth(form.Font(), form.MessageList1()) + 20 + 20;
    ASSERT_LT(narrow, 76 + 75 + 76);
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            EXPECT_EQ(window.frameGeometry().size().width(), 267);
            // Buttons run right to left by index: button 0 is rightmost at 173, button 2 leftmost
            // at 17.
            EXPECT_EQ(window.button(0)->x(), 173);
            EXPECT_EQ(window.button(1)->x(), 96);
            EXPECT_EQ(window.button(2)->x(), 17);
            EXPECT_EQ(child(window, "Panel1")->width(), window.width()) << "the client's width";
        },
        ModalCloser::pressKey(Qt::Key_F2));
    // Width() keeps the narrow text-based value, not the widened 267 of the shown window.
    EXPECT_EQ(form.Width(), narrow) << "Width keeps the width computed from the text";
}

TEST(ButtonArrangement, OneButtonIsCentred)
{
    TMsgForm form;
    form.setMessageList1(sampleHelpLines());
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            // A single OK button is centred: (window width - 76) / 2, rounded down by integer
            // division.
            EXPECT_EQ(window.button(0)->x(), (window.frameGeometry().size().width() - 76) / 2);
        },
        ModalCloser::pressKey(Qt::Key_F2));
}

TEST(Window, IsAFixedStayOnTopDialogWithACloseButtonOnly)
{
    TMsgForm form;
    form.setTitle(QStringLiteral("Title text"));
    form.setMessageList1({QStringLiteral("text")});
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            const Qt::WindowFlags flags = window.windowFlags();
            EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
            EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
            EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
            EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
            // Equal minimum and maximum sizes make the window fixed in size.
            EXPECT_EQ(window.minimumSize(), window.maximumSize());
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Title text"));
            EXPECT_EQ(window.objectName(), QStringLiteral("ShowMsgForm"));
            EXPECT_TRUE(window.isModal());
            EXPECT_EQ(window.font(), toolkit::uiFont());
            // Focus starts on the first button.
            EXPECT_EQ(window.focusWidget(), window.button(0));
        },
        ModalCloser::pressKey(Qt::Key_F2));
}

TEST(Window, ReadsLeftToRightInARightToLeftApplication)
{
    // The direction is set application-wide; it is set back at the end so later tests in the
    // process start left to right, and EXPECT failures do not stop the test before that line.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    TMsgForm form;
    form.setMessageList1({QStringLiteral("text")});
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            // The window and its label stay left to right, and the centred button keeps the same
            // position as in a left-to-right application.
            EXPECT_EQ(window.layoutDirection(), Qt::LeftToRight);
            EXPECT_EQ(window.messageLabel()->layoutDirection(), Qt::LeftToRight);
            EXPECT_EQ(window.button(0)->x(), (window.frameGeometry().size().width() - 76) / 2);
        },
        ModalCloser::pressKey(Qt::Key_F2));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// With no title set the window caption is an empty string.
TEST(Window, EmptyTitleGivesEmptyCaption)
{
    TMsgForm form;
    showAndExamine(
        form, [](TShowMsgForm &window) { EXPECT_EQ(window.windowTitle(), QString()); },
        ModalCloser::pressKey(Qt::Key_F2));
}

// The help message is the longest the program shows. The window's height keeps its
// formula, which was made for 13-pixel lines; the real font's lines are taller, and the
// text must still clear the button strip and the picture.
TEST(Window, HelpMessageIsNotClipped)
{
    TMsgForm form;
    form.setAlignment(TAlignment::taRightJustify);
    form.setMsgPicType(TMsgPicType::Information);
    form.setScreen640(false);
    form.setMessageList1(sampleHelpLines());
    showAndExamine(
        form,
        [](TShowMsgForm &window) {
            MessageLabel *label = window.messageLabel();
            EXPECT_EQ(window.frameGeometry().size().height(), 6 * 11 + 108);
            EXPECT_EQ(label->alignment(), TAlignment::taRightJustify);
            const QRect text = label->geometry();
            // The label's height comes from the real font's line spacing, 6 lines, not from the 11
            // pixels per line the window height formula uses.
            EXPECT_EQ(text.height(), 6 * QFontMetrics(label->font()).lineSpacing());
            // The text must end above the button panel and left of the picture strip, so no line
            // is hidden under either.
            EXPECT_LE(text.bottom(), child(window, "Panel1")->geometry().top());
            EXPECT_LE(text.right(), child(window, "PanelImage")->geometry().left());
        },
        ModalCloser::pressKey(Qt::Key_F2));
}

// Twenty lines are more than the 11-per-line formula leaves room for with the real font, so the
// window must grow to fit the label.
TEST(Window, ALongMessageGrowsTheWindowSoNoLineIsHidden)
{
    TMsgForm form;
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1").arg(i + 1);
    form.setMessageList1(lines);
    const int lineSpacing = QFontMetrics(form.Font()).lineSpacing();
    int shownHeight = 0;
    showAndExamine(
        form,
        [&](TShowMsgForm &window) {
            shownHeight = window.frameGeometry().height();
            EXPECT_EQ(window.messageLabel()->height(), 20 * lineSpacing);
            EXPECT_LE(window.messageLabel()->geometry().bottom(),
                      child(window, "Panel1")->geometry().top());
        },
        ModalCloser::pressKey(Qt::Key_F2));
    // The window must be at least as tall as the formula, 20 * 11 + 108 = 328, and as the label's
    // top of 13 plus its 20 lines plus 40.
    EXPECT_GE(shownHeight, std::max(20 * 11 + 108, 13 + 20 * lineSpacing + 40));
    // Unlike Width(), Height() reports the height of the shown, grown window.
    EXPECT_EQ(form.Height(), shownHeight);
}

// A second component shown from inside the first show's examiner must build a separate window and
// leave the outer one's text intact.
TEST(Window, AShowInsideAShowBuildsItsOwnWindow)
{
    TMsgForm outer;
    outer.setMessageList1({QStringLiteral("outer")});
    outer.setMsgBtn(TMsgBtn::Yes_No);
    TMsgForm inner;
    inner.setMessageList1({QStringLiteral("inner")});
    inner.setMsgBtn(TMsgBtn::Ok_Cancel);
    TModalResult innerResult = mrNone;
    const TModalResult outerResult = showAndExamine(
        outer,
        [&](TShowMsgForm &outerWindow) {
            innerResult = showAndExamine(
                inner,
                [&](TShowMsgForm &innerWindow) {
                    EXPECT_NE(&innerWindow, &outerWindow);
                    EXPECT_EQ(innerWindow.messageLabel()->caption(), QStringLiteral("inner\r"));
                },
                ModalCloser::pressKey(Qt::Key_Escape));
            EXPECT_EQ(outerWindow.messageLabel()->caption(), QStringLiteral("outer\r"));
        },
        ModalCloser::pressKey(Qt::Key_Escape));
    // Escape ends an Ok_Cancel show with mrCancel and a Yes_No show with mrNo.
    EXPECT_EQ(innerResult, mrCancel);
    EXPECT_EQ(outerResult, mrNo);
}

} // namespace
