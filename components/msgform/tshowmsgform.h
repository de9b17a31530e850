#pragma once

#include "components/msgform/msgwindowclosing.h"
#include "components/msgform/msgwindowgeometry.h"

#include <QDialog>
#include <QImage>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class MessageLabel;
class MsgButton;
class TMsgForm;

// The message window (ShowMsgForm). Created for one show of a TMsgForm, laid out by the
// constructor, configured from the component, shown modally and then destroyed. Sizes are
// outer sizes: the frame, when the platform has one, is taken out of the client size.
class TShowMsgForm : public QDialog {
    Q_OBJECT
public:
    explicit TShowMsgForm(QWidget *parent = nullptr);
    ~TShowMsgForm() override;

    // Builds the message of `component` into the window: caption, text, picture, size,
    // placement and buttons. Writes Width and Height back, and TopMsg and LeftMsg when the
    // window is placed in the 640 x 460 area.
    void configure(TMsgForm &component);

    // The marker that MainFormCenter leaves ("tpoMainFormWCenter" or empty).
    QString helpFile() const { return m_helpFile; }

    MessageLabel *messageLabel() const { return m_msgLabel; }
    // The text of a message too long for the screen, wrapped, scrolling and selectable;
    // shown instead of the label only then.
    QPlainTextEdit *wrappedText() const { return m_msgText; }
    MsgButton *button(int index) const;
    msgwindow::ButtonStates buttonStates() const;

    // The window's outer size, frame included, as the message's arithmetic gave it.
    QSize outerSize() const;
    void setOuterSize(QSize size);

    // Every way of closing ends here: the closing rules adjust the result.
    void done(int result) override;
    // The title bar's close button and the system menu close with Cancel.
    void reject() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void layoutStrips();
    void setPictureStripWidth(int width);
    void place();
    // The window's size for its text, the frame's height taken into account.
    msgwindow::MessageFit fitText(int frameHeight) const;
    int textHeightWrappedAt(int width) const;
    void showTextAs(const msgwindow::MessageFit &fit);
    // The part of the screen that windows may take (the taskbar's excluded).
    static QRect workArea();
    // The top-left corner that keeps the window on the screen.
    QPoint onScreen(QPoint topLeft) const;
    void applyKnownFrame();
    void centreOnScreenIfAsked();
    void applyButtonSet(const msgwindow::ButtonSet &set);
    void applyCustomButtons(const TMsgForm &component);
    void arrangeButtons(int count);
    void onButtonClicked(MsgButton *button);
    // Fits the window to its text again once the platform's frame is known.
    void fitToFrame();
    // F2 and Esc, whatever control has the focus; true when the key was used.
    bool handleWindowKey(QEvent *event);

    TMsgForm *m_component = nullptr;
    QSize m_outerSize;
    QSize m_appliedFrame;
    bool m_centreOnScreen = false;
    int m_formulaHeight = 0;
    bool m_textBounded = false;
    QString m_helpFile;

    QFrame *m_panel2 = nullptr;
    MessageLabel *m_msgLabel = nullptr;
    QPlainTextEdit *m_msgText = nullptr;
    QFrame *m_panelImage = nullptr;
    QLabel *m_imagePicture = nullptr;
    QLabel *m_imageWarning = nullptr;
    QLabel *m_imageConfirm = nullptr;
    QLabel *m_imageError = nullptr;
    QLabel *m_imageInform = nullptr;
    QToolButton *m_noBmp = nullptr;
    QImage m_noGlyph;
    QFrame *m_panel1 = nullptr;
    QLabel *m_labelTestWidth = nullptr;
    MsgButton *m_buttons[3] = {nullptr, nullptr, nullptr};
};
