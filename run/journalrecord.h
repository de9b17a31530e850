#pragma once

#include "connection/servermessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One record of the run journal: what a run was, where and by whom, and everything the
// server said, as plain UTF-8 text a person reads in any editor.
namespace journalrecord {

// A message of the server with the place in the file it names.
struct RecordedMessage {
    db::ServerMessage message;
    // The file line the message's batch line maps to; none when the message names a module
    // (`message.procedure`), names no line, or the line cannot be told.
    std::optional<qsizetype> fileLine;
};

struct RunRecord {
    QDateTime started; // local time; written with its UTC offset
    qint64 durationMs = 0;
    QString osUser;
    QString machine;
    QString server;
    // Whether a login was looked for (a run refused before it is not), and which worked.
    enum class Login { NotTried, NoneWorked, Named, Integrated };
    Login loginState = Login::NotTried;
    QString login; // the login's name, for Login::Named
    bool fallbackLoginUsed = false;
    QString aliasId;
    QString databaseDesc;
    QString databaseNames;
    QString scriptPath;      // empty when not known
    qint64 scriptSize = -1;  // bytes; -1 when not known
    QByteArray scriptSha256; // 32 bytes; empty when not known
    QString scriptEncoding;  // empty when not known
    qsizetype linesSent = 0;
    QList<qsizetype> droppedLines; // file lines of the separator lines dropped
    QStringList outcome;           // the outcome window's lines, as shown
    bool allOrNothing = false;     // sent inside one transaction of the program's
    QString whatStays;             // what stays of the script (all or nothing); may be empty
    QString stop;                  // a stop the user asked for, in words; empty without one
    QList<RecordedMessage> messages;
    qint64 rowsAffected = -1; // -1 when the server reported no count
};

// The first line of every record starts with this; no other line can (every value is
// written on its own line, after its field's name).
inline constexpr QByteArrayView kRecordStart = "==== Script run ";
// How the first line of a run's outcome record ends, after the run's start time.
inline constexpr QByteArrayView kOutcomeTitleEnd = ": outcome";
// The line of a run record written before its batch left: the run's outcome follows in an
// outcome record of its own, which names this record's SHA-256 on its kRunRecordField line.
inline constexpr QByteArrayView kBatchBeingSent =
    "Batch: being sent to the server (its outcome follows in this run's outcome record; "
    "without one: sent, outcome not known)";
inline constexpr QByteArrayView kRunRecordField = "Run record SHA-256: ";
// A line a record holds when the chain it extends was found broken as it was written.
inline constexpr QByteArrayView kChainBrokenField = "Chain found broken before this record: ";
// The record's own SHA-256, of its text before this line: an edit of the newest record shows
// though no record names it yet.
inline constexpr QByteArrayView kOwnHashField = "Record SHA-256: ";
// The last line of every record (before the empty line that ends it).
inline constexpr QByteArrayView kPreviousHashField = "Previous record SHA-256: ";
// What the first record of a file names as its previous record.
inline constexpr QByteArrayView kNoPreviousRecord = "none";

// Which record of a run is written: a run that sent its batch has two, one written before
// the batch left and its outcome after; a run that never sent one (or whose first record
// could not be written) has one whole record.
enum class RecordPart { Whole, BeforeSending, Outcome };

// How a record ties to the journal it is appended to.
struct RecordLinks {
    QByteArray previousHash;  // hashOfRecordText of the file's last record; empty for a new file
    QByteArray runRecordHash; // for RecordPart::Outcome: the run's BeforeSending record
    QString chainBroken;      // where the chain was found broken, empty when it held
};

// The record's text, ending in its own SHA-256 line, the previous record's SHA-256 line and
// an empty line.
QByteArray formatRecord(const RunRecord &record, RecordPart part, const RecordLinks &links);

// A whole record that names `previousHash` (empty for the first record of a file).
QByteArray formatRecord(const RunRecord &record, const QByteArray &previousHash);

// A value on one line: backslash, line breaks and other control characters are written as
// \\, \n, \r, \t, \u{XXXX}, so a value can never start a line of its own.
QString escapeValue(const QString &value);

// The control characters escapeValue writes escaped: a record that holds one raw was not
// written so.
bool isControlEscapedInValues(char32_t c);

// The SHA-256 of a record's text as the next record names it: lower-case hex.
QByteArray hashOfRecordText(QByteArrayView recordText);

// Where the last record of `text` starts (the start of the text when it holds no record
// start; -1 when `text` is empty). `text` may be the tail of a file: `atFileStart` says
// whether it begins at the file's start.
qsizetype lastRecordStart(QByteArrayView text, bool atFileStart);

} // namespace journalrecord
