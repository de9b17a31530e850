// The run's facts the window knows (the company of the selector's row), and what is said
// after the outcome window about the run journal the run wrote.

#include "app/tform1.h"
#include "connection/dbtable.h"
#include "run/runjournal.h"
#include "run/scriptrun.h"
#include "toolkit/errorbox.h"
#include "toolkit/failure.h"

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

run::RunCompany TForm1::currentCompany() const
{
    run::RunCompany company;
    company.aliasId = currentField(*ADOTable1, QStringLiteral("AliasID"));
    company.databaseDesc = currentField(*ADOTable1, QStringLiteral("DatabaseDesc"));
    // A table that cannot name the database fails the run, with the table's own words.
    try {
        company.databaseNames = currentDatabaseName();
    } catch (const toolkit::Failure &failure) {
        company.databaseNamesFailure = failure.message();
    }
    return company;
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
