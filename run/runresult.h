#pragma once

#include "connection/dbquery.h"
#include "connection/serverconnection.h"
#include "run/journalrecord.h"
#include "run/runjournal.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace run {

// How a run ended, as one plain value: what the window, a command line or a loop over
// companies report, and what the run journal recorded.
struct RunResult {
    enum class Kind {
        // The server ran the whole batch without an error.
        Succeeded,
        // The server (or the database service, or the settings) refused or ended the batch:
        // `message` says why, `fileLine` or `module` where.
        Failed,
        // Stopped at the user's request: `stop` says how far the stop got, `message` what
        // stays done.
        Stopped,
        // Refused before anything reached the server: `notSent` says why.
        NotSent,
    };
    enum class NotSentReason {
        None,
        // The script holds nothing but characters of codes 0 to 32: no run at all, nothing
        // recorded.
        BlankScript,
        // No packet size the driver can ask for carries the batch.
        BatchTooLarge,
        // No login worked; `loginMessage` is what the user is told about it first.
        NoLogin,
        // There was not enough memory to build the batch.
        OutOfMemory,
    };

    Kind kind = Kind::NotSent;
    NotSentReason notSent = NotSentReason::None;
    // What a person reads: the server's or the service's text for a failure, what stays done
    // for a stop, why nothing was sent. Empty for a success and a blank script.
    QString message;
    // The file line the failure names (separator lines counted), when it names a line of the
    // batch and that line can be told.
    std::optional<qsizetype> fileLine;
    // The procedure, trigger or function the failure arose in, and its own line in it; empty
    // when the failure arose in the batch itself (or the driver does not say).
    QString module;
    int moduleLine = 0;
    // How a stop ended the run; None unless `kind` is Stopped.
    db::DbQuery::StopOutcome stop = db::DbQuery::StopOutcome::None;
    // Told to the user before the outcome when no login worked (a plain message box in the
    // window); empty otherwise.
    QString loginMessage;
    // The login that opened the server; none when the run ended before it looked.
    std::optional<db::LoginUsed> login;

    // A run all or nothing that sent its batch: what stays of the script in the database
    // (English), and whether that is nothing at all.
    bool allOrNothing = false;
    QString whatStays;
    bool nothingStayed = false;

    // Every message the server sent, in order, each with the file line it names.
    QList<journalrecord::RecordedMessage> messages;
    // Rows the batch's statements affected; -1 when the server reported no count.
    qint64 rowsAffected = -1;
    QDateTime started;
    qint64 durationMs = 0;
    // The batch: its lines, and the file lines of the separator lines it dropped.
    qsizetype linesSent = 0;
    QList<qsizetype> droppedLines;

    // The journal record written before the batch left; none when the run stopped before.
    std::optional<runjournal::AppendResult> sendingRecord;
    // The record written at the run's end (its outcome record, or its one whole record);
    // `journal.error` says when it could not be written anywhere. Nothing for a blank script.
    runjournal::AppendResult journal;

    bool succeeded() const { return kind == Kind::Succeeded; }
};

} // namespace run

Q_DECLARE_METATYPE(run::RunResult)
