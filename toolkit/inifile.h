#pragma once

#include "toolkit/inidocument.h"

#include <QString>

namespace toolkit {

// An INI file on disk (see IniDocument for how its text is read and changed). The file is
// read and parsed once, when the object is made; a missing file reads as empty. A file that
// cannot be read whole (not a regular file, no access, over kMaxBytes, a failed read) also
// reads as empty, and is never written: writing it would lose what could not be read.
class IniFile {
public:
    // A settings file, not a data file.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    // A value that is not a whole number gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool hasKey(const QString &section, const QString &key) const;

    // Sets the key's value in the file; every other line of the file stays as it is. The
    // file is read afresh (a change made since this object was made is kept) and replaced
    // through a temporary file, so that a crash never leaves half a file. The file is
    // created when missing; its folder is not. Throws toolkit::Failure with the text
    // "Unable to write to <path>" when the file cannot be read whole or written (a full
    // disk and the process's file-size limit included), or the text cannot be stored in
    // it; the file is then unchanged.
    void writeString(const QString &section, const QString &key, const QString &value);

private:
    QString m_path;
    IniDocument m_document;
};

} // namespace toolkit
