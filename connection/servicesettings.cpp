#include "connection/servicesettings.h"

#include "connection/dberror.h"
#include "toolkit/inifile.h"
#include "toolkit/programfolder.h"

namespace db {

QString defaultOdbcDriver()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ODBC Driver 17 for SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

QString programSettingsFile()
{
    return toolkit::programFile(QStringLiteral("Options/ScriptRunner.ini"));
}

QString configuredOdbcDriver()
{
    const toolkit::IniFile settings(programSettingsFile());
    // The INI reader trims values, so a blank value reads as empty.
    const QString driver =
        settings.readString(QStringLiteral("Connection"), QStringLiteral("OdbcDriver"));
    if (driver.toUtf8().size() > kMaxOdbcDriverNameBytes)
        throw DbError(
            QStringLiteral("The setting OdbcDriver in section [Connection] of %1 is "
                           "too long for the ODBC driver manager, which takes at most %2 bytes.")
                .arg(programSettingsFile())
                .arg(kMaxOdbcDriverNameBytes));
    return driver.isEmpty() ? defaultOdbcDriver() : driver;
}

int configuredCommandTimeout()
{
    const toolkit::IniFile settings(programSettingsFile());
    const int seconds = settings.readInteger(
        QStringLiteral("Run"), QStringLiteral("CommandTimeout"), kDefaultCommandTimeout);
    return seconds >= 0 ? seconds : kDefaultCommandTimeout;
}

} // namespace db
