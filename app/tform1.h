#pragma once

#include "components/lookup/tdblookupcomboboxtnc.h"
#include "connection/connectionparams.h"
#include "connection/serverconnection.h"
#include "toolkit/busyinput.h"

#include <QWidget>

#include <memory>
#include <optional>

class ScriptView;
class StartupNotice;
class TMsgForm;
class TfrmHint;
namespace db {
class DbConnection;
class DbTable;
} // namespace db
namespace run {
class ScriptRun;
struct RunCompany;
struct RunInput;
struct RunResult;
} // namespace run
namespace runjournal {
struct AppendResult;
} // namespace runjournal
namespace toolkit {
class DataSource;
} // namespace toolkit

class QFileDialog;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The main window: the company selector and the read-only script view at the top, the
// progress strip at the bottom, and the select-file, run, help and exit buttons.
// Its controls are public as a layout's named fields are, so tests reach them by name.
//
// Where each part lives:
//   tform1.cpp             the controls and their layout, showing, closing, help and exit
//                          (BitBtn1Click, BitBtn2Click, closeEvent, FormClose)
//   form1components.cpp    the components without a visible part, and the open-file dialog,
//                          made when the file button is pressed
//   form1connection.cpp    the creation sequence (FormCreate), the set-up file and the logins
//   form1companies.cpp     the default company (SelectDefaultAlias)
//   form1hint.cpp          the start-up hint (FormShow)
//   form1selectfile.cpp    choosing and loading a script (BitBtnSelectFileClick)
//   form1run.cpp           running the script (BitBtnDoClick) through the run unit
//                          (run/scriptrun.h), and its outcome
//   form1stop.cpp          stopping a run when the user closes the window during it
//   form1journal.cpp       the company the run is for, and what is said about its journal
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The creation sequence. Runs once the window's controls and components exist; a
    // failure escaping from it is reported by the caller (see createMainWindow). It reads the
    // set-up file; the steps that talk to the server (the logins, the alias table, the
    // default company) and then FormShow run right after the window first shows, from the
    // event loop; `startupFinished` says when they are done.
    void FormCreate();

    QStatusBar *StatusBar1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    // The read-only script view; the run reads its lines with Memo1->lineCount() and
    // Memo1->line(i) (see ScriptView).
    ScriptView *Memo1 = nullptr;
    TDbLookupComboBoxTnc *DbLookupComboBoxTnc1 = nullptr;
    QPushButton *BitBtnSelectFile = nullptr;
    QPushButton *BitBtnDo = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

    // Components without a visible part; the window owns them for its whole life.
    db::DbConnection *ADOConnection1 = nullptr;
    db::DbTable *ADOTable1 = nullptr;
    toolkit::DataSource *DataSource1 = nullptr;
    TMsgForm *MsgForm1 = nullptr;
    TMsgForm *MsgForm2 = nullptr;
    TMsgForm *MsgFormHelp = nullptr;
    // The question asked when the user closes the window during a run: stop it?
    TMsgForm *MsgFormStop = nullptr;
    // The open-file dialog while the file button shows it (openDialog()); null otherwise.
    QFileDialog *OpenDialog1 = nullptr;

    // Filled once by the creation sequence from the set-up file; read-only after that.
    const db::ConnectionParams &connectionParams() const { return m_connectionParams; }

    // Reads the set-up file into `params`. False when it is missing: the user has been
    // told, and the caller must end the program.
    bool ReadSetupFile(db::ConnectionParams &params);

    // Finds a login that works and returns the connection string ending in
    // "Initial Catalog="; empty text, after a message, when none does.
    QString BuildConnectionString(QString ServerName, QString LoginName, QString Password,
                                  QString IntegratedFlag);

    // The hint popup that the window asks, when it shows, to show the help text.
    void setHintPopup(TfrmHint *popup) { m_hintPopup = popup; }
    void FormShow();
    // Makes the default company of DefAlias.dat the alias table's current row and the
    // selector's key. A failure of the locate or of the key reaches the caller.
    void SelectDefaultAlias();

    // The application's tag when the set-up file is missing.
    static constexpr int kMissingSetupFileTag = 5;

    static constexpr int kProgressStep = 10;

    // Whether a script run is going on (from the run button to the end of the outcome
    // message).
    bool isRunning() const { return m_running; }
    // Whether the run's batch is with the server now, its answer not in yet.
    bool awaitsServer() const;

    // The run button: sends the script view's lines, less the separator lines, as one batch
    // to the chosen company's database and reports the outcome.
    void BitBtnDoClick();

    // Asks the run going on to stop (see run::ScriptRun::stop); returns at once. False when
    // no run is going on.
    bool requestRunStop();

    // The login the last BuildConnectionString found; none before the first.
    const std::optional<db::LoginUsed> &lastLogin() const { return m_lastLogin; }

Q_SIGNALS:
    // The server steps that follow the first show, and FormShow after them, are done,
    // whether they worked or ended in a message.
    void startupFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtnSelectFileClick();

private:
    void buildControls();
    void createComponents();
    // Makes OpenDialog1 for one choice; the caller deletes it.
    QFileDialog *openDialog();
    void FormClose();
    // Closes the hint popup with this window, so that nothing keeps the program running.
    void closeHintPopup();

    // The database of the alias table's current row; empty when the table has no rows.
    QString currentDatabaseName() const;
    // What a run needs from the window: the view's script, the set-up file's login and the
    // company of the selector's row.
    run::RunInput runInput() const;
    run::RunCompany currentCompany() const;
    // The outcome window for `result`: the success message, or the failure's lines in
    // MsgForm2's first list; then what is said about the journal.
    void showRunOutcome(const run::RunResult &result);
    // After the outcome window: a journal that could not be written, or one kept in the
    // user's folder.
    void showJournalFailure(const runjournal::AppendResult &written);
    // The end of every run: the window back to its idle state.
    void endRun();

    // Stopping a run (form1stop.cpp). From allowStop, at the run's start, until the run has
    // its server's answer, a close asks whether to stop the run; endStop ends that,
    // idempotently.
    void allowStop();
    void endStop();
    // Asks with MsgFormStop; "OK" asks the run to stop (requestRunStop).
    void askToStopRun();

    // The creation sequence's steps that talk to the server: the logins, the main
    // connection, the alias table and the default company.
    void runServerSteps();
    // The server steps, then FormShow, for a window that has just shown.
    void runServerStepsAfterFirstShow();
    // The creation sequence's logins and the alias table's read, each waiting on the server
    // beside the interface thread.
    void openMainConnection();
    void openAliasTable();

    db::ConnectionParams m_connectionParams;
    // Says that start-up is connecting when that takes long; lives until the window shows,
    // or, when the window shows first, while the server steps run.
    std::unique_ptr<StartupNotice> m_startupNotice;
    bool m_serverStepsAwaitShow = false; // the server steps wait for the first show
    bool m_serverStepsRunning = false;   // ... and run now, with the window on screen
    bool m_placed = false;
    bool m_running = false;
    run::ScriptRun *m_currentRun = nullptr; // while a run works
    // The run's stop: the close requests let through the run's wait, the question on screen,
    // a stop asked for.
    std::optional<toolkit::LetCloseRequestsThrough> m_closeRequestsThrough;
    bool m_stopQuestionOpen = false;
    bool m_stopRequested = false;
    QString m_scriptFolder; // where the last script was chosen

    std::optional<db::LoginUsed> m_lastLogin;
    bool m_toldJournalElsewhere = false; // once a program run
    TfrmHint *m_hintPopup = nullptr;     // the program's, created after this window
};
