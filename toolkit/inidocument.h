#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace toolkit {

// The text of an INI file, read as the Windows profile functions read one: sections and
// keys match without regard to letter case, values are trimmed and lose one pair of
// surrounding quotes, lines starting with ';' are comments, nothing is escaped. A line ends
// at LF or CR LF. The text is 8-bit in the program's code page, or UTF-8 when the file
// starts with a UTF-8 byte-order mark.
//
// A change touches only the line it concerns: every other line keeps its bytes and its own
// line end, and new lines end the way the file's first line does (CR LF in a file without
// any line end), so writing never reshapes a file that people edit by hand.
class IniDocument {
public:
    explicit IniDocument(const QByteArray &bytes = {});

    // The value of the first line of `key` in a section named `section`.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Replaces the value of the key's first line, or adds the line at the end of the
    // section's entries (and the section at the end of the file when it has none). False,
    // with nothing changed, when the text cannot be stored: a line break in the section,
    // key or value, or a character that the file's encoding lacks.
    bool setValue(const QString &section, const QString &key, const QString &value);

    // The file's bytes.
    QByteArray bytes() const;

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        QByteArray content; // without its line end
        QByteArray end;     // "\r\n", "\n", or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;  // the section's name, or the entry's key
        QString value; // the entry's value, trimmed and unquoted
    };

    static Line parsed(QByteArray content, QByteArray end, bool utf8);
    static Line parsed(QByteArray content, QByteArray end, QStringView decoded);
    bool encode(const QString &text, QByteArray *bytes) const;

    QByteArray m_byteOrderMark;
    bool m_utf8 = false;
    QByteArray m_lineEnd = "\r\n"; // for new lines
    QList<Line> m_lines;
};

} // namespace toolkit
