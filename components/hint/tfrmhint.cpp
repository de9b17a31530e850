/*
 * Builds the hint popup's controls, lays them out and runs its show-and-close sequence.
 * ShowHintPopup applies the rules and the declined-hints file, fills the labels, sizes and places
 * the window, records the show in m_state and starts both timers. Timer2 then makes the window
 * visible and may hand the focus back to the host's control. Timer1 counts ticks until the close
 * rule fires. Closing stops the count and, with the check box ticked, writes the hint as declined;
 * a failed write keeps the popup open. Hovering either label clears CloseAllowed, which holds off
 * the automatic close.
 */
#include "components/hint/tfrmhint.h"
#include "toolkit/guard.h"

#include "components/hint/flatbutton.h"
#include "components/hint/hintgeometry.h"
#include "components/hint/hintlabel.h"
#include "components/hint/hintpictures.h"
#include "components/hint/hintsettings.h"
#include "components/hint/hinttexts.h"
#include "toolkit/uifont.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

const QColor kFrameColour(0, 0, 0);
const QColor kPanelColour(255, 255, 217);      // pale yellow
const QColor kCloseSquareColour(255, 128, 64); // orange

void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel *newPicture(QWidget *parent, const char *name, TMsgPicType kind, QPoint at)
{
    const QImage picture = hint::popupPicture(kind);
    auto *image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setPixmap(QPixmap::fromImage(picture));
    image->setGeometry(QRect(at, picture.size()));
    image->hide();
    return image;
}

// Starting a timer that already runs must not restart its interval: a second show call
// within the interval neither delays the popup nor the next auto-close tick.
void startIfStopped(QTimer *timer)
{
    if (!timer->isActive())
        timer->start();
}

} // namespace

// The initial size is the design panel plus kFrameWidth on each side. The window's own fill is the
// frame colour, showing round Panel1.
TfrmHint::TfrmHint(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmHint"));
    // The main window alone ends the program; an open popup does not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setLayoutDirection(Qt::RightToLeft);
    setFont(toolkit::uiFont());
    setColour(this, QPalette::Window, kFrameColour);
    setAutoFillBackground(true);
    createControls();
    resize(hint::kDesignPanelSize + QSize(2 * hint::kFrameWidth, 2 * hint::kFrameWidth));
    // As in ShowHintPopup, the children are placed directly, since no resize event reaches a
    // hidden widget yet.
    layoutChildren();
}

TfrmHint::~TfrmHint() = default;

void TfrmHint::createControls()
{
    // Created in stacking order: later controls lie above earlier ones.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    // Without its own Window colour the panel would inherit the black frame colour from this
    // widget's palette.
    setColour(Panel1, QPalette::Window, kPanelColour);
    Panel1->setAutoFillBackground(true);

    Shape1 = new QFrame(Panel1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(1);
    // A plain box frame draws its line in WindowText, so this gives an orange square with a
    // one-pixel black edge behind the close button.
    setColour(Shape1, QPalette::Window, kCloseSquareColour);
    setColour(Shape1, QPalette::WindowText, kFrameColour);
    Shape1->setAutoFillBackground(true);

    SpeedButton1 = new FlatButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    QFont closeFont = toolkit::uiFont();
    closeFont.setPixelSize(13);
    closeFont.setBold(true);
    SpeedButton1->setFont(closeFont);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);

    Label2 = new HintLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont titleFont = toolkit::uiFont();
    titleFont.setBold(true);
    Label2->setFont(titleFont);

    Label1 = new HintLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));

    // Each point is the picture's top-left in Panel1, and the label takes the image's own size.
    // All four start hidden, and a show reveals at most one.
    ImageWarning = newPicture(Panel1, "ImageWarning", TMsgPicType::Warning, {4, 1});
    ImageConfirm = newPicture(Panel1, "ImageConfirm", TMsgPicType::Confirmation, {2, 2});
    ImageError = newPicture(Panel1, "ImageError", TMsgPicType::Error, {3, 2});
    ImageInform = newPicture(Panel1, "ImageInform", TMsgPicType::Information, {6, 3});

    CheckBox1 = new QCheckBox(hinttexts::dontShowAgain(), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Focus set in a hidden window is remembered and given when the window becomes active.
    CheckBox1->setFocus(); // first in tab order

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One tick a second, so CloseAfter counts seconds. Timer2's 100 ms is the delay before the
    // popup appears; it stops itself on its first timeout.
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);

    using toolkit::guard;
    connect(SpeedButton1, &FlatButton::clicked, this, guard(this, &TfrmHint::SpeedButton1Click));
    connect(Timer1, &QTimer::timeout, this, guard(this, &TfrmHint::Timer1Timer));
    connect(Timer2, &QTimer::timeout, this, guard(this, &TfrmHint::Timer2Timer));
    // Both labels share one pair of handlers, so the pointer on the title or the body holds off
    // the close.
    for (HintLabel *label : {Label1, Label2}) {
        connect(label, &HintLabel::mouseEntered, this, guard(this, &TfrmHint::Label1MouseEnter));
        connect(label, &HintLabel::mouseLeft, this, guard(this, &TfrmHint::Label1MouseLeave));
    }
}

