#include "connection/servicesettings.h"

#include "connection/dberror.h"
#include "toolkit/inifile.h"
#include "toolkit/programfolder.h"

namespace db {

QString defaultOdbcDriver()
{
#ifdef Q_OS_WIN
    // Microsoft's current driver; the connection string says its encryption explicitly, so
    // that its default (encrypt and check the certificate) does not refuse the usual server.
    return QStringLiteral("ODBC Driver 18 for SQL Server");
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

Encryption configuredEncryption()
{
    const toolkit::IniFile settings(programSettingsFile());
    const QString value =
        settings.readString(QStringLiteral("Connection"), QStringLiteral("Encrypt")).toLower();
    if (value.isEmpty() || value == QLatin1String("no"))
        return Encryption::LoginOnly;
    if (value == QLatin1String("yes"))
        return Encryption::Checked;
    if (value == QLatin1String("unchecked"))
        return Encryption::Unchecked;
    throw DbError(QStringLiteral("The setting Encrypt in section [Connection] of %1 must be no, "
                                 "yes or unchecked.")
                      .arg(programSettingsFile()));
}

DriverSettings configuredDriverSettings()
{
    return {configuredOdbcDriver(), configuredEncryption()};
}

int configuredCommandTimeout()
{
    const toolkit::IniFile settings(programSettingsFile());
    const int seconds = settings.readInteger(
        QStringLiteral("Run"), QStringLiteral("CommandTimeout"), kDefaultCommandTimeout);
    return seconds >= 0 ? seconds : kDefaultCommandTimeout;
}

bool configuredAllOrNothing()
{
    const toolkit::IniFile settings(programSettingsFile());
    const QString value =
        settings.readString(QStringLiteral("Run"), QStringLiteral("AllOrNothing")).toLower();
    if (value.isEmpty() || value == QLatin1String("no"))
        return false;
    if (value == QLatin1String("yes"))
        return true;
    throw DbError(QStringLiteral("The setting AllOrNothing in section [Run] of %1 must be yes or "
                                 "no.")
                      .arg(programSettingsFile()));
}

} // namespace db
