// Running the script: the run button's handler and the window's states around it. The run
// itself is the run unit's (run/scriptrun.h); the window gives it the script, the company
// and the login, waits for it while repainting, and shows its result.

#include "app/tform1.h"
#include "components/msgform/tmsgform.h"
#include "components/scriptview/scriptview.h"
#include "connection/dbtable.h"
#include "run/outcometext.h"
#include "run/scriptrun.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/errorbox.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>

QString TForm1::currentDatabaseName() const
{
    // A table with no rows names no database: the script runs in the login's default one.
    if (ADOTable1->isActive() && ADOTable1->rowCount() == 0)
        return QString();
    return ADOTable1->fieldText(QStringLiteral("DatabaseNames"));
}

void TForm1::BitBtnDoClick()
{
    // The view is the only source of the script; its text is read in place, never copied.
    if (run::isBlankScript(Memo1->script())) {
        MsgForm2->ShowMessageIndex(2);
        return;
    }

    // What the run needs, read here from the window's objects: the run's worker touches none.
    run::ScriptRun scriptRun(runInput());
    // The window returns to its idle state however the run ends: after its outcome, and while
    // a failure of another kind passes through.
    const auto runEnd = qScopeGuard([this] { endRun(); });
    m_running = true;
    m_currentRun = &scriptRun;
    allowStop();
    BitBtnDo->setEnabled(false);
    BitBtnSelectFile->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressBar1->setValue(ProgressBar1->value() + kProgressStep);

    // The window keeps painting while the run works; it takes no input meanwhile but the
    // requests to close it, which ask whether to stop the run.
    const run::RunResult result = toolkit::runWhileRepainting(scriptRun.work());
    endStop(); // the outcome is known
    m_lastLogin = result.login;
    showRunOutcome(result);
}

run::RunInput TForm1::runInput() const
{
    run::RunInput input;
    // A copy that shares the view's text: the view does not change it while the run works,
    // since the file button waits for the run.
    input.script = Memo1->script();
    input.connection = m_connectionParams;
    input.company = currentCompany();
    return input;
}

void TForm1::showRunOutcome(const run::RunResult &result)
{
    // No login worked: the user is told so first, as the logins at the start do.
    if (!result.loginMessage.isEmpty())
        toolkit::showPlainMessage(result.loginMessage, this);
    if (result.succeeded()) {
        MsgForm1->ShowMessageIndex(1);
    } else {
        // The failure's lines over MsgForm2's first list, the lines after them cleared, so
        // that an earlier failure's line never shows: exactly what the journal recorded.
        const QStringList outcome = outcometext::outcomeLines(result);
        QStringList &lines = MsgForm2->MessageList1();
        while (lines.size() < std::max<qsizetype>(outcome.size(), 6))
            lines.append(QString());
        for (qsizetype i = 1; i < lines.size(); ++i)
            lines[i] = outcome.value(i);
        MsgForm2->ShowMessageIndex(1);
    }
    showJournalFailure(result.journal);
}

void TForm1::endRun()
{
    endStop();
    m_currentRun = nullptr;
    ProgressBar1->hide();
    QGuiApplication::restoreOverrideCursor();
    BitBtnDo->setEnabled(true);
    BitBtnSelectFile->setEnabled(true);
    m_running = false;
}

bool TForm1::requestRunStop()
{
    if (!m_currentRun)
        return false;
    m_currentRun->stop();
    return true;
}