void TfrmHint::layoutChildren()
{
    // The layout follows the window's current size and the labels' current sizes, so it must run
    // after the texts are set and the window resized.
    const QRect panel = hint::panelRect(size());
    Panel1->setGeometry(panel);
    const hint::PanelLayout layout =
        hint::panelLayout(panel.size(), Label1->size(), Label2->size());
    Shape1->setGeometry(layout.closeSquare);
    SpeedButton1->setGeometry(layout.closeButton);
    Label2->setGeometry(layout.title);
    Label1->setGeometry(layout.body);
    CheckBox1->setGeometry(layout.checkBox);
}

void TfrmHint::resizeEvent(QResizeEvent *event)
{
    toolkit::guarded([&] {
        layoutChildren();
        QWidget::resizeEvent(event);
    });
}

// Null for None and Custom. ShowHintPopup only passes kinds from pictureForKind, all four of which
// are covered here.
QLabel *TfrmHint::pictureFor(TMsgPicType kind) const
{
    switch (kind) {
    case TMsgPicType::Warning:
        return ImageWarning;
    case TMsgPicType::Error:
        return ImageError;
    case TMsgPicType::Information:
        return ImageInform;
    case TMsgPicType::Confirmation:
        return ImageConfirm;
    case TMsgPicType::None:
    case TMsgPicType::Custom:
        break;
    }
    return nullptr;
}

void TfrmHint::ShowHintPopup(const QString &TitleText, const QString &BodyText,
                             const QString &HintKey, QWidget *HostForm, qint32 CloseAfter,
                             bool AllowDontShow, bool ReplaceVisible, bool FocusActive,
                             quint8 PictureKind)
{
    // With the popup visible and ReplaceVisible false, nothing is checked or changed. With
    // ReplaceVisible true, a visible popup is refilled in place.
    if (hint::showCallIgnored(ReplaceVisible, isVisible()))
        return;
    const QString section = HostForm ? HostForm->objectName() : QString();
    // A declined hint changes nothing, not even a popup on screen with another hint.
    if (AllowDontShow && hint::hintDeclined(section, HintKey))
        return;

    m_state.CloseAfter = CloseAfter;
    // Hiding all four first leaves only the requested picture; a PictureKind outside 1 to 4 leaves
    // none.
    for (QLabel *picture : {ImageWarning, ImageConfirm, ImageError, ImageInform})
        picture->hide();
    Label1->setText(BodyText);
    Label2->setText(TitleText);
    const QSize outer = hint::outerSize(Label1->size(), Label2->size());
    // The reset restarts the countdown for a running Timer1 too. With CloseAfter 5, ticks find
    // ElapsedTicks at 0 to 4 and go on; the sixth tick finds 5 and closes.
    m_state.ElapsedTicks = 0;
    resize(outer);
    layoutChildren(); // a hidden window gets its resize event only when shown
    // Placement uses the primary screen's full geometry; with no primary screen the window keeps
    // its position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(hint::placement(screen->geometry(), outer));

    m_state.HintSection = section;
    m_state.CloseAllowed = true;
    m_state.HintKey = HintKey;
    // Unticked at every show, so nothing is declined unless ticked during this hint. When
    // AllowDontShow is false the box is hidden and stays unticked.
    CheckBox1->setChecked(false);
    CheckBox1->setVisible(AllowDontShow);
    // A zero count leaves a count from an earlier show running.
    if (hint::showStartsAutoClose(CloseAfter))
        startIfStopped(Timer1);
    if (const auto kind = hint::pictureForKind(PictureKind))
        pictureFor(*kind)->show();
    m_state.FocusActive = FocusActive;
    // HostForm is a QPointer, so a host destroyed before Timer2 fires reads as null and refocusing
    // is skipped.
    m_state.HostForm = HostForm;
    startIfStopped(Timer2);
}

void TfrmHint::Timer2Timer()
{
    // Stopping first turns the repeating timer into a single delayed show.
    Timer2->stop();
    show();
    raise();
    activateWindow();
    if (!m_state.FocusActive || !m_state.HostForm)
        return;
    // The control that has, or last had, the focus in the host window.
    QWidget *control = m_state.HostForm->focusWidget();
    if (!control)
        return;
    // The popup is activated first, then the host window and its control get the focus back; the
    // popup stays above through its stay-on-top flag.
    m_state.HostForm->activateWindow();
    control->setFocus(Qt::OtherFocusReason);
    // The cast is sound because selectsAllOnRefocus has just confirmed the control is a QLineEdit.
    if (hint::selectsAllOnRefocus(control))
        static_cast<QLineEdit *>(control)->selectAll();
}

void TfrmHint::Timer1Timer()
{
    // Ticks go on counting while CloseAllowed is false. Once the pointer leaves a label after the
    // count has passed CloseAfter, the next tick closes.
    if (hint::autoCloseTick(m_state))
        close();
}

void TfrmHint::SpeedButton1Click()
{
    // Goes through closeEvent, so a ticked check box is recorded here as well.
    close();
}

void TfrmHint::Label1MouseEnter()
{
    m_state.CloseAllowed = false;
}

void TfrmHint::Label1MouseLeave()
{
    m_state.CloseAllowed = true;
}

void TfrmHint::closeEvent(QCloseEvent *event)
{
    // When the choice cannot be written the user has been told and the popup stays.
    if (toolkit::guarded([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

void TfrmHint::FormClose()
{
    // Stopped before the write, so a popup kept open by a failed write gets no more automatic
    // closes.
    Timer1->stop();
    if (CheckBox1->isChecked())
        hint::declineHint(m_state.HintSection, m_state.HintKey);
}
