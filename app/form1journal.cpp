// The run journal's side of the run button: what the window knows of a run, recorded before
// the batch leaves and again, with its outcome, just before the outcome window.

#include "app/stopoutcome.h"
#include "app/tform1.h"
#include "components/scriptview/scriptview.h"
#include "connection/dbquery.h"
#include "connection/dbtable.h"
#include "run/runjournal.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/errorbox.h"
#include "toolkit/failure.h"

#include <memory>

namespace {

// A field of the alias table's current row, or empty text when the table cannot give it:
// the run reports that failure itself, the journal only records what is there.
QString currentField(const db::DbTable &table, const QString &name)
{
    try {
        if (!table.isActive() || table.rowCount() == 0)
            return QString();
        return table.fieldText(name);
    } catch (const toolkit::Failure &) {
        return QString();
    }
}

} // namespace

runjournal::RunFacts TForm1::journalFactsAtStart()
{
    // A login found before this run (at start-up, by an earlier run) is not this run's.
    m_lastLogin.reset();
    runjournal::RunFacts facts;
    facts.started = QDateTime::currentDateTime();
    facts.server = m_connectionParams.ServerName;
    facts.aliasId = currentField(*ADOTable1, QStringLiteral("AliasID"));
    facts.databaseDesc = currentField(*ADOTable1, QStringLiteral("DatabaseDesc"));
    facts.databaseNames = currentField(*ADOTable1, QStringLiteral("DatabaseNames"));
    facts.file = Memo1->script().fileFacts();
    return facts;
}

void TForm1::recordSending(runjournal::RunFacts &journal)
{
    // The login this run's BuildConnectionString found.
    journal.login = m_lastLogin;
    // Beside the interface thread: an append may wait for another program's lock, and a
    // flush to a network folder takes its time. The facts are this run's, not the window's.
    // The worker holds its own copy, which it may outlive this run with when the program
    // quits; what the record adds to the facts comes back here.
    const auto facts = std::make_shared<runjournal::RunFacts>(journal);
    toolkit::runWhileRepainting([facts] {
        runjournal::recordSending(*facts);
        return true;
    });
    journal = std::move(*facts);
}

runjournal::AppendResult TForm1::recordRun(runjournal::RunFacts &journal,
                                           const QStringList &outcome, const db::DbQuery &query)
{
    journal.durationMs = journal.started.msecsTo(QDateTime::currentDateTime());
    // The login this run's BuildConnectionString found, if the run got that far.
    journal.login = m_lastLogin;
    journal.outcome = outcome;
    while (!journal.outcome.isEmpty() && journal.outcome.last().isEmpty())
        journal.outcome.removeLast();
    journal.report = query.report();
    journal.stop = stopoutcome::journalText(query.stopOutcome());
    // A copy the worker holds (see recordSending).
    return toolkit::runWhileRepainting([facts = journal] { return runjournal::recordRun(facts); });
}

void TForm1::showJournalFailure(const runjournal::AppendResult &written)
{
    if (!written.error.isEmpty()) {
        toolkit::showErrorBox(written.error, this);
        return;
    }
    // Support staff look for the journal beside the program: where it went instead is said
    // once a program run.
    const QString notice = runjournal::elsewhereNotice(written);
    if (!notice.isEmpty() && !m_toldJournalElsewhere) {
        m_toldJournalElsewhere = true;
        toolkit::showPlainMessage(notice, this);
    }
}
