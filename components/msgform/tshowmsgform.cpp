/*
 * Builds and runs the modal message window for a TMsgForm: a top strip, a button strip at the
 * bottom and a picture strip at the right between them, with the message shown either as a label
 * or, when too long, as a wrapped read-only text box beside the picture. configure copies the
 * component's caption, text, picture and buttons into the controls, fits the outer size to the
 * text, writes the size back and places the window. Once the window is shown and the platform's
 * frame is known, showEvent and event fit the text again so that the outer size, frame included,
 * stays the one computed. An event filter on the window and its controls sends F2 and Esc to the
 * closing rules, and every way of closing passes through done.
 */
#include "components/msgform/tshowmsgform.h"

#include "components/msgform/messagelabel.h"
#include "components/msgform/msgbutton.h"
#include "components/msgform/msgpictures.h"
#include "components/msgform/msgwindowgeometry.h"
#include "components/msgform/msgwindowtexts.h"
#include "components/msgform/tmsgform.h"
#include "toolkit/guard.h"
#include "toolkit/uifont.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>

using namespace msgwindow;

namespace {

// Frameless panel that fills its own background from the palette, so each strip paints over the
// dialog behind it.
QFrame *newPanel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    return panel;
}

// Each built-in picture sits in a hidden label at its own position; configure only copies the
// pixmap from these labels into m_imagePicture, so they act as a store of pictures.
QLabel *newImage(QWidget *parent, const char *name, const QImage &picture, QPoint at)
{
    auto *image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(QPixmap::fromImage(picture));
    image->setGeometry(QRect(at, picture.size()));
    image->hide();
    return image;
}

MsgButton *newButton(QWidget *parent, const char *name, const QString &caption, QRect geometry,
                     const ButtonState &state)
{
    auto *button = new MsgButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setGeometry(geometry);
    button->setState(state);
    return button;
}

} // namespace

// With CustomizeWindowHint, only the listed hints appear: a title, system menu and close button,
// and no minimise or maximise button.
TShowMsgForm::TShowMsgForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ShowMsgForm"));
    setWindowTitle(QStringLiteral("ShowMsgForm"));
    setLayoutDirection(Qt::LeftToRight);
    setFont(toolkit::uiFont());
    setBackgroundRole(QPalette::Button);
    createControls();
    // A default outer size until configure sets the message's own size.
    setOuterSize({316, 151});

    // The window sees every key before the focused control.
    installEventFilter(this);
    // Only the children that exist at this point are filtered, so every control must be made in
    // createControls before this loop runs.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

TShowMsgForm::~TShowMsgForm() = default;

