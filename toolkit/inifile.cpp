#include "toolkit/inifile.h"

#include "toolkit/boundedfile.h"
#include "toolkit/failure.h"
#include "toolkit/filesizelimit.h"

#include <QSaveFile>

namespace toolkit {

namespace {

Failure unableToWrite(const QString &path)
{
    return Failure(QStringLiteral("Unable to write to %1").arg(path));
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    const BoundedRead read = readRegularFile(m_path, kMaxBytes);
    if (read.isComplete())
        m_document = IniDocument(read.bytes);
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    return m_document.value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    const int value = readString(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return m_document.value(section, key).has_value();
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const BoundedRead current = readRegularFile(m_path, kMaxBytes);
    if (current.status != BoundedRead::Complete && current.status != BoundedRead::Missing)
        throw unableToWrite(m_path);
    IniDocument document(current.bytes);
    if (!document.setValue(section, key, value))
        throw unableToWrite(m_path);

    // A write past the file-size limit must fail here, not kill the program.
    ignoreFileSizeLimitSignal();
    // QSaveFile writes beside the file and renames over it; a missing folder fails here.
    // Unbuffered: a buffered QSaveFile meets a full disk only when it flushes inside
    // commit(), which then still replaces the old file with the part that was written.
    // Every failure has to be seen before the commit, which alone replaces the file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw unableToWrite(m_path);
    const QByteArray bytes = document.bytes();
    // Without a commit the temporary file is removed and the old file stays.
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError || !file.commit())
        throw unableToWrite(m_path);
    m_document = std::move(document);
}

} // namespace toolkit
