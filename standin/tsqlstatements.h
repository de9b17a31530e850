#pragma once

#include "batchtext.h"

#include <string>
#include <vector>

namespace standin {

// The rules of the stand-in's own T-SQL statements that need no session (the statements
// themselves are BatchRunner's, in tsqlstatements.cpp).

// "hh:mm[:ss[.mmm]]" as milliseconds, or -1 when malformed or beyond 24 hours.
long long parseWaitforDelay(const std::string &text);
// RAISERROR's printf-like formatting: %d %i %u %s %x %o with flags and widths skipped.
std::string formatRaiserrorText(const std::string &format, const std::vector<Lexeme> &args);

} // namespace standin