void TShowMsgForm::createControls()
{
    // Created in stacking order: later controls lie above earlier ones.
    m_panel2 = newPanel(this, "Panel2");

    m_msgLabel = new MessageLabel(this);
    m_msgLabel->setObjectName(QStringLiteral("MsgLabel"));
    m_msgLabel->setAlignment(TAlignment::taRightJustify);
    m_msgLabel->move(3, kLabelTop);
    // A placeholder caption: configure clears it and builds the real one.
    m_msgLabel->setCaption(QStringLiteral("4444"));

    m_msgText = new QPlainTextEdit(this);
    m_msgText->setObjectName(QStringLiteral("MsgText"));
    m_msgText->setReadOnly(true);
    m_msgText->setFrameShape(QFrame::NoFrame);
    m_msgText->setFocusPolicy(Qt::ClickFocus); // Enter and Tab stay with the buttons
    m_msgText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_msgText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_msgText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so that the lines wrap at the one width the window was fitted for
    // (msgwindow::wrappedTextWidth).
    m_msgText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The lines wrap at the box's width, so there is nothing to scroll sideways to; but Qt's
    // plain text layout counts 8 pixels for the cursor after every line, and a line within
    // that of the width (a long word wrapped anywhere fills each line) would let the box
    // scroll a few pixels sideways, cutting the first letter of every line.
    QScrollBar *sideways = m_msgText->horizontalScrollBar();
    // Whenever the layout widens the range, it is pulled back to 0..0; that second setRange finds
    // the range unchanged and does not emit rangeChanged again, so the handler does not loop.
    connect(sideways, &QScrollBar::rangeChanged, sideways,
            [sideways] { sideways->setRange(0, 0); });
    // Transparent and without a document margin, the text box shows the panel behind it and starts
    // its text exactly at the box's left edge.
    m_msgText->setBackgroundVisible(false);
    m_msgText->viewport()->setAutoFillBackground(false);
    m_msgText->document()->setDocumentMargin(0);
    // Hidden until showTextAs picks the text box over the label.
    m_msgText->hide();

    m_panelImage = newPanel(this, "PanelImage");
    // The picture strip's width is stored only as the panel's own width, which layoutStrips and
    // fitText read back.
    m_panelImage->resize(kPictureStripWidth, m_panelImage->height());
    m_imagePicture = new QLabel(m_panelImage);
    m_imagePicture->setObjectName(QStringLiteral("ImagePicture"));
    m_imagePicture->setAlignment(Qt::AlignCenter);
    m_imagePicture->setGeometry(6, 0, 53, 55);
    m_imageWarning =
        newImage(m_panelImage, "ImageWarning", builtInPicture(TMsgPicType::Warning), {6, 4});
    m_imageConfirm =
        newImage(m_panelImage, "ImageConfirm", builtInPicture(TMsgPicType::Confirmation), {19, 3});
    m_imageError =
        newImage(m_panelImage, "ImageError", builtInPicture(TMsgPicType::Error), {34, 3});
    m_imageInform =
        newImage(m_panelImage, "ImageInform", builtInPicture(TMsgPicType::Information), {49, 4});
    // The glyph is kept so that applyButtonSet can give it to any button whose set entry asks for
    // ButtonImage::NoBmp.
    m_noGlyph = noButtonImage();
    m_noBmp = new QToolButton(m_panelImage);
    m_noBmp->setObjectName(QStringLiteral("NoBmp"));
    m_noBmp->setAutoRaise(true);
    m_noBmp->setIcon(iconFromGlyph(m_noGlyph));
    m_noBmp->setGeometry(8, 64, 25, 25);
    m_noBmp->hide();

    m_panel1 = newPanel(this, "Panel1");
    m_labelTestWidth = new QLabel(QStringLiteral("LabelTestWidth"), m_panel1);
    m_labelTestWidth->setObjectName(QStringLiteral("LabelTestWidth"));
    m_labelTestWidth->setGeometry(0, 24, 74, 13);
    m_labelTestWidth->hide();

    // Index 0 is the rightmost button (x 179), 1 the middle and 2 the leftmost; buttons(), tab
    // order and the closing rules all use this indexing.
    const ButtonStates layout = layoutButtonStates();
    m_buttons[0] = newButton(m_panel1, "BitBtnOk", kDesignOkCaption, {179, 4, 76, 25}, layout[0]);
    m_buttons[1] = newButton(m_panel1, "BitBtnCancel", kCancelCaption, {96, 4, 75, 25}, layout[1]);
    m_buttons[2] = newButton(m_panel1, "BitBtnClose", kCloseCaption, {8, 4, 76, 25}, layout[2]);
    m_buttons[2]->setGlyph(closeButtonImage());
    for (MsgButton *button : m_buttons)
        connect(button, &QPushButton::clicked, this,
                toolkit::guard([this, button] { onButtonClicked(button); }));
    setTabOrder(m_buttons[0], m_buttons[1]);
    setTabOrder(m_buttons[1], m_buttons[2]);
    m_buttons[0]->setFocus();
}

MsgButton *TShowMsgForm::button(int index) const
{
    // No range check: index must be 0, 1 or 2.
    return m_buttons[index];
}

ButtonStates TShowMsgForm::buttonStates() const
{
    return {m_buttons[0]->state(), m_buttons[1]->state(), m_buttons[2]->state()};
}

QSize TShowMsgForm::outerSize() const
{
    return m_outerSize;
}

// m_appliedFrame records which frame the current client size was computed with, so applyKnownFrame
// can tell when the frame has changed. Example: an outer 316 x 151 with a frame 8 wide and 31 high
// gives a client of 308 x 120; a frame larger than the size clamps the client at 0.
void TShowMsgForm::setOuterSize(QSize size)
{
    m_outerSize = size;
    // The frame is known only once the platform has made the window; until then it counts
    // as none, and the show applies the size again.
    const QSize frame = frameGeometry().size() - geometry().size();
    m_appliedFrame = frame;
    setFixedSize((size - frame).expandedTo(QSize(0, 0)));
    layoutStrips();
}

