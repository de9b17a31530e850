#pragma once

#include "components/hint/hintrules.h"

#include <QWidget>

class FlatButton;
class HintLabel;
class QCheckBox;
class QFrame;
class QLabel;
class QTimer;

// The hint popup: a borderless, always-on-top note in the bottom-right corner of the
// screen with a bold title, a text, an optional picture, an optional automatic close and a
// check box with which the user declines the note for good. One instance lives for the
// whole program; closing only hides it.
//
// Its controls are public as a layout's named fields are, and so are its event handlers,
// so that tests drive ticks and clicks by name.
class TfrmHint : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHint(QWidget *parent = nullptr);
    ~TfrmHint() override;

    // Fills, sizes and places the popup and shows it 100 ms later, unless it is on screen
    // and may not be replaced, or the user has declined this hint for HostForm's name.
    void ShowHintPopup(const QString &TitleText, const QString &BodyText, const QString &HintKey,
                       QWidget *HostForm, qint32 CloseAfter, bool AllowDontShow,
                       bool ReplaceVisible, bool FocusActive, quint8 PictureKind);

    const hint::HintState &state() const { return m_state; }

    // Event handlers.
    void SpeedButton1Click();
    void Label1MouseEnter();
    void Label1MouseLeave();
    void Timer1Timer();
    void Timer2Timer();

    QFrame *Panel1 = nullptr;
    QFrame *Shape1 = nullptr;
    FlatButton *SpeedButton1 = nullptr;
    HintLabel *Label2 = nullptr;
    HintLabel *Label1 = nullptr;
    QLabel *ImageWarning = nullptr;
    QLabel *ImageConfirm = nullptr;
    QLabel *ImageError = nullptr;
    QLabel *ImageInform = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QTimer *Timer1 = nullptr; // auto-close tick
    QTimer *Timer2 = nullptr; // show tick

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void layoutChildren();
    QLabel *pictureFor(TMsgPicType kind) const;
    // Stops the count and writes the declined choice; throws when it cannot be written.
    void FormClose();

    hint::HintState m_state;
};
