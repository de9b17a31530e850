#include "connection/servicesettings.h"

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
