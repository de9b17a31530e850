#pragma once

#include "connection/connectionparams.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace db {

// InitPrg.txt, the connection set-up file beside the executable: six lines, each a label
// of fixed length followed directly by its value, 8-bit text in the Windows Arabic code
// page. Line 1 server, 2 ignored, 3 integrated-security flag, 4 ignored, 5 login name,
// 6 scrambled password. The set-up program writes it; the program only reads it.

// Label lengths in bytes, line 1 to 6. Only their number matters, never their text.
inline constexpr int kSetupLabelBytes[6] = {11, 9, 20, 8, 7, 9};

// The largest set-up file read. A real one holds a few hundred bytes; a larger file is
// treated as one that cannot be read, and no more than one byte past this is read from it.
inline constexpr qint64 kSetupFileCapBytes = 64 * 1024;

// The name checked for presence: the program folder with its trailing separator,
// then "InitPrg.txt".
QString setupFileFirstName();

// The name actually read: the program folder without its trailing separator (the root
// keeps its separator), the platform's separator, then "InitPrg.txt". Ordinarily the
// same file as the first name.
QString setupFileSecondName();

enum class SetupFileResult {
    Missing, // no InitPrg.txt in the program folder: the record is untouched
    Read,    // the record has been filled, possibly with empty values
};

// Whether a set-up file of that name exists, as the platform's file-exists test answers:
// anything but a folder (or a link to one) counts.
bool setupFileExists(const QString &path);

// Reads the set-up file into `params`. Missing only when no file of the first name exists
// (a folder of that name does not count). Never throws. `Password` is set only when the
// second name exists.
SetupFileResult readSetupFile(ConnectionParams &params);

// The part of reading after the presence check: sets ServerName and LoginName empty and
// IntegratedFlag "1"; if no file named `path` exists, stops there. Otherwise reads the six
// lines. An entry that is not a regular file (a FIFO, a device, a socket), a file over
// kSetupFileCapBytes or one that cannot be opened gives empty values; a read that fails
// part way gives empty values for every line not read completely. Never throws.
void readSetupValues(const QString &path, ConnectionParams &params);

// Reads the six lines from an open device and stores their values (ServerName,
// IntegratedFlag, LoginName, Password; a missing line gives an empty value).
void readSetupLines(QIODevice &device, ConnectionParams &params);

// A complete set-up file as the set-up program writes it: six labelled lines, CR LF,
// cp1256, with the password scrambled. Throws toolkit::Failure when a value cannot be
// written: a character outside cp1256, a line break in a value, or a password that the
// scrambling cannot carry (see ScramblePassword, or a scrambled byte that is a line break).
QByteArray composeSetupFile(const QString &serverName, const QString &integratedFlag,
                            const QString &loginName, const QString &plainPassword);

} // namespace db
