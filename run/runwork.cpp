// The steps of one run, in order: the batch, the settings, the login, the run record, the
// batch sent once, the outcome and its record.

#include "run/runwork.h"

#include "connection/batchlimit.h"
#include "connection/dbconnection.h"
#include "connection/dberror.h"
#include "run/allornothing.h"
#include "run/outcometext.h"
#include "run/scriptcommand.h"
#include "run/stopoutcome.h"

#include <QLocale>

#include <new>
#include <thread>

namespace run {

namespace {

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

// A run that ends before its batch leaves, with why.
struct NotSent {
    RunResult::NotSentReason reason;
    QString message;
};

RunResult::Kind kindOf(const NotSent &refusal)
{
    return refusal.reason == RunResult::NotSentReason::None ? RunResult::Kind::Failed
                                                            : RunResult::Kind::NotSent;
}

runjournal::RunFacts factsAtStart(const RunInput &input)
{
    runjournal::RunFacts facts;
    facts.started = QDateTime::currentDateTime();
    facts.server = input.connection.ServerName;
    facts.aliasId = input.company.aliasId;
    facts.databaseDesc = input.company.databaseDesc;
    facts.databaseNames = input.company.databaseNames;
    facts.file = input.script.fileFacts();
    return facts;
}

// The failure's text and where it arose, from what the service threw.
void describeFailure(const toolkit::Failure &failure, const runjournal::RunFacts &facts,
                     RunResult &result)
{
    result.kind = RunResult::Kind::Failed;
    result.message = failure.message();
    const auto *error = dynamic_cast<const db::DbError *>(&failure);
    if (!error)
        return;
    // A line inside a procedure, trigger or function is the module's, not the file's.
    if (db::namesBatchLine(error->serverLine(), error->procedureName()))
        result.fileLine = scriptcommand::fileLineOfBatchLine(error->serverLine(), facts.linesSent,
                                                             facts.droppedLines);
    if (!error->procedureName().isEmpty()) {
        result.module = error->procedureName();
        result.moduleLine = error->serverLine();
    }
}

// The number of the first error the server sent; 0 when it sent none.
int firstErrorNumber(const db::BatchReport &report)
{
    for (const db::ServerMessage &message : report.messages) {
        if (message.isError)
            return message.number;
    }
    return 0;
}

} // namespace

RunWork::RunWork(RunInput input)
    : m_input(std::move(input)), m_query(std::make_shared<db::DbQuery>())
{
}

void RunWork::requestStop()
{
    m_stopRequested = true;
    // The driver's cancel returns at once unless it lands between two of the driver's calls;
    // it then waits for the server's acknowledgement, as long as the connection time-out at
    // most. That wait is no caller's: the request goes on a thread of its own, which holds
    // the command.
    std::thread([query = m_query] { query->cancel(); }).detach();
}

void RunWork::setOwner(ScriptRun *owner)
{
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    m_owner = owner;
}

void RunWork::tell(Stage stage)
{
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    if (!m_owner)
        return;
    // Queued to the owner's thread; dropped there if the owner is gone by then.
    ScriptRun *owner = m_owner;
    QMetaObject::invokeMethod(
        owner,
        [owner, stage] {
            if (stage == Stage::Connecting)
                Q_EMIT owner->connecting();
            else
                Q_EMIT owner->sending();
        },
        Qt::QueuedConnection);
}

void RunWork::tellFinished(const RunResult &result)
{
    std::lock_guard<std::mutex> lock(m_ownerMutex);
    if (!m_owner)
        return;
    ScriptRun *owner = m_owner;
    QMetaObject::invokeMethod(
        owner, [owner, result] { Q_EMIT owner->finished(result); }, Qt::QueuedConnection);
}

void RunWork::endTransaction(RunResult &result)
{
    using Kind = allornothing::BatchEnd::Kind;
    db::DbQuery &query = *m_query;
    allornothing::BatchEnd end;
    end.tranCount = query.tranCountAfterBatch();
    switch (result.kind) {
    case RunResult::Kind::Succeeded:
        end.kind = Kind::Succeeded;
        break;
    case RunResult::Kind::Stopped:
        end.kind = Kind::Stopped;
        // The stop's own account of what stays knows no transaction; this one does.
        result.message = result.stop == db::DbQuery::StopOutcome::ConnectionCut
                             ? QStringLiteral("The server did not acknowledge the request to "
                                              "stop in time, and the connection was cut.")
                             : QStringLiteral("The server stopped the script as asked.");
        break;
    default:
        end.kind = query.isConnected() ? Kind::Failed : Kind::Lost;
        end.errorNumber = firstErrorNumber(query.report());
        end.errorFileLine = result.fileLine;
        break;
    }
    const QList<qsizetype> ownEnds = allornothing::ownTransactionEnds(m_input.script);
    allornothing::Verdict verdict = allornothing::decide(end, ownEnds);
    try {
        if (verdict.action == allornothing::Verdict::Action::Commit)
            query.commit();
        else if (verdict.action == allornothing::Verdict::Action::Rollback)
            query.rollback();
    } catch (const toolkit::Failure &failure) {
        // A rollback that failed is finished by the server as the connection closes.
        if (verdict.action == allornothing::Verdict::Action::Commit)
            verdict = allornothing::commitFailed(failure.message(), ownEnds);
    }
    if (!verdict.failure.isEmpty()) {
        result.kind = RunResult::Kind::Failed;
        result.message = verdict.failure;
    }
    result.allOrNothing = true;
    result.whatStays = verdict.whatStays;
    result.nothingStayed = verdict.nothingStayed;
}

RunResult RunWork::run()
{
    RunResult result;
    if (isBlankScript(m_input.script)) {
        result.notSent = RunResult::NotSentReason::BlankScript;
        result.started = QDateTime::currentDateTime();
        tellFinished(result);
        return result;
    }

    runjournal::RunFacts facts = factsAtStart(m_input);
    db::DbQuery &query = *m_query;
    RunStep step = RunStep::BuildBatch;
    // UTF-16 bytes of the batch: the separators it drops change this little.
    qint64 batchBytes = qint64(m_input.script.size()) * 2;
    std::optional<NotSent> refusal;
    bool allOrNothing = false;
    bool sent = false; // the batch went to the server (or was on its way when it failed)
    try {
        scriptcommand::ScriptCommand command = scriptcommand::buildScriptCommand(m_input.script);
        facts.linesSent = command.lineCount;
        facts.droppedLines = command.droppedLines;
        batchBytes = qint64(command.text.size()) * 2;
        const RunSettings settings = m_input.settings ? *m_input.settings : settingsFromFile();
        const db::PacketSizeChoice packetSize =
            db::choosePacketSize(batchBytes, settings.driver.odbcDriver);
        if (!packetSize.fits)
            refusal = NotSent{RunResult::NotSentReason::BatchTooLarge, packetSize.refusal};
        // Moved, not copied: the run holds the script's text and this one batch.
        query.setCommandText(std::move(command.text));
        query.setDriverSettings(settings.driver);
        query.setCommandTimeout(settings.commandTimeout);
        allOrNothing = settings.allOrNothing;
        query.setInTransaction(allOrNothing);
        facts.allOrNothing = allOrNothing;

        QString connectionString;
        if (!refusal) {
            tell(Stage::Connecting);
            const db::ConnectionParams &p = m_input.connection;
            db::ServerConnectionEnv env;
            env.makeTestConnection = [driver = settings.driver] {
                auto connection = std::make_unique<db::DbConnection>();
                connection->setDriverSettings(driver);
                return std::unique_ptr<db::ConnectionAttempt>(std::move(connection));
            };
            env.showMessage = [&result](const QString &message) { result.loginMessage = message; };
            env.fallback = settings.fallback;
            env.loginUsed = [&facts](const db::LoginUsed &used) { facts.login = used; };
            connectionString = db::BuildConnectionString(p.ServerName, p.LoginName, p.Password,
                                                         p.IntegratedFlag, env);
            // No login worked, and the user is told so first: nothing goes anywhere. (A
            // string of the database name alone could name a server of its own.)
            if (connectionString.isEmpty())
                refusal = NotSent{RunResult::NotSentReason::NoLogin,
                                  QStringLiteral("The connection to the server failed: no login "
                                                 "was accepted, so the script was not sent.")};
            else if (!m_input.company.databaseNamesFailure.isEmpty())
                refusal =
                    NotSent{RunResult::NotSentReason::None, m_input.company.databaseNamesFailure};
        }
        if (refusal) {
            result.kind = kindOf(*refusal);
            result.notSent = refusal->reason;
            result.message = refusal->message;
        } else {
            // Quoted like every other value, so that a name holding ';' adds no attribute.
            query.setConnectionString(connectionString +
                                      db::quoteConnectionValue(m_input.company.databaseNames) +
                                      packetSize.attribute);
            step = RunStep::SendBatch;
            if (m_stopRequested) {
                // Asked for before anything left: nothing is sent, and no run record says
                // that something was.
                result.kind = RunResult::Kind::Stopped;
                result.stop = db::DbQuery::StopOutcome::BeforeSending;
                result.message = QStringLiteral("The script was stopped before it was sent: "
                                                "nothing reached the server.");
            } else {
                // On record before the batch leaves: a run cut short still shows what was sent.
                runjournal::recordSending(facts);
                result.sendingRecord = facts.beforeSending;
                tell(Stage::Sending);
                sent = true;
                m_phase = Phase::WithServer;
                query.execute();
                m_phase = Phase::Answered;
                result.kind = RunResult::Kind::Succeeded;
            }
        }
    } catch (const std::bad_alloc &) {
        result.kind =
            step == RunStep::BuildBatch ? RunResult::Kind::NotSent : RunResult::Kind::Failed;
        result.notSent = step == RunStep::BuildBatch ? RunResult::NotSentReason::OutOfMemory
                                                     : RunResult::NotSentReason::None;
        result.message = outOfMemoryMessage(step, batchBytes);
    } catch (const toolkit::Failure &failure) {
        const auto *error = dynamic_cast<const db::DbError *>(&failure);
        if (error && query.stopOutcome() != db::DbQuery::StopOutcome::None) {
            result.kind = RunResult::Kind::Stopped;
            result.stop = query.stopOutcome();
            result.message = failure.message();
        } else if (error && error->sqlState() == QLatin1String("HY001")) {
            // The driver ran out of memory taking the batch.
            result.kind = RunResult::Kind::Failed;
            result.message = outOfMemoryMessage(step, batchBytes);
        } else {
            describeFailure(failure, facts, result);
        }
    }

    if (allOrNothing && sent)
        endTransaction(result);
    facts.whatStays = result.whatStays;

    result.login = facts.login;
    result.started = facts.started;
    result.linesSent = facts.linesSent;
    result.droppedLines = facts.droppedLines;
    facts.report = query.report();
    result.rowsAffected = facts.report.rowsAffected;
    result.messages = runjournal::recordedMessages(facts);
    facts.outcome = outcometext::outcomeLines(result);
    facts.stop = stopoutcome::journalText(result.stop);
    facts.durationMs = facts.started.msecsTo(QDateTime::currentDateTime());
    result.durationMs = facts.durationMs;
    result.journal = runjournal::recordRun(facts);
    query.close();
    tellFinished(result);
    return result;
}

} // namespace run
