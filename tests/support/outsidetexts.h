#pragma once

// Texts from outside the project, read where they lie (see tests/support/CMakeLists.txt).

#include "toolkit/codepage.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The path of a public script: ../shared/realscripts/NAME beside the clone.
inline QString realScriptPath(const QString &name)
{
    return QStringLiteral(REALSCRIPTS_DIR "/") + name;
}

// A file's bytes; fails the test when it cannot be read.
inline QByteArray outsideFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString() << ": "
                      << file.errorString().toStdString();
        return QByteArray();
    }
    return file.readAll();
}

// The words of Debian's Persian dictionary (a count on the first line, then a word a line).
// Fails the test when the dictionary is missing: scripts/setup installs it (myspell-fa).
inline QStringList persianDictionaryWords()
{
    const QByteArray bytes = outsideFileBytes(QStringLiteral(PERSIAN_DICTIONARY));
    QStringList words = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return words;
    const qsizetype count = words.takeFirst().trimmed().toLongLong();
    EXPECT_EQ(words.size(), count) << "words in " PERSIAN_DICTIONARY;
    for (QString &word : words)
        word = word.section(QLatin1Char('/'), 0, 0).trimmed(); // affix flags, if any, dropped
    return words;
}

// Whether `bytes` are valid UTF-8: Qt gives back the same bytes only then, since it reads
// whatever is not UTF-8 as U+FFFD.
inline bool isValidUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// A Persian text as the Windows Arabic code page writes it. The code page has no Persian
// yeh (U+06CC): it is written as the Arabic yeh (U+064A), as cp1256 editors do.
inline QByteArray persianInCp1256(QString text)
{
    text.replace(QChar(0x06CC), QChar(0x064A));
    bool ok = false;
    const QByteArray bytes = toolkit::toCp1256(text, &ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return bytes;
}