void TShowMsgForm::applyKnownFrame()
{
    // A window manager adds its frame only after the window is mapped, and Qt learns its
    // extents then; the outer size must stay the message's, so the client shrinks.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Resize and move events come from setOuterSize itself; with the frame unchanged nothing is
    // refitted, which ends the loop.
    if (frame == m_appliedFrame)
        return;
    fitToFrame();
}

void TShowMsgForm::centreOnScreenIfAsked()
{
    if (!m_centreOnScreen)
        return;
    // Centred on the primary screen's full geometry, then pulled into the work area by onScreen;
    // with no screen the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(onScreen(area.topLeft() + centredIn(area.size(), outerSize())));
    }
}

bool TShowMsgForm::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::WindowActivate:
        // The frame is known only after the window is mapped, so a hidden window is not refitted.
        if (isVisible())
            toolkit::guarded([this] { applyKnownFrame(); });
        break;
    default:
        break;
    }
    return handled;
}

// The button strip never starts above the top strip's bottom edge, and the text area's height is
// clamped at 0, so a client smaller than both strips still lays out without negative sizes.
void TShowMsgForm::layoutStrips()
{
    // The top strip first, then the button strip, then the picture strip between them.
    const int w = width();
    const int h = height();
    m_panel2->setGeometry(0, 0, w, kTopStripHeight);
    m_panel1->setGeometry(0, std::max(kTopStripHeight, h - kButtonStripHeight), w,
                          kButtonStripHeight);
    const int stripWidth = m_panelImage->width();
    const int textAreaHeight = std::max(0, h - kTopStripHeight - kButtonStripHeight);
    m_panelImage->setGeometry(w - stripWidth, kTopStripHeight, stripWidth, textAreaHeight);
    // The text box is placed only while it is the visible form of the message; the label is
    // positioned elsewhere.
    if (m_textBounded)
        m_msgText->setGeometry(kLabelLeft, kLabelTop, textBoxWidth(w, stripWidth), textAreaHeight);
}

void TShowMsgForm::setPictureStripWidth(int width)
{
    m_panelImage->resize(width, m_panelImage->height());
    // The strips are laid out again at once, since the text box's width depends on the picture
    // strip's width.
    layoutStrips();
}

void TShowMsgForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    toolkit::guarded([this] { layoutStrips(); });
}

// The order matters: the label caption, picture strip width and m_formulaHeight must be set before
// fitText reads them, and the final size must be set before place and arrangeButtons, which place
// the window by that size.
void TShowMsgForm::configure(TMsgForm &component)
{
    m_component = &component;

    setWindowTitle(component.Title());
    setOuterSize({component.Width(), component.Height()});

    m_msgLabel->setFont(component.Font());
    m_msgLabel->setAlignment(component.Alignment());
    m_msgLabel->setCaption(QString());
    m_labelTestWidth->setFont(component.Font());

    // Every line, the last and empty ones included, is followed by a carriage return.
    const QStringList &lines = component.messageList(component.MessageIndex());
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QChar(13);
    }
    m_msgLabel->setCaption(text);
    const int lineCount = int(lines.size());

    if (component.MsgPicType() == TMsgPicType::None) {
        m_imagePicture->clear();
        // Without a picture the strip shrinks to its narrow width and keeps no image.
        setPictureStripWidth(kNoPictureStripWidth);
    } else {
        setPictureStripWidth(kPictureStripWidth);
        QPixmap picture;
        switch (component.MsgPicType()) {
        case TMsgPicType::Warning:
            picture = m_imageWarning->pixmap();
            break;
        case TMsgPicType::Error:
            picture = m_imageError->pixmap();
            break;
        case TMsgPicType::Information:
            picture = m_imageInform->pixmap();
            break;
        case TMsgPicType::Confirmation:
            picture = m_imageConfirm->pixmap();
            break;
        case TMsgPicType::Custom:
            picture = QPixmap::fromImage(component.Picture());
            break;
        case TMsgPicType::None:
            break;
        }
        // A custom picture that is null, like an unknown type, leaves the picture label empty.
        if (picture.isNull()) {
            m_imagePicture->clear();
        } else {
            m_imagePicture->setPixmap(picture);
            // The label takes the picture's size but keeps its position at (6, 0) in the strip.
            m_imagePicture->resize(picture.size());
        }
    }

    m_formulaHeight = windowHeight(storedFontHeight(component.Font()), lineCount);
    // The text box wraps with the same option that textHeightWrappedAt reads from its document, so
    // the measured height matches the shown one.
    QTextOption wrapping(lineAlignment(component.Alignment()));
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    wrapping.setTextDirection(Qt::LeftToRight);
    m_msgText->setFont(component.Font());
    m_msgText->document()->setDefaultTextOption(wrapping);
    // Joined with line feeds, each message line becomes a paragraph of the text box.
    m_msgText->setPlainText(lines.join(QLatin1Char('\n')));
    // Frame height 0: before the show the frame is unknown, and fitToFrame fits again once it is.
    const MessageFit fit = fitText(0);
    showTextAs(fit);
    setOuterSize(fit.window);
    component.setWidth(fit.window.width());
    component.setHeight(fit.window.height());

    place();
    m_msgLabel->move(kLabelLeft, m_msgLabel->y());

    // The standard set for the component's buttons is applied first; custom captions, glyphs and
    // widths then override it unless DefaultSet is true, and the buttons are then arranged by the
    // set's count.
    const ButtonSet set = buttonSetFor(component.MsgBtn());
    applyButtonSet(set);
    if (!component.DefaultSet())
        applyCustomButtons(component);
    arrangeButtons(set.count);
    m_buttons[0]->setFocus();
}

