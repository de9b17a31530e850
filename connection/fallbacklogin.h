#pragma once

#include <QString>

namespace db {

// The login tried when the set-up file's login fails: an administrator login of the
// server, kept in section [Connection] of Options/ScriptRunner.ini under the program's
// folder, keys FallbackLoginName and FallbackPassword. Nothing is built into the program.
struct FallbackLogin {
    bool isSet = false; // a login name is configured and may be used
    QString name;
    QString password;
    // A login name is configured, but in a file that others can read or change, so it is
    // not used (its password is then not read either).
    bool refusedAsShared = false;
};

// The settings file that holds the fallback login.
QString fallbackLoginFile();

// The settings file is read as the Windows profile functions read INI files: values are
// trimmed, so a password with blanks at its ends is written in quotes
// (FallbackPassword=" p;w, x "); nothing else is escaped. The blanks then reach the server:
// the connection strings quote such values.

// Reads the fallback login afresh. It counts as set when FallbackLoginName is not empty
// and, on POSIX systems, the file grants no access to group or others (as with .pgpass):
// a password that others can read is not used, and neither is its login.
FallbackLogin readFallbackLogin();

// What to tell the user about `login` when its file holds a fallback login that is not used,
// and why; empty when there is nothing to tell.
QString unusedFallbackLoginNotice(const FallbackLogin &login);

} // namespace db
