#include "app/tform1.h"

#include "app/form1texts.h"
#include "app/startupnotice.h"
#include "components/hint/tfrmhint.h"
#include "components/lookup/tdblookupcomboboxtnc.h"
#include "components/msgform/tmsgform.h"
#include "components/scriptview/scriptview.h"
#include "connection/dbconnection.h"
#include "toolkit/bevelpanel.h"
#include "toolkit/guard.h"
#include "toolkit/pushbutton.h"
#include "toolkit/uifont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

namespace {
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    // None of the buttons is the window's default button; Return presses the focused one.
    auto *button = new toolkit::PushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, 226, 75, 25);
    return button;
}
} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    buildControls();
    createComponents();
}

TForm1::~TForm1() = default;

void TForm1::buildControls()
{
    // A fixed-size dialog frame with a close box only, and an empty title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString());
    setFixedSize(425, 278);
    setLayoutDirection(Qt::RightToLeft);
    setFont(toolkit::uiFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // Positions are from the left and top of the parent whatever the reading order:
    // Qt mirrors only layouts, never fixed geometry, so the numbers stand as they are.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 259, 425, 19);
    StatusBar1->setSizeGripEnabled(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(-1, 261, 402, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    auto *panel = new toolkit::BevelPanel(this);
    panel->setBevels(toolkit::BevelPanel::Bevel::Raised, toolkit::BevelPanel::Bevel::Lowered, 2);
    Panel1 = panel;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 425, 220);

    Label1 = new QLabel(form1texts::label1(), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(301, 8, 108, 13);
    // The label sizes itself to its text and, reading right to left, keeps its right edge.
    const int labelRight = Label1->geometry().right();
    Label1->adjustSize();
    Label1->move(labelRight - Label1->width() + 1, 8);

    // Read-only, never wraps, both bars always shown: the view is made so. Empty at start.
    Memo1 = new ScriptView(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(7, 35, 410, 176);
    Memo1->setLayoutDirection(Qt::LeftToRight);
    Memo1->setFocusPolicy(Qt::ClickFocus); // not a tab stop

    DbLookupComboBoxTnc1 = new TDbLookupComboBoxTnc(Panel1); // list settings: createComponents
    DbLookupComboBoxTnc1->setObjectName(QStringLiteral("DbLookupComboBoxTnc1"));
    DbLookupComboBoxTnc1->setGeometry(7, 6, 284, 21);

    BitBtnSelectFile = makeButton(this, "BitBtnSelectFile", form1texts::selectFileCaption(), 338);
    BitBtnDo = makeButton(this, "BitBtnDo", form1texts::runCaption(), 263);
    BitBtnDo->setEnabled(false);
    BitBtn1 = makeButton(this, "BitBtn1", form1texts::helpCaption(), 188);
    BitBtn2 = makeButton(this, "BitBtn2", form1texts::exitCaption(), 113);

    // Stacking order: the progress bar lies over the status strip.
    ProgressBar1->raise();

    // Tab order: company selector, then the four buttons from right to left.
    QWidget::setTabOrder(DbLookupComboBoxTnc1, BitBtnSelectFile);
    QWidget::setTabOrder(BitBtnSelectFile, BitBtnDo);
    QWidget::setTabOrder(BitBtnDo, BitBtn1);
    QWidget::setTabOrder(BitBtn1, BitBtn2);
    DbLookupComboBoxTnc1->setFocus();

    connect(BitBtnDo, &QPushButton::clicked, this, toolkit::guard(this, &TForm1::BitBtnDoClick));
    connect(BitBtn1, &QPushButton::clicked, this, toolkit::guard(this, &TForm1::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, toolkit::guard(this, &TForm1::BitBtn2Click));
    connect(BitBtnSelectFile, &QPushButton::clicked, this,
            toolkit::guard(this, &TForm1::BitBtnSelectFileClick));

    // BitBtn2 is the window's cancel button: Esc presses it wherever the focus is.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, BitBtn2, &QPushButton::click);
}

void TForm1::showEvent(QShowEvent *event)
{
    // Centred on the desktop when it is first shown.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    if (!m_serverStepsRunning)
        m_startupNotice.reset(); // this window has come: start-up is over
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (m_serverStepsAwaitShow) {
        // The window maps as soon as this returns; the server steps, and FormShow after them,
        // run from the event loop right after, while the window paints.
        m_serverStepsAwaitShow = false;
        QMetaObject::invokeMethod(this, toolkit::guard([this] {
                                      if (isVisible()) // not closed meanwhile
                                          runServerStepsAfterFirstShow();
                                  }),
                                  Qt::QueuedConnection);
        return;
    }
    toolkit::guarded([this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // A close while a script runs is refused, not kept for later: the outcome must reach the
    // user, who closes the window after reading it. Until the server has answered, the close
    // asks whether to stop the run instead (the run's waits let the close requests through;
    // its outcome message is modal).
    if (m_running) {
        event->ignore();
        askToStopRun();
        return;
    }
    closeHintPopup();
    toolkit::guarded([this] { FormClose(); });
    event->accept();
    // Closing this window ends the program. Asked for here, once the close is through: after
    // a nested message loop inside the close (the hint's failed write), Qt's own quit on the
    // last window's close does not come. Does nothing outside the application's event loop.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TForm1::closeHintPopup()
{
    // A popup left on screen (it stays when it cannot write the user's "do not show again",
    // after saying so) would outlive the main window: it gets its close, and is hidden
    // whatever that close does.
    if (!m_hintPopup)
        return;
    m_hintPopup->Timer2->stop(); // a popup about to show stays hidden
    if (m_hintPopup->isVisible())
        m_hintPopup->close();
    m_hintPopup->hide();
}

void TForm1::FormClose()
{
    ADOConnection1->close(); // closes the alias table with it
}

void TForm1::BitBtn1Click()
{
    MsgFormHelp->ShowMessageIndex(1);
}

void TForm1::BitBtn2Click()
{
    close();
}
