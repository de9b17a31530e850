#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Checking a run journal: every record must be whole and name the SHA-256 of the record
// before it, so a record edited or removed after it was written shows.
namespace journalcheck {

struct CheckResult {
    bool holds = true;
    int records = 0;          // whole records read before the first broken one (all when it holds)
    int brokenRecord = 0;     // 1-based; 0 when all hold
    qsizetype brokenLine = 0; // the line of the file where the broken record starts
    QString why;              // what is wrong with it
};

// Checks a journal's whole text.
CheckResult checkJournalText(QByteArrayView text);

// What `--check-journal` prints for a result.
QString describe(const CheckResult &result, const QString &path);

// Checks the journal file at `path`, prints the outcome to standard output (or, for a
// file that cannot be read, to standard error) and returns the exit code: 0 when every
// record holds, 1 otherwise.
int checkJournalFile(const QString &path);

// The program's one command-line option: `--check-journal FILE`. Returns the exit code when
// the arguments ask for it (or are not understood), nothing when the program starts as usual.
std::optional<int> runCommandLine(int argc, char **argv);

} // namespace journalcheck
