#pragma once

#include <QString>

class QIODevice;

// DefAlias.dat beside the executable: the AliasID of the default company on its first
// line. The program only reads it.

// The program folder without its trailing separator, the platform's separator, then
// "DefAlias.dat".
QString defaultAliasFileName();

// The key text of the default company: the file's first line, read as the set-up file's
// lines are and decoded from cp1256, nothing trimmed; "0" when that line is empty or the
// file is missing or cannot be read. Never throws.
QString readDefaultAliasKey(const QString &path);

// The same for a device that is open for reading.
QString readDefaultAliasKey(QIODevice &device);
