#pragma once

#include <QString>

namespace db {

// The program's settings file, Options/ScriptRunner.ini under the program's folder; its
// section [Connection] holds the service's and the server connection's settings.
QString programSettingsFile();

// The ODBC driver used when the settings file names none.
QString defaultOdbcDriver();

// The ODBC driver the service connects through: `OdbcDriver` in section [Connection] of
// Options/ScriptRunner.ini under the program's folder, or defaultOdbcDriver() when the
// file or the key is missing or blank.
QString configuredOdbcDriver();

} // namespace db
