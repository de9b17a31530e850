#include "run/allornothing.h"

#include "run/scriptcommand.h"

#include <QStringList>

namespace allornothing {

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// Whether the word at [at, at + size) of `line` stands alone.
bool isWholeWord(QStringView line, qsizetype at, qsizetype size)
{
    return (at == 0 || !isNameCharacter(line.at(at - 1))) &&
           (at + size >= line.size() || !isNameCharacter(line.at(at + size)));
}

// Where a `--` comment begins on a line that starts in `state`, or the line's end: the first
// `--` that the lexical rules read in code.
qsizetype lineCommentStart(scriptcommand::LexState state, QStringView line)
{
    for (qsizetype at = line.indexOf(u"--"); at >= 0; at = line.indexOf(u"--", at + 1)) {
        if (scriptcommand::lexLine(state, line.left(at)).kind ==
            scriptcommand::LexState::Kind::Code)
            return at;
    }
    return line.size();
}

// Whether the line holds `word` in code.
bool holdsCodeWord(scriptcommand::LexState state, QStringView line, QStringView word)
{
    qsizetype commentAt = -1; // found when first needed
    for (qsizetype at = line.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        if (!isWholeWord(line, at, word.size()))
            continue;
        if (scriptcommand::lexLine(state, line.left(at)).kind !=
            scriptcommand::LexState::Kind::Code)
            continue;
        if (commentAt < 0)
            commentAt = lineCommentStart(state, line);
        if (at < commentAt)
            return true;
    }
    return false;
}

QString linesText(const QList<qsizetype> &lines)
{
    QStringList numbers;
    for (const qsizetype line : lines)
        numbers << QString::number(line);
    return lines.size() == 1
               ? QStringLiteral("file line %1").arg(numbers.first())
               : QStringLiteral("file lines %1").arg(numbers.join(QStringLiteral(", ")));
}

// SQL Server refuses these inside a transaction: CREATE/ALTER DATABASE and others (226),
// DROP DATABASE and others (574), BACKUP and RESTORE (3021).
bool isRefusedInsideATransaction(int errorNumber)
{
    return errorNumber == 226 || errorNumber == 574 || errorNumber == 3021;
}

// What stays after a rollback, where the script's own COMMIT or ROLLBACK statements before
// it are on `ownEndsBefore`.
QString rolledBackText(const QList<qsizetype> &ownEndsBefore, Verdict *verdict)
{
    if (ownEndsBefore.isEmpty()) {
        verdict->nothingStayed = true;
        return QStringLiteral("Rolled back: nothing of this script stayed in the database.");
    }
    return QStringLiteral("Rolled back what was still open; but the script ends transactions "
                          "itself (%1): what it committed before the end, and each statement "
                          "that ran outside a transaction after that, stays in the database.")
        .arg(linesText(ownEndsBefore));
}

} // namespace

QList<qsizetype> ownTransactionEnds(const ScriptText &script)
{
    QList<qsizetype> lines;
    scriptcommand::LexState state;
    QString buffer;
    for (qsizetype i = 0; i < script.lineCount(); ++i) {
        const QStringView line = script.line(i, buffer);
        // A separator line is dropped from the batch; it holds neither word anyway.
        if (holdsCodeWord(state, line, u"COMMIT") || holdsCodeWord(state, line, u"ROLLBACK"))
            lines.append(i + 1);
        state = scriptcommand::lexLine(state, line);
    }
    return lines;
}

Verdict decide(const BatchEnd &end, const QList<qsizetype> &ownEnds)
{
    Verdict verdict;
    using Kind = BatchEnd::Kind;
    if (end.kind == Kind::Succeeded) {
        if (end.tranCount == 1) {
            verdict.action = Verdict::Action::Commit;
            verdict.succeeded = true;
            verdict.whatStays =
                QStringLiteral("Committed: what the script did stays in the database.");
            return verdict;
        }
        if (end.tranCount == 0) {
            // The script's own COMMIT or ROLLBACK ended the program's transaction.
            verdict.succeeded = true;
            verdict.whatStays =
                QStringLiteral("The script ended the program's transaction itself%1: what it "
                               "committed stays, what it rolled back does not, and each "
                               "statement after that was committed on its own. The program "
                               "had nothing left to commit.")
                    .arg(ownEnds.isEmpty() ? QString()
                                           : QStringLiteral(" (%1)").arg(linesText(ownEnds)));
            return verdict;
        }
        verdict.action = Verdict::Action::Rollback;
        verdict.failure =
            end.tranCount
                ? QStringLiteral("The script left a transaction of its own open (@@TRANCOUNT %1 "
                                 "after it), so the program did not commit.")
                      .arg(*end.tranCount)
                : QStringLiteral("The transaction's count could not be read after the script, "
                                 "so the program did not commit.");
    } else {
        // A stop or a lost connection has closed it: the server rolls back what was open.
        const bool open = end.kind == Kind::Failed && end.tranCount.value_or(1) > 0;
        verdict.action = open ? Verdict::Action::Rollback : Verdict::Action::Nothing;
    }
    // Rolled back, by the program, the server's XACT_ABORT or the closed connection. What
    // the script committed itself before that stays.
    QList<qsizetype> before;
    for (const qsizetype line : ownEnds) {
        if (!end.errorFileLine || line < *end.errorFileLine || end.kind != Kind::Failed)
            before.append(line);
    }
    QString stays = rolledBackText(before, &verdict);
    if (end.kind == Kind::Failed && isRefusedInsideATransaction(end.errorNumber))
        stays = QStringLiteral("This script cannot run all or nothing: SQL Server refuses one "
                               "of its statements inside a transaction. ") +
                stays;
    verdict.whatStays = stays;
    return verdict;
}

Verdict commitFailed(const QString &serverText, const QList<qsizetype> &ownEnds)
{
    Verdict verdict;
    verdict.failure = QStringLiteral("The commit failed: %1").arg(serverText);
    verdict.whatStays = rolledBackText(ownEnds, &verdict);
    return verdict;
}

} // namespace allornothing
