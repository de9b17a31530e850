/*
 * Drives the TfrmHint popup through HintPopupFixture's helpers and checks its layout, its show
 * path, its automatic close, its focus hand-back and the saving of a declined hint. A show fills
 * in the texts, sizes and places the popup while it is still hidden, and starts Timer2. The popup
 * appears when that timer fires, and Timer1 then counts one tick a second towards the automatic
 * close. Tests call Timer1Timer directly, so each call is one tick and no real seconds pass.
 * Declines go through the settings functions into Hint.INI; when a write fails, the message box
 * that appears is answered and recorded by ModalCloser.
 */
#include "components/hint/flatbutton.h"
#include "hintfixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/modalcloser.h"
#include "toolkit/uifont.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace {

using HintPopup = HintPopupFixture;

// The size the popup must take, measured here with the program's font, independently of
// the popup's own arithmetic.
QSize expectedOuterSize(const QStringList &bodyLines, const QString &title)
{
    // Measures with the same font the program uses, so the expected size follows the platform's
    // font and not fixed pixel counts.
    const QFontMetrics body(toolkit::uiFont());
    QFont boldFont = toolkit::uiFont();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    int w1 = 0;
    for (const QString &line : bodyLines)
        w1 = std::max(w1, body.size(Qt::TextSingleLine, line).width());
    const int w2 = bold.size(Qt::TextSingleLine, title).width();
    // Trace: a widest body line of 200 and a title of 100 gives 200 > 160, so the width is 220; a
    // body of 150 with the same title gives 100 + 80 = 180.
    const int width = w1 > w2 + 60 ? w1 + 20 : w2 + 80;
    // Trace for height: three body lines with a spacing of 15 and a bold spacing of 16 give 45 +
    // 16 + 60 = 121.
    return {width, int(bodyLines.size()) * body.lineSpacing() + bold.lineSpacing() + 60};
}

// The gap between a child's right edge and its parent's right edge; checking gaps keeps the layout
// checks independent of the width that the text gives.
int rightGap(const QWidget *child)
{
    return child->parentWidget()->width() - (child->x() + child->width());
}

TEST_F(HintPopup, IsBorderlessAndOnTopAndHiddenUntilShown)
{
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(popup.isHidden());
    // Before any show the popup keeps its designed size, with Panel1 set in by 2 pixels on each
    // side.
    EXPECT_EQ(popup.size(), QSize(337, 114));
    EXPECT_EQ(popup.Panel1->geometry(), QRect(2, 2, 333, 110));
    EXPECT_EQ(popup.CheckBox1->text(), QString::fromUtf8("ديگر ديده نشود"));
    EXPECT_EQ(popup.SpeedButton1->text(), QStringLiteral("X"));
    // Timer1 ticks once a second for the count; Timer2's short interval only delays the appearance
    // after a show.
    EXPECT_EQ(popup.Timer1->interval(), 1000);
    EXPECT_EQ(popup.Timer2->interval(), 100);
    EXPECT_FALSE(popup.Timer1->isActive());
    EXPECT_FALSE(popup.Timer2->isActive());
}

