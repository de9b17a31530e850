#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QComboBox;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The main window: the company selector and the read-only script view at the top, the
// progress strip at the bottom, and the select-file, run, help and exit buttons.
// Its controls are public as a layout's named fields are, so tests reach them by name.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The creation sequence. Runs once the window's controls and components exist; a
    // failure escaping from it is reported by the caller (see createMainWindow).
    void FormCreate();

    QStatusBar *StatusBar1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QComboBox *DbLookupComboBoxTnc1 = nullptr;
    QPushButton *BitBtnSelectFile = nullptr;
    QPushButton *BitBtnDo = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

    static constexpr int kProgressStep = 10;

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    void buildControls();
    void FormClose();
};
