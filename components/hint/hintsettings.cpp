#include "components/hint/hintsettings.h"

#include "toolkit/inifile.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFileInfo>

namespace hint {

namespace {
constexpr int kShow = 1;
constexpr int kDeclined = 0;
} // namespace

QString OptionsFolder()
{
    return toolkit::programFolderWithSeparator() + QStringLiteral("Options") + QDir::separator();
}

bool PathExists(const QString &path)
{
    // A dangling link is an entry too, though it leads nowhere.
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

QString hintSettingsPath()
{
    return OptionsFolder() + QStringLiteral("Hint.INI");
}

bool hintDeclined(const QString &section, const QString &key)
{
    const QString path = hintSettingsPath();
    if (!PathExists(path))
        return false;
    return toolkit::IniFile(path).readInteger(section, key, kShow) == kDeclined;
}

void declineHint(const QString &section, const QString &key)
{
    // Fails with "Unable to write to <path>" and leaves the file as it was.
    toolkit::IniFile(hintSettingsPath()).writeString(section, key, QString::number(kDeclined));
}

} // namespace hint