MessageFit TShowMsgForm::fitText(int frameHeight) const
{
    // The text box always shows its vertical scroll bar, so the fit must leave room for its width.
    const int scrollBarWidth =
        m_msgText->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_msgText);
    return fitMessage(
        m_msgLabel->size(), [this](int width) { return textHeightWrappedAt(width); },
        m_panelImage->width(), m_formulaHeight, frameHeight, workArea().size(), scrollBarWidth);
}

// Example: two paragraphs wrapping into 3 and 1 lines with a line spacing of 16 give 4 x 16 + 2 =
// 66.
int TShowMsgForm::textHeightWrappedAt(int width) const
{
    // Laid out as the text box lays it out: each line of the message a paragraph.
    const QFont &font = m_msgText->font();
    const QTextOption option = m_msgText->document()->defaultTextOption();
    const int lineSpacing = QFontMetrics(font).lineSpacing();
    int height = 0;
    for (const QString &paragraph : m_msgLabel->lines()) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += lineSpacing;
        }
        layout.endLayout();
    }
    // The text box keeps a pixel below its last line before it takes a line as shown.
    constexpr int kLastLineSlack = 2;
    return height + kLastLineSlack;
}

void TShowMsgForm::showTextAs(const MessageFit &fit)
{
    // Exactly one of the label and the text box is visible afterwards.
    m_textBounded = fit.textBounded;
    m_msgLabel->setVisible(!fit.textBounded);
    m_msgText->setVisible(fit.textBounded);
    layoutStrips();
}

QRect TShowMsgForm::workArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, a 640-area at the origin stands in as the work area.
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kArea640);
}

QPoint TShowMsgForm::onScreen(QPoint topLeft) const
{
    return keptInside(workArea(), QRect(topLeft, outerSize()));
}

// Three cases: the component's own position kept on screen; centred in the 640 area with the
// position written back to the component; or centring deferred to the show, when the size is
// final. Needs configure to have set m_component.
void TShowMsgForm::place()
{
    TMsgForm &component = *m_component;
    m_centreOnScreen = false;
    if (!component.ScreenCenter()) {
        move(onScreen({component.LeftMsg(), component.TopMsg()}));
    } else if (component.Screen640()) {
        const QPoint topLeft = onScreen(centredIn(kArea640, outerSize()));
        move(topLeft);
        component.setTopMsg(topLeft.y());
        component.setLeftMsg(topLeft.x());
    } else {
        // Centred when shown, with the size the window has then.
        m_centreOnScreen = true;
    }
    m_helpFile = component.MainFormCenter() ? QStringLiteral("tpoMainFormWCenter") : QString();
}

// The window is fitted to its frame before the base class shows it.
void TShowMsgForm::showEvent(QShowEvent *event)
{
    toolkit::guarded([this] { fitToFrame(); });
    QDialog::showEvent(event);
}

