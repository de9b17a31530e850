// Stopping a run on the user's request. From the run's start until the server has answered
// its batch, closing the window (Esc, the close box, Alt+F4, the exit button) asks whether to
// stop the run; "OK" asks the run to stop (run::ScriptRun::stop: the driver's cancel), "Cancel"
// lets the run go on as if nothing happened.

#include "app/tform1.h"
#include "components/msgform/tmsgform.h"
#include "run/scriptrun.h"

#include <QPushButton>

void TForm1::allowStop()
{
    m_stopRequested = false;
    // The run's wait throws input away; the requests to close get through to closeEvent.
    m_closeRequestsThrough.emplace(this, BitBtn2);
}

void TForm1::endStop()
{
    m_closeRequestsThrough.reset();
}

bool TForm1::awaitsServer() const
{
    return m_currentRun && m_currentRun->awaitsServer();
}

void TForm1::askToStopRun()
{
    // One question at a time, and none once the stop is on its way or the outcome is known.
    if (!m_currentRun || !m_closeRequestsThrough || m_stopQuestionOpen || m_stopRequested)
        return;
    m_stopQuestionOpen = true;
    const TModalResult answer = MsgFormStop->ShowMessageIndex(1);
    m_stopQuestionOpen = false;
    // The server answered while the question was up: nothing is left to stop, and the run's
    // own outcome is what the user sees.
    if (answer != mrOk || !m_currentRun || !m_closeRequestsThrough ||
        m_currentRun->hasServersAnswer())
        return;
    m_stopRequested = true;
    requestRunStop();
}
