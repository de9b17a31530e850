#pragma once

#include <QByteArray>

namespace db {

// The password in InitPrg.txt is stored scrambled: each of its first ten bytes is shifted
// by a fixed amount, up or down, modulo 256. Blanks are never shifted, and bytes after
// the tenth are stored as they are. Both directions work on the 8-bit bytes of the file,
// before any code page is applied.

// Turns the stored password back into plain bytes. Same length as its argument.
QByteArray UnscramblePassword(const QByteArray &scrambled);

// The inverse, for writing a set-up file. Because a blank is never shifted, one byte
// value per position cannot be written (the one whose scrambled form would be a blank);
// such a password throws toolkit::Failure naming the position. Every other password
// comes back unchanged through UnscramblePassword.
QByteArray ScramblePassword(const QByteArray &plain);

// The plain byte that cannot be written at a position (1 to 10), see ScramblePassword.
unsigned char unwritablePasswordByte(int position);

} // namespace db
