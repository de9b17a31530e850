#pragma once

#include "script/scripttext.h"
#include "toolkit/textfile.h"

#include <QString>

namespace scriptfile {

// The largest script file that is loaded. The view keeps a cp1256 file as its bytes and any
// other as UTF-16, two bytes a character, so a file at this limit takes at most 1 GiB
// besides its line index.
constexpr qint64 kMaxBytes = qint64(512) << 20;
// No encoding gives more characters than bytes, so a script within the cap fits the view's
// 32-bit line index.
static_assert(kMaxBytes <= ScriptText::kMaxCharacters);

// Reads and decodes a script file whole, in one read (toolkit/textfile.h), indexes its lines
// and notes its facts (path, size, SHA-256, encoding). Refuses, naming the line, a file with
// bytes that are not valid in the encoding its byte-order mark names (they would reach the
// server as U+FFFD) and a text that cannot reach the server as the file says
// (firstUnsendableCharacter). Throws
// toolkit::Failure, also when memory runs out; never returns part of a file. Touches no
// widget, so it may run on a worker thread.
ScriptText load(const QString &path, qint64 maxBytes = kMaxBytes,
                const toolkit::AfterPiece &afterPiece = {});

// Where the first character stands that a script cannot send as it is, or -1: U+0000 (the
// driver reads a statement only up to it, and a text file holds none) and half of a UTF-16
// surrogate pair without its other half.
qsizetype firstUnsendableCharacter(QStringView text);

} // namespace scriptfile
