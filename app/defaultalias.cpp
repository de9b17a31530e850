#include "app/defaultalias.h"

#include "connection/setupfile.h"
#include "toolkit/boundedfile.h"
#include "toolkit/codepage.h"
#include "toolkit/linereader.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFile>

QString defaultAliasFileName()
{
    return toolkit::programFolderWithoutSeparator() + QDir::separator() +
           QStringLiteral("DefAlias.dat");
}

QString readDefaultAliasKey(QIODevice &device)
{
    // The set-up file's line rules and its bound.
    toolkit::LineReader reader(device, db::kSetupFileCapBytes);
    QByteArray line;
    if (!reader.atEnd()) {
        line = reader.readLine();
        if (reader.failed())
            line.clear();
    }
    const QString key = toolkit::fromCp1256(line);
    return key.isEmpty() ? QStringLiteral("0") : key;
}

QString readDefaultAliasKey(const QString &path)
{
    // Only a regular file: a FIFO or a device must not block or flood the start-up.
    QFile file;
    if (!toolkit::openRegularFile(file, path))
        return QStringLiteral("0");
    return readDefaultAliasKey(file);
}
