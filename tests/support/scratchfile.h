#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Writes `bytes` to the file `name` in `folder` and gives its path: a test's script or text
// file.
inline QString writeScratchFile(const QTemporaryDir &folder, const QString &name,
                                const QByteArray &bytes)
{
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}
