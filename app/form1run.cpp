// Running the script: the run button's handler and the window's states around it.

#include "app/form1texts.h"
#include "app/stopoutcome.h"
#include "app/tform1.h"
#include "components/msgform/tmsgform.h"
#include "components/scriptview/scriptview.h"
#include "connection/batchlimit.h"
#include "connection/blanktext.h"
#include "connection/connectionstring.h"
#include "connection/dberror.h"
#include "connection/dbquery.h"
#include "connection/dbtable.h"
#include "connection/serverconnection.h"
#include "connection/servicesettings.h"
#include "run/runjournal.h"
#include "run/scriptcommand.h"
#include "toolkit/backgroundwork.h"

#include <QGuiApplication>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>
#include <new>

namespace {

// The attribute that asks for the packet size chosen for a batch of `bytes` bytes, or nothing
// when the default suits it. Throws, before anything is sent, when no packet size the driver
// can ask for carries it.
QString packetSizeAttribute(qint64 bytes)
{
    const int size = db::packetSizeForBatch(bytes);
    // Only FreeTDS takes a packet size in the connection string; another driver keeps its
    // default, which is fine as long as that carries the batch.
    const bool driverTakesPacketSize = db::isFreeTdsDriver(db::configuredOdbcDriver());
    if (size < 0 || (!driverTakesPacketSize && !db::fitsDefaultPacketSize(bytes))) {
        const int largest = driverTakesPacketSize ? db::kLargestPacketSize : db::kDefaultPacketSize;
        throw toolkit::Failure(db::batchTooLargeMessage(bytes, db::largestBatchBytes(largest)));
    }
    if (size == 0 || !driverTakesPacketSize)
        return QString();
    return QStringLiteral(";Packet Size=%1").arg(size);
}

// What the run was doing when memory ran out.
enum class RunStep { BuildBatch, SendBatch };

QString outOfMemoryMessage(RunStep step, qint64 bytes)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
    return step == RunStep::BuildBatch
               ? QStringLiteral("There was not enough memory to prepare the script for the "
                                "server: its text takes %1 bytes. Nothing was sent.")
                     .arg(c.toString(bytes))
               : QStringLiteral("There was not enough memory to send the script to the server: "
                                "its text takes %1 bytes.")
                     .arg(c.toString(bytes));
}