TEST_F(HintPopup, ShowFillsSizesAndPlacesThenAppearsOnTheShowTick)
{
    Show s;
    s.title = QString::fromUtf8("توجه :");
    // The body's line breaks are \r\n, and the trailing one adds no line, so three lines are
    // expected below.
    s.body = QString::fromUtf8("اين برنامه مي بايست در كنار فايل اجرايي باشد\r\nيك\r\nدو\r\n");
    call(s);

    // Pending: filled, sized and placed, still hidden.
    EXPECT_TRUE(popup.isHidden());
    EXPECT_TRUE(popup.Timer2->isActive());
    EXPECT_EQ(popup.Label1->text(), s.body);
    EXPECT_EQ(popup.Label2->text(), s.title);
    const QSize outer =
        expectedOuterSize({QString::fromUtf8("اين برنامه مي بايست در كنار فايل اجرايي باشد"),
                           QString::fromUtf8("يك"), QString::fromUtf8("دو")},
                          s.title);
    EXPECT_EQ(popup.size(), outer);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::right and bottom are inclusive, hence the +1. Trace: on a screen 1920 wide an outer
    // width of 300 gives x = 1919 + 1 - 300 - 1 = 1619, one pixel from the right edge, and the
    // popup sits 32 pixels above the bottom.
    EXPECT_EQ(popup.pos(), QPoint(screen.right() + 1 - outer.width() - 1,
                                  screen.bottom() + 1 - outer.height() - 32));
    EXPECT_EQ(popup.Panel1->geometry(), QRect(QPoint(2, 2), outer - QSize(4, 4)));
    EXPECT_EQ(rightGap(popup.Label1), 8);
    EXPECT_EQ(rightGap(popup.Label2), 29);
    EXPECT_EQ(rightGap(popup.Shape1), 6);
    EXPECT_EQ(rightGap(popup.SpeedButton1), 7);
    EXPECT_EQ(rightGap(popup.CheckBox1), 12);
    // geometry().bottom() is inclusive, so the -1 makes this the count of free rows below the box:
    // 2.
    EXPECT_EQ(popup.Panel1->height() - popup.CheckBox1->geometry().bottom() - 1, 2);
    EXPECT_EQ(popup.Label1->y(), 40);
    EXPECT_EQ(popup.Label2->y(), 7);
    EXPECT_FALSE(popup.CheckBox1->isHidden());
    EXPECT_FALSE(popup.CheckBox1->isChecked());
    // The section comes from the host window's object name and the key from the show's settings.
    EXPECT_EQ(popup.state().HintSection, QStringLiteral("Form1"));
    EXPECT_EQ(popup.state().HintKey, QStringLiteral("Velmorak"));
    EXPECT_EQ(popup.state().HostForm, &host);

    // qWaitFor processes events, so Timer2 can fire and show the popup.
    ASSERT_TRUE(QTest::qWaitFor([this] { return popup.isVisible(); }));
    EXPECT_FALSE(popup.Timer2->isActive()); // once per show
    EXPECT_FALSE(popup.Timer1->isActive()); // no automatic close
    // With focus not asked back, the shown popup becomes the active window.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &popup; }));
}

TEST_F(HintPopup, PictureKindShowsAtMostOneOfTheFourPictures)
{
    // Kinds 1 to 4 each show one picture; 0 and every value above 4, up to 255 since the kind is a
    // quint8, show none.
    const std::pair<int, QLabel *> cases[] = {
        {0, nullptr},           {1, popup.ImageWarning}, {2, popup.ImageError},
        {3, popup.ImageInform}, {4, popup.ImageConfirm}, {5, nullptr},
        {6, nullptr},           {200, nullptr},          {255, nullptr}};
    const QList<QLabel *> pictures = {popup.ImageWarning, popup.ImageConfirm, popup.ImageError,
                                      popup.ImageInform};
    // The same popup is reused for every kind, so each show must also hide the picture left from
    // the previous one.
    for (const auto &[kind, shown] : cases) {
        Show s;
        s.pictureKind = quint8(kind);
        call(s);
        for (QLabel *picture : pictures)
            EXPECT_EQ(!picture->isHidden(), picture == shown)
                << "kind " << kind << ", " << picture->objectName().toStdString();
    }
    // The picture labels are placed with the same sizes that popupPicture gives each kind.
    EXPECT_EQ(popup.ImageWarning->geometry(), QRect(4, 1, 35, 38));
    EXPECT_EQ(popup.ImageConfirm->geometry(), QRect(2, 2, 42, 43));
    EXPECT_EQ(popup.ImageError->geometry(), QRect(3, 2, 37, 37));
    EXPECT_EQ(popup.ImageInform->geometry(), QRect(6, 3, 37, 33));
}

