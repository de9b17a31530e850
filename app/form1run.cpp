// Running the script: the run button's handler and the window's states around it.

#include "app/form1texts.h"
#include "app/runjournal.h"
#include "app/scriptcommand.h"
#include "app/tform1.h"
#include "components/msgform/tmsgform.h"
#include "components/scriptview/scriptview.h"
#include "connection/batchlimit.h"
#include "connection/connectionstring.h"
#include "connection/dberror.h"
#include "connection/dbquery.h"
#include "connection/dbtable.h"
#include "connection/serverconnection.h"
#include "connection/servicesettings.h"
#include "toolkit/backgroundwork.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Step 12 runs however the steps before it end: on success, after a caught failure, and
// while a failure of another kind passes through.
class RunEnd {
public:
    explicit RunEnd(std::function<void()> end) : m_end(std::move(end)) {}
    ~RunEnd() { m_end(); }
    RunEnd(const RunEnd &) = delete;
    RunEnd &operator=(const RunEnd &) = delete;

private:
    std::function<void()> m_end;
};

// The attribute that asks for a packet size large enough for a batch of `bytes` bytes, or
// nothing when the default carries it. Throws, before anything is sent, when no packet size
// the driver can ask for carries it.
QString packetSizeAttribute(qint64 bytes)
{
    const int size = db::packetSizeForBatch(bytes);
    if (size == 0)
        return QString();
    const bool driverTakesPacketSize = db::isFreeTdsDriver(db::configuredOdbcDriver());
    if (size < 0 || !driverTakesPacketSize) {
        const int largest = driverTakesPacketSize ? db::kLargestPacketSize : db::kDefaultPacketSize;
        throw toolkit::Failure(db::batchTooLargeMessage(bytes, db::largestBatchBytes(largest)));
    }
    return QStringLiteral(";Packet Size=%1").arg(size);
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
    if (scriptcommand::holdsOnlyBlanks(Memo1->script().text())) {
        MsgForm2->ShowMessageIndex(2);
        return;
    }

    runjournal::RunFacts journal = journalFactsAtStart();
    auto *query = new db::DbQuery(this);
    const RunEnd runEnd([this, query] { endRun(query); });
    m_running = true;
    BitBtnDo->setEnabled(false);
    BitBtnSelectFile->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    scriptcommand::ScriptCommand command;
    qsizetype batchLineCount = 0;
    try {
        ProgressBar1->setValue(ProgressBar1->value() + kProgressStep);

        command = scriptcommand::buildScriptCommand(Memo1->lineCount(),
                                                    [this](qsizetype i) { return Memo1->line(i); });
        batchLineCount = command.lineCount;
        journal.linesSent = command.lineCount;
        journal.droppedLines = command.droppedLines;
        const QString packetSize = packetSizeAttribute(qint64(command.text.size()) * 2);
        // The batch goes as one entry holding its own line breaks: no second copy.
        query->sql() = QStringList{std::move(command.text)};

        const db::ConnectionParams &p = m_connectionParams;
        const QString connectionString =
            BuildConnectionString(p.ServerName, p.LoginName, p.Password, p.IntegratedFlag);
        // Quoted like every other value, so that a name holding ';' adds no attribute.
        query->setConnectionString(connectionString +
                                   db::quoteConnectionValue(currentDatabaseName()) + packetSize);
        query->setCommandTimeout(db::configuredCommandTimeout());

        // The window keeps painting while the server works; it takes no input meanwhile.
        toolkit::runWhileRepainting([query] {
            query->execute();
            return true;
        });
        const QString journalError = recordRun(journal, MsgForm1->MessageList1(), *query);
        MsgForm1->ShowMessageIndex(1);
        showJournalFailure(journalError);
    } catch (const toolkit::Failure &failure) {
        std::optional<qsizetype> fileLine;
        if (const auto *error = dynamic_cast<const db::DbError *>(&failure))
            fileLine = scriptcommand::fileLineOfBatchLine(error->serverLine(), batchLineCount,
                                                          command.droppedLines);
        showRunFailure(failure, fileLine, journal, *query);
    }
}

void TForm1::showRunFailure(const toolkit::Failure &failure, std::optional<qsizetype> fileLine,
                            runjournal::RunFacts &journal, const db::DbQuery &query)
{
    QStringList &lines = MsgForm2->MessageList1();
    while (lines.size() < 4)
        lines.append(QString());
    lines[1] = form1texts::errorEqualsLine();
    lines[2] = failure.message();
    // Cleared when this failure names no line, so an earlier failure's line never shows.
    lines[3] = fileLine
                   ? form1texts::lineEqualsLine() + QLatin1Char(' ') + QString::number(*fileLine)
                   : QString();
    const QString journalError = recordRun(journal, lines, query);
    MsgForm2->ShowMessageIndex(1);
    showJournalFailure(journalError);
}

void TForm1::endRun(db::DbQuery *query)
{
    ProgressBar1->hide();
    QGuiApplication::restoreOverrideCursor();
    BitBtnDo->setEnabled(true);
    BitBtnSelectFile->setEnabled(true);
    query->close();
    delete query;
    m_running = false;
}
