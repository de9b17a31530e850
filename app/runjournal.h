#pragma once

#include "app/journalrecord.h"
#include "components/scriptview/scripttext.h"
#include "connection/serverconnection.h"
#include "connection/servermessage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The run journal: every run of a script, success or failure, appended as one record to
// Logs/ScriptRunner-YYYY-MM.log beside the program (or, when that cannot be written, in the
// user's own application data folder), each record naming the SHA-256 of the one before it.
namespace runjournal {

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
    db::BatchReport report;
};

// The record of a run: the facts, the user and machine, and each server message with the
// file line its batch line maps to.
journalrecord::RunRecord recordOf(const RunFacts &facts);

// The journal's file name for a run started on `date`.
QString journalFileName(const QDate &date);

// The folders tried in turn: Logs beside the program, then Logs in the user's application
// data folder.
QStringList journalFolders();

struct AppendResult {
    QString path;  // the file the record went to; empty when it went nowhere
    QString error; // why it could not be written anywhere; empty when it was written
};

// Appends `record` to the month's journal in the first of `folders` that takes it: one write
// of the whole record, flushed to the disk; nothing written before is changed. A record
// that could not be written whole is taken back out.
AppendResult appendRecord(const journalrecord::RunRecord &record, const QStringList &folders);

// The run's one call, before the outcome window: records the run and returns empty text, or
// the message for the error box shown after the outcome window.
QString recordRun(const RunFacts &facts);

// The operating-system user running the program; empty when it cannot be told.
QString operatingSystemUser();

} // namespace runjournal
