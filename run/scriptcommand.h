#pragma once

#include "script/scripttext.h"
#include "toolkit/largebuffer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <exception>
#include <future>
#include <new>
#include <optional>
#include <system_error>
#include <type_traits>
#include <vector>

// Turning the script view's lines into the one batch the server runs, and a line the server
// names in that batch back into a line of the file.
namespace scriptcommand {

// Whether `line` looks like a batch separator: with every character of code 0 to 32
// stripped from both ends and the letters A to Z (only those) folded to lower case, it reads
// "go". Whether it is dropped also depends on where it stands (see separatorIsDropped).
bool isSeparatorLine(QStringView line);

// Where the script stands, as the server reads it, at the start of a line: in code, inside a
// string literal ('...', N'...'), inside a quoted name ([...], "..."), or inside block
// comments (/* */ nest, `commentDepth` deep). A `--` comment always ends with its line.
struct LexState {
    enum class Kind : quint8 { Code, String, BracketName, QuotedName, BlockComment };
    Kind kind = Kind::Code;
    int commentDepth = 0; // only for BlockComment
    bool operator==(const LexState &) const = default;
};

// The state after `line` and its line break, read from `state`. One pass over the line.
LexState lexLine(LexState state, QStringView line);

// A separator line in code or in a comment is dropped; one inside a string literal or a
// quoted name is part of that text and stays, so that the stored value is not changed.
inline bool separatorIsDropped(LexState state)
{
    return state.kind == LexState::Kind::Code || state.kind == LexState::Kind::BlockComment;
}

// The batch: the lines that are not dropped separators, each whole and unchanged and
// followed by CR LF, and where the dropped ones stood.
struct ScriptCommand {
    QString text;
    qsizetype lineCount = 0; // lines in the batch
    // The file line (1-based, as the view shows it) of each dropped separator, ascending.
    QList<qsizetype> droppedLines;
};

namespace detail {

// Writes lines [from, to) that are not dropped to `out`, each followed by CR LF.
template <typename LineAt>
void writeLines(qsizetype from, qsizetype to, LineAt &lineAt, const QList<qsizetype> &droppedLines,
                QChar *out)
{
    auto nextDropped = std::lower_bound(droppedLines.cbegin(), droppedLines.cend(), from + 1);
    for (qsizetype i = from; i < to; ++i) {
        if (nextDropped != droppedLines.cend() && *nextDropped == i + 1) {
            ++nextDropped;
            continue;
        }
        const auto &line = lineAt(i);
        out = std::copy_n(line.data(), line.size(), out);
        *out++ = u'\r';
        *out++ = u'\n';
    }
}

// Into how many parts, each written by a thread of its own, a batch is written.
int batchWriters();

} // namespace detail

// Builds the batch from `lineCount` lines in view order; `lineAt(i)` gives line i (0-based)
// as a QStringView (valid until the next call) or a QString. Each line is read once to decide
// whether it is dropped. The text is sized first and then filled, so a large script is copied
// once. A large batch is filled in parts by several threads, each with its own copy of
// `lineAt`: copies must be callable at the same time.
//
// `viewText`, when given, is the text the lines are views into. When the batch would equal it
// (nothing dropped, every line followed by CR LF, the last one included) the batch shares it
// instead of copying it: a script without separators then costs no second copy of its text.
template <typename LineAt>
ScriptCommand buildScriptCommand(qsizetype lineCount, LineAt &&lineAt,
                                 const QString &viewText = QString())
{
    ScriptCommand command;
    qsizetype characters = 0;
    LexState state;
    // Where the next line starts if the batch is `viewText` itself; null once it is not.
    const QChar *sameAsView = viewText.isEmpty() ? nullptr : viewText.constData();
    const QChar *const viewEnd = viewText.constData() + viewText.size();
    // The parts split the lines evenly; where each part's text starts in the batch.
    const int writers = detail::batchWriters();
    const int parts = lineCount >= writers ? writers : 1;
    const auto firstLineOf = [lineCount, parts](int part) { return lineCount * part / parts; };
    std::vector<qsizetype> partStarts(size_t(parts), 0);
    int nextPart = 1;
    for (qsizetype i = 0; i < lineCount; ++i) {
        if (nextPart < parts && i == firstLineOf(nextPart))
            partStarts[size_t(nextPart++)] = characters;
        // A QStringView or a QString: either lives to the end of this turn.
        const auto &line = lineAt(i);
        // A separator line holds nothing that changes the state.
        if (isSeparatorLine(line) && separatorIsDropped(state)) {
            command.droppedLines.append(i + 1);
            sameAsView = nullptr;
            continue;
        }
        characters += line.size() + 2;
        state = lexLine(state, line);
        if (sameAsView) {
            const QChar *const lineEnd = line.data() + line.size();
            sameAsView = line.data() == sameAsView && viewEnd - lineEnd >= 2 &&
                                 lineEnd[0] == u'\r' && lineEnd[1] == u'\n'
                             ? lineEnd + 2
                             : nullptr;
        }
    }
    command.lineCount = lineCount - command.droppedLines.size();
    if (sameAsView == viewEnd && lineCount > 0) {
        command.text = viewText;
        return command;
    }
    command.text = QString(characters, Qt::Uninitialized);
    toolkit::adviseLargeBuffer(command.text.data(), characters * qint64(sizeof(char16_t)));
    QChar *const out = command.text.data();
    // A batch of many megabytes costs more in faults on its fresh memory, taken as each page
    // is first written, than in copying: threads on other cores take their parts' faults at
    // the same time. A small batch is written here alone.
    constexpr qsizetype kCharactersWorthAThread = 4 * 1024 * 1024;
    std::vector<std::future<void>> others;
    others.reserve(size_t(parts));
    for (int part = 1; part < parts && characters >= kCharactersWorthAThread; ++part) {
        try {
            others.push_back(
                std::async(std::launch::async, [part, &firstLineOf, &command, &partStarts, out,
                                                copy = std::decay_t<LineAt>(lineAt)]() mutable {
                    detail::writeLines(firstLineOf(part), firstLineOf(part + 1), copy,
                                       command.droppedLines, out + partStarts[size_t(part)]);
                }));
        } catch (const std::system_error &) {
            break; // no thread to be had: the rest is written here
        } catch (const std::bad_alloc &) {
            break; // nor the room to start one; writing here needs none
        }
    }
    const int writtenElsewhere = int(others.size());
    detail::writeLines(firstLineOf(0), firstLineOf(1), lineAt, command.droppedLines, out);
    for (int part = writtenElsewhere + 1; part < parts; ++part)
        detail::writeLines(firstLineOf(part), firstLineOf(part + 1), lineAt, command.droppedLines,
                           out + partStarts[size_t(part)]);
    // Every part is waited for before a failure of one is passed on.
    std::exception_ptr failure;
    for (std::future<void> &other : others) {
        try {
            other.get();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return command;
}

// The batch of a script as the view holds it, the way the run builds it: each line read into
// a buffer of its own reader (a text held as bytes decodes into it), and the view's text
// shared when the batch equals it.
ScriptCommand buildScriptCommand(const ScriptText &script);

// The file line of a line the server named. `reportedLine` is what the driver gives: the
// server's line in the batch, 1-based, cut to 16 bits (so line 65,537 reads as 1). When the
// batch is long enough for the cut to make a line ambiguous, when the line is 0 or lies
// past the batch's end, there is no answer rather than a wrong one.
std::optional<qsizetype> fileLineOfBatchLine(int reportedLine, qsizetype batchLineCount,
                                             const QList<qsizetype> &droppedLines);

} // namespace scriptcommand
