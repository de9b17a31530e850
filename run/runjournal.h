#pragma once

#include "connection/serverconnection.h"
#include "connection/servermessage.h"
#include "run/journalrecord.h"
#include "script/scripttext.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The run journal: every run of a script, success or failure, recorded in
// Logs/ScriptRunner-YYYY-MM.log beside the program (or, when that cannot be written, in the
// user's own application data folder), each record naming the SHA-256 of the one before it.
// A run that sends its batch is recorded in two records: what is being sent, written before
// the batch leaves, and its outcome, written after.
namespace runjournal {

struct AppendResult {
    QString path;          // the file the record went to; empty when it went nowhere
    QByteArray recordHash; // the record's SHA-256 as the next record names it
    // What the error box says after the outcome window when the record could not be written
    // anywhere; empty when it was written.
    QString error;
    // Why the folders tried before the one that took it did not; empty when the first did.
    QString earlierFolders;
};

// What the run handler gathers for the record.
struct RunFacts {
    QDateTime started;
    qint64 durationMs = 0;
    QString server;
    // The login BuildConnectionString found; none when the run ended before it looked.
    std::optional<db::LoginUsed> login;
    QString aliasId;
    QString databaseDesc;
    QString databaseNames;
    ScriptFileFacts file;
    qsizetype linesSent = 0;
    QList<qsizetype> droppedLines;
    QStringList outcome; // the outcome window's lines as shown (empty trailing lines left out)
    bool allOrNothing = false; // the batch sent inside one transaction of the program's
    QString whatStays;         // what stays of the script, where the run can say
    QString stop;              // how a stop the user asked for ended the run; empty without one
    db::BatchReport report;
    // The record written before the batch left; none when the run stopped before that.
    std::optional<AppendResult> beforeSending;
};

// The record of a run: the facts, the user and machine, and each server message with the
// file line its batch line maps to.
journalrecord::RunRecord recordOf(const RunFacts &facts);

// The server's messages of the run, each with the file line its batch line maps to.
QList<journalrecord::RecordedMessage> recordedMessages(const RunFacts &facts);

// The journal's file name for a run started on `date`.
QString journalFileName(const QDate &date);

// The folders tried in turn: Logs beside the program, then Logs in the user's application
// data folder.
QStringList journalFolders();

// Appends a whole record of `record` to the month's journal in the first of `folders` that
// takes it: one write of the whole record, flushed to the disk; nothing written before is
// changed. A record that could not be written whole is taken back out.
AppendResult appendRecord(const journalrecord::RunRecord &record, const QStringList &folders);

// The same for one part of a run's record; `links.previousHash` and `links.chainBroken` are
// filled from the journal it is appended to. Before the record is chained, the record it
// follows is checked (its own SHA-256, its end, its link to the one before it); where the
// chain is broken, the new record says where.
AppendResult appendRecord(const journalrecord::RunRecord &record, journalrecord::RecordPart part,
                          const journalrecord::RecordLinks &links, const QStringList &folders);

// Before the batch leaves: records what is being sent, in facts.beforeSending.
void recordSending(RunFacts &facts);

// The run's one call at its end, before the outcome window: the outcome record of a run whose
// first record is written (in that record's file when it can), or else one whole record.
AppendResult recordRun(const RunFacts &facts);

// What the user is told when the journal went to the user's folder rather than beside the
// program; empty when it went beside the program or nowhere.
QString elsewhereNotice(const AppendResult &written);

// The operating-system user running the program; empty when it cannot be told.
QString operatingSystemUser();

} // namespace runjournal
