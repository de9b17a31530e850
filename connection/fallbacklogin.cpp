#include "connection/fallbacklogin.h"

#include "connection/servicesettings.h"
#include "toolkit/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace db {

namespace {

const QString kSection = QStringLiteral("Connection");

// The password file must be private to its owner.
bool isPrivateToOwner(const QString &path)
{
#ifdef Q_OS_UNIX
    constexpr QFile::Permissions groupOrOther = QFile::ReadGroup | QFile::WriteGroup |
                                                QFile::ExeGroup | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther;
    return (QFileInfo(path).permissions() & groupOrOther) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

} // namespace

QString fallbackLoginFile()
{
    return db::programSettingsFile();
}

FallbackLogin readFallbackLogin()
{
    const QString path = fallbackLoginFile();
    if (!QFileInfo(path).isFile())
        return {};
    const toolkit::IniFile ini(path);
    FallbackLogin login;
    login.name = ini.readString(kSection, QStringLiteral("FallbackLoginName"));
    if (login.name.isEmpty())
        return {};
    if (!isPrivateToOwner(path)) {
        FallbackLogin refused;
        refused.refusedAsShared = true;
        return refused;
    }
    login.password = ini.readString(kSection, QStringLiteral("FallbackPassword"));
    login.isSet = true;
    return login;
}

QString unusedFallbackLoginNotice(const FallbackLogin &login)
{
    if (!login.refusedAsShared)
        return {};
    return QStringLiteral("The fallback login in %1 is not used: other users of this computer "
                          "can read or change that file, and with it the login's password. "
                          "Allow its owner alone to read and write it (chmod 600) for the "
                          "fallback login to be used.")
        .arg(QDir::toNativeSeparators(fallbackLoginFile()));
}

} // namespace db
