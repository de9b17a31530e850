#pragma once

#include "connection/connectionstring.h"

#include <QString>

namespace db {

// The program's settings file, Options/ScriptRunner.ini under the program's folder; its
// section [Connection] holds the service's and the server connection's settings, its
// section [Run] those of a script run.
QString programSettingsFile();

// The ODBC driver used when the settings file names none.
QString defaultOdbcDriver();

// The longest driver name, in bytes of UTF-8, that the driver manager takes: unixODBC
// copies the name into a buffer of 1,001 bytes and aborts the program on a longer one.
inline constexpr qsizetype kMaxOdbcDriverNameBytes = 1000;

// The ODBC driver the service connects through: `OdbcDriver` in section [Connection] of
// Options/ScriptRunner.ini under the program's folder, or defaultOdbcDriver() when the
// file or the key is missing or blank. Throws DbError naming the setting when the name is
// longer than kMaxOdbcDriverNameBytes.
QString configuredOdbcDriver();

// How the service protects its link to the server: `Encrypt` in section [Connection] of the
// settings file. "no" (or a missing or blank value) keeps the OLE DB provider's way: the
// login protected, the data not encrypted, no certificate check; "yes" encrypts everything
// and checks the server's certificate; "unchecked" encrypts everything without checking it.
// Letter case does not matter. Throws DbError naming the setting for any other value: a
// slip must not quietly weaken or strengthen the link.
Encryption configuredEncryption();

// The ODBC driver and how the link to the server is protected: what every connection of the
// service is made with.
struct DriverSettings {
    QString odbcDriver;
    Encryption encryption = Encryption::LoginOnly;
};

// configuredOdbcDriver() and configuredEncryption() together; throws as they do.
DriverSettings configuredDriverSettings();

// The seconds a script may run when the settings file says nothing: the service's default
// for a command.
constexpr int kDefaultCommandTimeout = 30;

// The seconds a script may run: `CommandTimeout` in section [Run] of the settings file, 0 to
// wait for good. A missing, blank, malformed or negative value gives kDefaultCommandTimeout,
// so that a slip in the file never makes a run wait for good.
int configuredCommandTimeout();

// Whether the window runs a script all or nothing: `AllOrNothing` in section [Run] of the
// settings file, "yes" or "no" in any letter case; missing or blank is no. Throws DbError
// naming the setting for any other value: a slip must not quietly run a script half-way.
bool configuredAllOrNothing();

} // namespace db