// With allowDontShow false the box is hidden and Hint.INI is neither read nor written; the second
// half shows that a stored 0 does not stop the show.
TEST_F(HintPopup, WithoutDontShowTheFileIsNeitherReadNorWrittenAndTheBoxHidden)
{
    makeOptionsFolder();
    Show s;
    s.allowDontShow = false;
    ASSERT_TRUE(callAndWaitShown(s));
    EXPECT_TRUE(popup.CheckBox1->isHidden());
    popup.SpeedButton1Click();
    EXPECT_TRUE(popup.isHidden());
    EXPECT_EQ(iniBytes(), QByteArray("<missing>"));

    // A stored 0 under the key has no effect.
    writeIni("[Form1]\r\nVelmorak=0\r\n");
    // This show succeeding is the proof that the stored decline was ignored.
    ASSERT_TRUE(callAndWaitShown(s));
    popup.SpeedButton1Click();
    EXPECT_TRUE(popup.isHidden());
    EXPECT_EQ(iniBytes(), QByteArray("[Form1]\r\nVelmorak=0\r\n"));
}

// A show with replaceVisible false while the popup is on screen must change nothing: texts,
// geometry, picture, timers and state all stay as they were.
TEST_F(HintPopup, NoReplaceWhileOnScreenChangesNothing)
{
    Show first;
    first.closeAfter = 5;
    ASSERT_TRUE(callAndWaitShown(first));
    // One tick and a pointer on a label make a state that a reset would visibly undo: ElapsedTicks
    // 1 and CloseAllowed false.
    popup.Timer1Timer();
    pointerEnters(popup.Label1);
    const hint::HintState before = popup.state();
    const QRect geometry = popup.geometry();

    Show second;
    second.title = QStringLiteral("Another");
    second.body = QStringLiteral("another body, wider than the first one by far");
    second.key = QStringLiteral("OtherKey");
    second.closeAfter = 0;
    second.replaceVisible = false;
    second.focusActive = true;
    second.pictureKind = 2;
    call(second);

    EXPECT_FALSE(popup.Timer2->isActive());
    EXPECT_EQ(popup.Label1->text(), first.body);
    EXPECT_EQ(popup.Label2->text(), first.title);
    EXPECT_EQ(popup.geometry(), geometry);
    EXPECT_FALSE(popup.ImageWarning->isHidden());
    EXPECT_TRUE(popup.ImageError->isHidden());
    const hint::HintState &after = popup.state();
    EXPECT_EQ(after.CloseAfter, before.CloseAfter);
    EXPECT_EQ(after.ElapsedTicks, 1);
    EXPECT_EQ(after.CloseAllowed, false);
    EXPECT_EQ(after.HintKey, before.HintKey);
    // The second show's focusActive true is not taken either.
    EXPECT_EQ(after.FocusActive, false);
}

// replaceVisible only guards a popup already on screen; a pending, still hidden one is refilled by
// the next show.
TEST_F(HintPopup, NoReplaceWhilePendingAndHiddenStillProceeds)
{
    call(Show{});
    Show second;
    second.body = QStringLiteral("second");
    second.replaceVisible = false;
    call(second);
    EXPECT_EQ(popup.Label1->text(), QStringLiteral("second"));
}

// The lower-case key matches the stored Declined, so this show stops at the check, and the popup
// on screen keeps its text, key, timers and visibility.
TEST_F(HintPopup, DeclinedHintLeavesAPopupOnScreenWithItsOldHint)
{
    writeIni("[Form1]\r\nDeclined=0\r\n");
    ASSERT_TRUE(callAndWaitShown(Show{}));
    Show declined;
    declined.key = QStringLiteral("declined"); // letter case aside
    declined.body = QStringLiteral("never shown");
    declined.closeAfter = 3;
    call(declined);
    EXPECT_EQ(popup.Label1->text(), Show{}.body);
    EXPECT_EQ(popup.state().HintKey, QStringLiteral("Velmorak"));
    EXPECT_FALSE(popup.Timer1->isActive());
    EXPECT_FALSE(popup.Timer2->isActive());
    EXPECT_TRUE(popup.isVisible());
}