void TShowMsgForm::fitToFrame()
{
    // Once the frame is known, it may leave too little room for a long message.
    const int frameHeight = frameGeometry().height() - geometry().height();
    const MessageFit fit = fitText(frameHeight);
    const int height = fit.window.height();
    // The frame may push a message over into the text box, or back to the label, so the form is
    // switched only when the fit changes it.
    if (fit.textBounded != m_textBounded)
        showTextAs(fit);
    // A new height is written back to the component and the window is placed again, since the
    // placement depends on the size.
    if (m_component && height != m_outerSize.height()) {
        m_outerSize.setHeight(height);
        m_component->setHeight(height);
        place();
    }
    // Applied again even when unchanged, so the client shrinks by the frame now known and
    // m_appliedFrame records it.
    setOuterSize(m_outerSize);
    centreOnScreenIfAsked();
}

void TShowMsgForm::applyButtonSet(const ButtonSet &set)
{
    // The rules decide roles, results and flags; the window adds captions and images.
    ButtonStates states = buttonStates();
    msgwindow::applyButtonSet(states, set);
    for (int i = 0; i < 3; ++i) {
        const ButtonSetEntry &entry = set.buttons[std::size_t(i)];
        MsgButton *button = m_buttons[i];
        button->setState(states[std::size_t(i)]);
        // A caption is set only when the set supplies one; otherwise the button keeps the text it
        // had.
        if (entry.role && entry.image == ButtonImage::Stock)
            button->showStockLook(*entry.role);
        if (entry.image == ButtonImage::NoBmp)
            button->setGlyph(m_noGlyph);
        if (entry.caption)
            button->setText(*entry.caption);
    }
}

void TShowMsgForm::applyCustomButtons(const TMsgForm &component)
{
    ButtonStates states = buttonStates();
    msgwindow::applyCustomButtons(states);
    const QString captions[3] = {component.dMyCaption1(), component.dMyCaption2(),
                                 component.dMyCaption3()};
    const QImage *glyphs[3] = {component.dMyGlyph1(), component.dMyGlyph2(), component.dMyGlyph3()};
    const int widths[3] = {component.dMyWidth1(), component.dMyWidth2(), component.dMyWidth3()};
    for (int i = 0; i < 3; ++i) {
        MsgButton *button = m_buttons[i];
        button->setState(states[std::size_t(i)]);
        button->setText(captions[i]);
        // A null glyph clears the button's image, and a negative width clamps to 0.
        button->setGlyph(glyphs[i] ? *glyphs[i] : QImage());
        button->resize(std::max(0, widths[i]), button->height());
    }
}

void TShowMsgForm::arrangeButtons(int count)
{
    const ButtonArrangement arrangement =
        msgwindow::arrangeButtons(count, outerSize().width(), m_buttons[0]->width(),
                                  m_buttons[1]->width(), m_buttons[2]->width());
    // When the buttons need more room than the window has, the window widens and is placed again
    // for its new width.
    if (arrangement.widened) {
        setOuterSize({arrangement.windowWidth, outerSize().height()});
        place();
    }
    // Only the buttons that the arrangement covers move, and only sideways; their top stays in the
    // strip.
    for (int i = 0; i < int(arrangement.lefts.size()); ++i)
        m_buttons[i]->move(arrangement.lefts[i], m_buttons[i]->y());
}

void TShowMsgForm::onButtonClicked(MsgButton *button)
{
    // A button without a result (mrNone) does nothing when clicked.
    if (button->result() != mrNone)
        done(button->result());
}

void TShowMsgForm::done(int result)
{
    // The closing rules, given every button's state, may change the result before the dialog
    // closes.
    QDialog::done(applyClosingRules(buttonStates(), result));
}

void TShowMsgForm::reject()
{
    // Routed through done, so the closing rules apply to Cancel as well.
    done(mrCancel);
}

bool TShowMsgForm::eventFilter(QObject *watched, QEvent *event)
{
    bool consumed = false;
    toolkit::guarded([&] { consumed = handleWindowKey(event); });
    // A key used by handleWindowKey stops here, before the focused control sees it.
    return consumed || QDialog::eventFilter(watched, event);
}

bool TShowMsgForm::handleWindowKey(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // F2 closes at once with the result the closing rules give for the buttons.
        if (key == Qt::Key_F2) {
            done(f2Result(buttonStates()));
            return true;
        }
        if (key == Qt::Key_Escape) {
            const EscAction action = escAction(buttonStates());
            // Esc either clicks a button, which then closes through onButtonClicked, or closes
            // with the rules' result; either way the key is consumed.
            if (action.pressButton >= 0)
                m_buttons[action.pressButton]->click();
            else
                done(action.closeResult);
            return true;
        }
    }
    return false;
}
