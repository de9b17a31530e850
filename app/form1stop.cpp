// Stopping a run on the user's request. From the run's start until the server has answered
// its batch, closing the window (Esc, the close box, Alt+F4, the exit button) asks whether to
// stop the run; "OK" asks the server to stop the batch (the driver's cancel), "Cancel" lets
// the run go on as if nothing happened.

#include "app/tform1.h"
#include "components/msgform/tmsgform.h"
#include "connection/dbquery.h"
#include "toolkit/backgroundwork.h"

#include <QPushButton>
#include <QScopeGuard>

void TForm1::allowStop(std::shared_ptr<db::DbQuery> query)
{
    m_stoppableQuery = std::move(query);
    m_serverAnswered.reset();
    m_stopRequested = false;
    // The run's waits throw input away; the requests to close get through to closeEvent.
    m_closeRequestsThrough.emplace(this, BitBtn2);
}

void TForm1::endStop()
{
    m_closeRequestsThrough.reset();
    m_stoppableQuery.reset();
    m_serverAnswered.reset();
}

bool TForm1::awaitsServer() const
{
    return m_serverAnswered && !m_serverAnswered->load();
}

void TForm1::executeStoppable(const std::shared_ptr<db::DbQuery> &query)
{
    // Set by the worker as the server's answer is in: the question may still be on screen
    // then, and its "OK" must not stop a batch that has ended.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    m_serverAnswered = answered;
    // Once the server has answered, the outcome stands: closing is refused again.
    const auto outcomeKnown = qScopeGuard([this] { endStop(); });
    toolkit::runWhileRepainting([query, answered] {
        const auto done = qScopeGuard([&answered] { *answered = true; });
        query->execute();
        return true;
    });
}

void TForm1::askToStopRun()
{
    // One question at a time, and none once the stop is on its way.
    if (!m_stoppableQuery || m_stopQuestionOpen || m_stopRequested)
        return;
    m_stopQuestionOpen = true;
    const TModalResult answer = MsgFormStop->ShowMessageIndex(1);
    m_stopQuestionOpen = false;
    if (answer != mrOk || !m_stoppableQuery)
        return;
    // The server answered while the question was up: nothing is left to stop, and the run's
    // own outcome is what the user sees.
    if (m_serverAnswered && m_serverAnswered->load())
        return;
    m_stopRequested = true;
    // Beside the interface thread: a cancel that lands between two of the driver's calls
    // waits there for the server's acknowledgement, as long as the connection time-out.
    const std::shared_ptr<db::DbQuery> query = m_stoppableQuery;
    toolkit::runWhileRepainting([query] {
        query->cancel();
        return true;
    });
}
