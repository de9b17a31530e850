#pragma once

#include "script/scripttext.h"

#include <QList>
#include <QString>

#include <optional>

// A script run all or nothing: inside one transaction that the program begins through the
// driver (XACT_ABORT on), committed when the batch succeeded and rolled back otherwise. What
// stays is told as it is: a script may end the program's transaction itself with its own
// COMMIT or ROLLBACK, which the program learns from @@TRANCOUNT after the batch and from the
// script's text.
namespace allornothing {

// The file lines (1-based) of the script's own COMMIT and ROLLBACK statements: the words in
// code, not in comments, strings or quoted names, read by the batch's own lexical rules.
QList<qsizetype> ownTransactionEnds(const ScriptText &script);

// How the batch came back.
struct BatchEnd {
    enum class Kind {
        Succeeded,
        Failed,  // the server reported an error, the connection still open
        Stopped, // the user's stop: the connection was closed, the server rolls back
        Lost,    // the connection is gone: the server rolls back what was open
    };
    Kind kind = Kind::Succeeded;
    // @@TRANCOUNT after the batch, when it could be read.
    std::optional<int> tranCount;
    // The first error's number, and its file line when known.
    int errorNumber = 0;
    std::optional<qsizetype> errorFileLine;
};

// What the program does, and what it can say stays.
struct Verdict {
    enum class Action { Commit, Rollback, Nothing };
    Action action = Action::Nothing;
    // The run counts as succeeded only when the program commits after a batch that
    // succeeded.
    bool succeeded = false;
    // Nothing of the script stays: the window adds its Persian sentence for this.
    bool nothingStayed = false;
    // What stays, in English, for the command line and the journal.
    QString whatStays;
    // Why a batch that succeeded is not committed (a transaction the script left open, a
    // count that could not be read); empty otherwise.
    QString failure;
};

Verdict decide(const BatchEnd &end, const QList<qsizetype> &ownEnds);

// When the commit itself failed: nothing was committed by it (the server rolls back as the
// connection closes).
Verdict commitFailed(const QString &serverText, const QList<qsizetype> &ownEnds);

} // namespace allornothing