// Ticks are driven by calling the tick handler: the n-th call is the n-th second.
struct AutoCloseCase {
    const char *name;
    qint32 closeAfter;
    bool timerStarted;
    int restingTicks; // ticks from the first on which the pointer rests on a label
    int closingTick;
};

void PrintTo(const AutoCloseCase &c, std::ostream *out)
{
    *out << c.name;
}

class HintAutoClose : public HintPopupFixture,
                      public ::testing::WithParamInterface<AutoCloseCase> {};

TEST_P(HintAutoClose, ClosesOnTheTickAfterTheCount)
{
    const AutoCloseCase c = GetParam();
    Show s;
    s.closeAfter = c.closeAfter;
    ASSERT_TRUE(callAndWaitShown(s));
    EXPECT_EQ(popup.Timer1->isActive(), c.timerStarted);
    if (!c.timerStarted)
        return;
    // An odd restingTicks picks the body label and an even one the title, matching the case names
    // 5 and 4.
    HintLabel *label = c.restingTicks % 2 ? popup.Label1 : popup.Label2; // either label
    if (c.restingTicks > 0)
        pointerEnters(label);
    // Every tick before closingTick must leave the popup up. The pointer leaves at the end of tick
    // restingTicks. Trace: count 2 with 5 resting ticks blocks ticks 3 to 5, so tick 6 closes.
    for (int tick = 1; tick < c.closingTick; ++tick) {
        popup.Timer1Timer();
        ASSERT_TRUE(popup.isVisible()) << "closed on tick " << tick;
        if (tick == c.restingTicks)
            pointerLeaves(label);
    }
    // QPointer turns null if the popup is deleted, which tells hiding apart from destroying.
    QPointer<TfrmHint> alive(&popup);
    popup.Timer1Timer();
    EXPECT_TRUE(popup.isHidden());
    EXPECT_FALSE(popup.Timer1->isActive());
    EXPECT_TRUE(alive); // hidden, not destroyed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintAutoClose,
    ::testing::Values(AutoCloseCase{"count 0: no automatic close", 0, false, 0, 0},
                      AutoCloseCase{"count 2: the third tick", 2, true, 0, 3},
                      AutoCloseCase{"negative count: the first tick", -1, true, 0, 1},
                      AutoCloseCase{"pointer on the body past the count", 2, true, 5, 6},
                      AutoCloseCase{"pointer on the title past the count", 1, true, 4, 5}));

// The second show resets ElapsedTicks, and its count of 0 leaves the running Timer1 alone. The
// next tick therefore closes at once, as a count of 0 does on its first tick.
TEST_F(HintPopup, SecondShowRestartsTheCountAgainstItsOwnCount)
{
    Show first;
    first.closeAfter = 3;
    ASSERT_TRUE(callAndWaitShown(first));
    popup.Timer1Timer();
    popup.Timer1Timer();
    EXPECT_EQ(popup.state().ElapsedTicks, 2);

    Show second;
    second.closeAfter = 0;
    call(second);
    EXPECT_EQ(popup.state().ElapsedTicks, 0);
    EXPECT_TRUE(popup.Timer1->isActive()); // a zero count leaves the running count alone
    // Waits for the show to finish, so the tick acts on a popup that is on screen.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !popup.Timer2->isActive(); }));
    popup.Timer1Timer();
    EXPECT_TRUE(popup.isHidden());
}

// A new show allows the close again even though no leave event came from the label.
TEST_F(HintPopup, SecondShowWithPointerOnALabelIsAllowedToCloseAgain)
{
    Show first;
    first.closeAfter = 1;
    ASSERT_TRUE(callAndWaitShown(first));
    pointerEnters(popup.Label1);
    EXPECT_FALSE(popup.state().CloseAllowed);
    call(first);
    EXPECT_TRUE(popup.state().CloseAllowed);
}

struct FocusCase {
    const char *name;
    const char *control; // object name in the host; "" for no active control
    bool focusActive;
    bool selectsAll;
};

void PrintTo(const FocusCase &c, std::ostream *out)
{
    *out << c.name;
}

