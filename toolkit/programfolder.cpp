/*
 * Finds the program's folder, the executable's folder unless a test override is set, and builds
 * native paths from it. Every result goes through programFolderNative(), which cleans the path and
 * converts its separators.
 */
#include "toolkit/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace toolkit {

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}

QString programFolderNative()
{
    // An empty override means none is set.
    const QString folder =
        overrideFolder().isEmpty() ? QCoreApplication::applicationDirPath() : overrideFolder();
    // cleanPath drops a trailing separator except on a root, which keeps its own.
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}
} // namespace

QString programFolderWithoutSeparator()
{
    return programFolderNative();
}

QString programFolderWithSeparator()
{
    QString folder = programFolderNative();
    // A root already ends with a separator, so it is not doubled.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString programFile(const QString &relativePath)
{
    return programFolderWithSeparator() + QDir::toNativeSeparators(relativePath);
}

void setProgramFolderForTesting(const QString &folder)
{
    overrideFolder() = folder;
}

} // namespace toolkit
