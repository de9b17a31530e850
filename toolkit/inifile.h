#pragma once

#include <QString>

namespace toolkit {

// INI file access as the Windows profile functions behave: sections and keys match
// without regard to letter case, values are trimmed and lose one pair of surrounding
// quotes, lines starting with ';' are comments, no other escapes. The file is 8-bit
// text in the program's code page. A missing or unreadable file reads as empty.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool hasKey(const QString &section, const QString &key) const;

    // Replaces the key's line or adds it (and the section); creates the file and its
    // folder when needed. Returns false when the file cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);

private:
    QString m_path;
};

} // namespace toolkit