class HintFocus : public HintPopupFixture, public ::testing::WithParamInterface<FocusCase> {};

// After a show with focusActive, the host's active control gets the focus back, and a line edit
// also gets all of its text selected. Without a control, or when not asked, the popup stays the
// active window.
TEST_P(HintFocus, GivesTheFocusBackWhenAsked)
{
    const FocusCase c = GetParam();
    edit->setObjectName(QStringLiteral("edit"));
    derivedEdit->setObjectName(QStringLiteral("derived"));
    memo->setObjectName(QStringLiteral("memo"));
    // These are made after the host window was shown, so they need their own show calls.
    auto *richMemo = new QTextEdit(QStringLiteral("rich"), &host);
    richMemo->setObjectName(QStringLiteral("richMemo"));
    auto *button = new QPushButton(QStringLiteral("button"), &host);
    button->setObjectName(QStringLiteral("button"));
    richMemo->setGeometry(220, 10, 70, 60);
    button->setGeometry(220, 80, 70, 22);
    richMemo->show(); // made after the host was shown
    button->show();
    // Named Form1 so the show reads and writes the same settings section as the host.
    QWidget emptyHost; // a window whose controls never had the focus
    emptyHost.setObjectName(QStringLiteral("Form1"));
    QWidget *control = host.findChild<QWidget *>(QLatin1String(c.control));
    if (control) {
        control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([control] { return control->hasFocus(); }));
    } else {
        emptyHost.show();
        emptyHost.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&emptyHost));
    }
    // Clears any selection left from taking the focus, so a selection seen later comes from the
    // popup's hand-back.
    edit->deselect();
    derivedEdit->deselect();

    Show s;
    s.focusActive = c.focusActive;
    s.hostForm = control ? &host : &emptyHost;
    ASSERT_TRUE(callAndWaitShown(s));

    if (c.focusActive && control) {
        ASSERT_TRUE(QTest::qWaitFor([control] { return QApplication::focusWidget() == control; }));
    } else {
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &popup; }));
    }
    EXPECT_TRUE(popup.isVisible());
    if (auto *line = qobject_cast<QLineEdit *>(control)) {
        EXPECT_EQ(line->selectedText(), c.selectsAll ? line->text() : QString());
    }
    // Neither memo kind is given a selection in any case.
    EXPECT_FALSE(memo->textCursor().hasSelection());
    EXPECT_FALSE(richMemo->textCursor().hasSelection());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintFocus,
    ::testing::Values(FocusCase{"line edit: focus and all selected", "edit", true, true},
                      FocusCase{"derived edit: focus and all selected", "derived", true, true},
                      FocusCase{"memo: the focus only", "memo", true, false},
                      FocusCase{"rich memo: the focus only", "richMemo", true, false},
                      FocusCase{"button: the focus only", "button", true, false},
                      FocusCase{"no active control: only the popup", "", true, false},
                      FocusCase{"not asked: the popup keeps the focus", "edit", false, false}));

