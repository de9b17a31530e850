#pragma once

#include "components/scriptview/scripttext.h"

#include <QString>

namespace scriptfile {

// The largest script file that is loaded. The view keeps the text as UTF-16, two bytes a
// character, so a file at this limit takes at most 1 GiB besides its line index.
constexpr qint64 kMaxBytes = qint64(512) << 20;

// Reads and decodes a script file whole (toolkit/textfile.h) and indexes its lines.
// Throws toolkit::Failure; never returns part of a file. Touches no widget, so it may run
// on a worker thread.
ScriptText load(const QString &path, qint64 maxBytes = kMaxBytes);

} // namespace scriptfile
