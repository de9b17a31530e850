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

QString configuredOdbcDriver()
{
    const toolkit::IniFile settings(
        toolkit::programFile(QStringLiteral("Options/ScriptRunner.ini")));
    const QString driver =
        settings.readString(QStringLiteral("Connection"), QStringLiteral("OdbcDriver")).trimmed();
    return driver.isEmpty() ? defaultOdbcDriver() : driver;
}

} // namespace db
