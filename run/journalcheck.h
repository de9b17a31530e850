#pragma once

#include "toolkit/sha256.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

// Checking a run journal: every record must be whole, hold no raw control character, match
// its own SHA-256 and name the SHA-256 of the record before it, so a record edited or removed
// after it was written shows. What a chain kept in the file itself cannot show is the
// newest records removed whole, or records rewritten with their SHA-256 lines computed anew
// by someone who can write the folder.
namespace journalcheck {

// A record as the verdict names it.
struct RecordPlace {
    int record = 0;     // 1-based
    qsizetype line = 0; // the line of the file where it starts
    QString title;      // its first line after "==== Script run ", bounded, as read
};

struct CheckResult {
    bool holds = true;
    int records = 0;          // whole records read before the first broken one (all when it holds)
    int brokenRecord = 0;     // 1-based; 0 when all hold (the last broken one, when asked)
    qsizetype brokenLine = 0; // the line of the file where the broken record starts
    QString brokenTitle;      // the broken record's first line after "==== Script run "
    QString why;              // what is wrong with it
    // Runs whose record says their batch was being sent, with no outcome record after it.
    int outcomesNotKnown = 0;
    RecordPlace lastOutcomeNotKnown;
};

// Reads a journal's text piece by piece, in bounded memory whatever its lines hold.
class ChainReader {
public:
    // Which broken record the result names: the first, where reading stops, or the last.
    enum class Breaks { First, Last };
    // `midFile`: the text starts at a record inside a file; that first record is read only
    // for the SHA-256 the record after it names, and outcomes of runs before it are not
    // looked for.
    explicit ChainReader(bool midFile = false, Breaks breaks = Breaks::First);
    void feed(QByteArrayView bytes);
    CheckResult finish();

private:
    struct Record {
        RecordPlace place;
        bool outcome = false;       // an outcome record
        bool beforeSending = false; // a run record written before its batch left
        QByteArray runRecordHash;   // an outcome record's run record
        std::optional<QByteArray> ownHash;
        QByteArray computedOwnHash; // of its text before its own SHA-256 line
        QByteArray previous;        // the previous-record line's value
        // Where the record's last lines stand: it must end with the previous-record line
        // and an empty line.
        enum class End { Open, PreviousLine, PreviousLineThenEmpty };
        End end = End::Open;
        qsizetype rawControlLine = 0; // first line holding a raw control character
        char32_t rawControl = 0;
    };

    void takeLine(QByteArrayView piece, bool ends);
    void decideLine();
    void lineEnded();
    void openRecord();
    void closeRecord();
    void judgeRecord();
    void fail(const QString &why);
    void feedHashes(QByteArrayView bytes);
    void checkControls(QByteArrayView bytes);

    bool m_midFile;
    Breaks m_breaks;
    int m_recordsSeen = 0;
    CheckResult m_result;
    bool m_stopped = false;
    bool m_inRecord = false;
    Record m_record;
    std::optional<toolkit::Sha256> m_recordHash;
    std::optional<toolkit::Sha256> m_bodyHash;
    bool m_bodyOpen = true;
    QByteArray m_previousHash;  // hash of the record before the current one
    bool m_seenOwnHash = false; // a record with its own SHA-256 line was read
    // The line being read: its first bytes (bounded), its length, whether its kind is known.
    QByteArray m_line;
    qsizetype m_lineLength = 0;
    qsizetype m_lineNumber = 1;
    bool m_lineDecided = false;
    // The last bytes seen, for the characters UTF-8 writes in two or three bytes.
    char m_recent[2] = {0, 0};
    QHash<QByteArray, RecordPlace> m_awaitingOutcome;
};

// Checks a journal's whole text.
CheckResult checkJournalText(QByteArrayView text);

// Where a broken chain was found, in one bounded line with control characters escaped:
// "record N (line L), the run of T: why".
QString brokenPlace(const CheckResult &result);

// What `--check-journal` prints for a result: one short line.
QString describe(const CheckResult &result, const QString &path);

// What a chain kept in the journal itself can and cannot show, printed after the verdict.
QString chainLimits();

// Text from a journal or a command line made safe to print on one line of a terminal:
// control characters escaped, cut to `maxChars` characters.
QString printable(const QString &text, qsizetype maxChars);

// Checks the journal file at `path`, prints the outcome to standard output (or, for a
// file that cannot be read, to standard error) and returns the exit code: 0 when every
// record holds, 1 otherwise.
int checkJournalFile(const QString &path);

// The program's one command-line option: `--check-journal FILE`. Returns the exit code when
// the arguments ask for it (or are not understood), nothing when the program starts as usual.
std::optional<int> runCommandLine(int argc, char **argv);

} // namespace journalcheck
