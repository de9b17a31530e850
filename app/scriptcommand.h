#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Turning the script view's lines into the one batch the server runs, and a line the server
// names in that batch back into a line of the file.
namespace scriptcommand {

// Whether `line` is a batch separator: with every character of code 0 to 32 stripped from
// both ends and the letters A to Z (only those) folded to lower case, it reads "go".
bool isSeparatorLine(QStringView line);

// Whether the text holds nothing but characters of codes 0 to 32 (or nothing at all): the
// database service's rule (db::holdsOnlyBlanks), so that the run and the service agree.
bool holdsOnlyBlanks(QStringView text);

// The batch: the lines that are not separators, each whole and unchanged and followed by
// CR LF, and where the dropped ones stood.
struct ScriptCommand {
    QString text;
    qsizetype lineCount = 0; // lines in the batch
    // The file line (1-based, as the view shows it) of each dropped separator, ascending.
    QList<qsizetype> droppedLines;
};

// Builds the batch from `lineCount` lines in view order; `lineAt(i)` gives line i (0-based)
// as a QStringView. The text is sized first and then filled, so a large script is copied
// once.
template <typename LineAt> ScriptCommand buildScriptCommand(qsizetype lineCount, LineAt &&lineAt)
{
    ScriptCommand command;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < lineCount; ++i) {
        const QStringView line = lineAt(i);
        if (isSeparatorLine(line))
            command.droppedLines.append(i + 1);
        else
            characters += line.size() + 2;
    }
    command.text.reserve(characters);
    qsizetype dropped = 0;
    for (qsizetype i = 0; i < lineCount; ++i) {
        if (dropped < command.droppedLines.size() && command.droppedLines.at(dropped) == i + 1) {
            ++dropped;
            continue;
        }
        command.text.append(lineAt(i));
        command.text.append(u"\r\n");
    }
    command.lineCount = lineCount - command.droppedLines.size();
    return command;
}

// The file line of a line the server named. `reportedLine` is what the driver gives: the
// server's line in the batch, 1-based, cut to 16 bits (so line 65,537 reads as 1). When the
// batch is long enough for the cut to make a line ambiguous, when the line is 0 or lies
// past the batch's end, there is no answer rather than a wrong one.
std::optional<qsizetype> fileLineOfBatchLine(int reportedLine, qsizetype batchLineCount,
                                             const QList<qsizetype> &droppedLines);

} // namespace scriptcommand