// Whether the script holds nothing but characters of codes 0 to 32, as the database service
// judges a text (db::holdsOnlyBlanks): it does when every line does, line breaks being such
// characters too. Stops at the first line that holds more.
bool holdsOnlyBlanks(const ScriptText &script)
{
    QString buffer;
    for (qsizetype i = 0; i < script.lineCount(); ++i) {
        if (!db::holdsOnlyBlanks(script.line(i, buffer)))
            return false;
    }
    return true;
}

} // namespace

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
    if (holdsOnlyBlanks(Memo1->script())) {
        MsgForm2->ShowMessageIndex(2);
        return;
    }

    runjournal::RunFacts journal = journalFactsAtStart();
    // Shared with the worker that sends the batch, which outlives this handler when the
    // program quits during the run.
    const auto query = std::make_shared<db::DbQuery>();
    // The window returns to its idle state however the run ends: on success, after a caught
    // failure, and while a failure of another kind passes through.
    const auto runEnd = qScopeGuard([this, query] { endRun(*query); });
    allowStop(query);
    m_running = true;
    BitBtnDo->setEnabled(false);
    BitBtnSelectFile->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    scriptcommand::ScriptCommand command;
    qsizetype batchLineCount = 0;
    RunStep step = RunStep::BuildBatch;
    // UTF-16 bytes of the batch: the separators it drops change this little.
    qint64 batchBytes = qint64(Memo1->script().size()) * 2;
    try {
        ProgressBar1->setValue(ProgressBar1->value() + kProgressStep);

        // Beside the interface thread: at the loader's cap this reads half a gigabyte. The view's
        // text does not change meanwhile, since the file button waits for the run.
        // The worker holds a copy of the script, which shares the view's text.
        command = toolkit::runWhileRepainting(
            [script = Memo1->script()] { return scriptcommand::buildScriptCommand(script); });
        batchLineCount = command.lineCount;
        journal.linesSent = command.lineCount;
        journal.droppedLines = command.droppedLines;
        batchBytes = qint64(command.text.size()) * 2;
        const QString packetSize = packetSizeAttribute(batchBytes);
        // Moved, not copied: the run holds the view's text and this one batch.
        query->setCommandText(std::move(command.text));

        const db::ConnectionParams &p = m_connectionParams;
        const QString connectionString =
            BuildConnectionString(p.ServerName, p.LoginName, p.Password, p.IntegratedFlag);
        // No login worked, and the user has been told so: nothing goes anywhere. (A string of
        // the database name alone could name a server of its own.)
        if (connectionString.isEmpty())
            throw toolkit::Failure(QStringLiteral(
                "The connection to the server failed: no login was accepted, so the script was "
                "not sent."));
        // Quoted like every other value, so that a name holding ';' adds no attribute.
        query->setConnectionString(connectionString +
                                   db::quoteConnectionValue(currentDatabaseName()) + packetSize);
        query->setCommandTimeout(db::configuredCommandTimeout());

        step = RunStep::SendBatch;
        // On record before the batch leaves: a run cut short still shows what was sent. A
        // run stopped before this point sends nothing (execute says so).
        if (!m_stopRequested)
            recordSending(journal);
        // The window keeps painting while the server works; it takes no input meanwhile but
        // the requests to close it, which ask whether to stop the run.
        executeStoppable(query);
        const runjournal::AppendResult written =
            recordRun(journal, MsgForm1->MessageList1(), *query);
        MsgForm1->ShowMessageIndex(1);
        showJournalFailure(written);
    } catch (const std::bad_alloc &) {
        showRunFailure(toolkit::Failure(outOfMemoryMessage(step, batchBytes)), std::nullopt,
                       journal, *query);
    } catch (const toolkit::Failure &failure) {
        std::optional<qsizetype> fileLine;
        const auto *error = dynamic_cast<const db::DbError *>(&failure);
        // A line inside a procedure, trigger or function is the module's, not the file's.
        if (error && error->namesBatchLine())
            fileLine = scriptcommand::fileLineOfBatchLine(error->serverLine(), batchLineCount,
                                                          command.droppedLines);
        // The driver ran out of memory taking the batch.
        if (error && error->sqlState() == QLatin1String("HY001"))
            showRunFailure(toolkit::Failure(outOfMemoryMessage(step, batchBytes)), std::nullopt,
                           journal, *query);
        else
            showRunFailure(failure, fileLine, journal, *query);
    }
}

void TForm1::showRunFailure(const toolkit::Failure &failure, std::optional<qsizetype> fileLine,
                            runjournal::RunFacts &journal, const db::DbQuery &query)
{
    endStop(); // the outcome is known
    QStringList &lines = MsgForm2->MessageList1();
    while (lines.size() < 6)
        lines.append(QString());
    lines[1] = form1texts::errorEqualsLine();
    // A stop the user asked for: what stays, and no line (nobody knows which statement ran).
    QStringList details = stopoutcome::windowLines(query.stopOutcome());
    if (details.isEmpty())
        details = {failure.message(), fileLine ? form1texts::lineEqualsLine() + QLatin1Char(' ') +
                                                     QString::number(*fileLine)
                                               : QString()};
    // The lines after them cleared, so that an earlier failure's lines never show.
    for (qsizetype i = 2; i < lines.size(); ++i)
        lines[i] = details.value(i - 2);
    const runjournal::AppendResult written = recordRun(journal, lines, query);
    MsgForm2->ShowMessageIndex(1);
    showJournalFailure(written);
}

void TForm1::endRun(db::DbQuery &query)
{
    endStop();
    ProgressBar1->hide();
    QGuiApplication::restoreOverrideCursor();
    BitBtnDo->setEnabled(true);
    BitBtnSelectFile->setEnabled(true);
    // A query a worker still sends (the program quits) closes when the worker lets go of it.
    if (!toolkit::workersLeftRunning())
        query.close();
    m_running = false;
}