// Ticking the box and closing writes the decline, and the next show for the same window does
// nothing. A window with another name still shows the hint, with the box unticked again.
TEST_F(HintPopup, TickedBoxWritesTheChoiceAndTheNextShowDoesNothing)
{
    makeOptionsFolder();
    ASSERT_TRUE(callAndWaitShown(Show{}));
    QTest::mouseClick(popup.CheckBox1, Qt::LeftButton);
    ASSERT_TRUE(popup.CheckBox1->isChecked());
    QTest::mouseClick(popup.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(popup.isHidden());
    EXPECT_EQ(iniBytes(), QByteArray("[Form1]\r\nVelmorak=0\r\n"));

    call(Show{});
    EXPECT_FALSE(popup.Timer2->isActive());
    EXPECT_TRUE(popup.isHidden());

    // The same key under another window's name is a separate choice.
    QWidget other;
    other.setObjectName(QStringLiteral("Form2"));
    Show s;
    s.hostForm = &other;
    call(s);
    EXPECT_TRUE(popup.Timer2->isActive());
    EXPECT_FALSE(popup.CheckBox1->isChecked()); // unticked at every show
}

// A count of -1 closes on the first tick; unticked it writes nothing, and ticked it writes like a
// click on the close button.
TEST_F(HintPopup, AutomaticCloseWithTheBoxTickedWritesTooAndUntickedWritesNothing)
{
    makeOptionsFolder();
    Show s;
    s.closeAfter = -1;
    ASSERT_TRUE(callAndWaitShown(s));
    popup.Timer1Timer();
    EXPECT_TRUE(popup.isHidden());
    EXPECT_EQ(iniBytes(), QByteArray("<missing>"));

    ASSERT_TRUE(callAndWaitShown(s));
    popup.CheckBox1->setChecked(true);
    popup.Timer1Timer();
    EXPECT_TRUE(popup.isHidden());
    EXPECT_EQ(iniBytes(), QByteArray("[Form1]\r\nVelmorak=0\r\n"));
}

// No Options folder is made, so the write fails. ModalCloser answers each message box with Return
// and records its text and class. The popup stays up and Timer1 stops. Closing again while ticked
// fails the same way, and unticked it closes without writing.
TEST_F(HintPopup, UnwritableChoiceIsReportedAndThePopupStays)
{
    Show s;
    s.closeAfter = 5;
    ASSERT_TRUE(callAndWaitShown(s));
    EXPECT_TRUE(popup.Timer1->isActive());
    QTest::mouseClick(popup.CheckBox1, Qt::LeftButton);

    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    QTest::mouseClick(popup.SpeedButton1, Qt::LeftButton);
    const QString expected =
        QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(iniPath());
    ASSERT_EQ(closer.seenTexts(), QStringList{expected});
    EXPECT_EQ(closer.seenClasses(), QStringList{QStringLiteral("QMessageBox")});
    EXPECT_TRUE(popup.isVisible());
    EXPECT_FALSE(popup.Timer1->isActive()); // it no longer closes by itself

    // Closing again with the box ticked fails the same way; unticked, it closes.
    popup.close();
    EXPECT_EQ(closer.seenTexts(), (QStringList{expected, expected}));
    EXPECT_TRUE(popup.isVisible());
    QTest::mouseClick(popup.CheckBox1, Qt::LeftButton);
    QTest::mouseClick(popup.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(popup.isHidden());
    EXPECT_EQ(closer.seenTexts().size(), 2);
    EXPECT_TRUE(closer.unexpected().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("Options"))));
}

} // namespace

namespace {
// On a full disk the settings file keeps every byte it had, and the user is told.
TEST_F(HintPopup, DecliningOnAFullDiskKeepsTheFileAndIsReported)
{
    // Fills the file past 3400 bytes with other choices, so a lost or partial write would show in
    // the byte comparison.
    QByteArray before = "; the user's other choices\r\n[Form2]\r\n";
    for (int i = 0; before.size() < 3400; ++i)
        before += "Hint" + QByteArray::number(i) + "=0\r\n";
    writeIni(before);
    ASSERT_TRUE(callAndWaitShown(Show{}));
    QTest::mouseClick(popup.CheckBox1, Qt::LeftButton);

    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    {
        // While this object lives, no file may grow past its current size, so adding the declined
        // key must fail. Leaving the scope lifts the limit before the file is read back.
        const FileSizeLimit full(before.size()); // no room for one more line
        ASSERT_TRUE(full.ok());
        QTest::mouseClick(popup.SpeedButton1, Qt::LeftButton);
    }
    EXPECT_EQ(closer.seenTexts(), QStringList{QStringLiteral("Unable to write to ") +
                                              QDir::toNativeSeparators(iniPath())});
    EXPECT_TRUE(popup.isVisible());
    // The file keeps every byte it had.
    EXPECT_EQ(iniBytes(), before);
    // Only Hint.INI is left in Options, so no other file remains there after the failed write.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Options"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Hint.INI")});
}
} // namespace
