/*
 * Holds an INI file as a list of lines that keep their raw bytes and line ends, so bytes() gives
 * back the file as read except where setValue() changed or added lines. The text is UTF-8 when the
 * file starts with a UTF-8 byte order mark and code page 1256 otherwise, and each line is parsed
 * once into a section, an entry or other text. Lookups walk the lines in order, match section and
 * key names without regard to case, and take the first match. Added lines reuse the first line end
 * found in the file.
 */
#include "toolkit/inidocument.h"

#include "toolkit/codepage.h"

namespace toolkit {

namespace {

const QByteArray kUtf8ByteOrderMark("\xEF\xBB\xBF");

QString unquoted(const QString &value)
{
    // Only matching quotes at both ends are removed: 'abc' gives abc, while "a' and a lone " stay
    // as they are.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

IniDocument::Line IniDocument::parsed(QByteArray content, QByteArray end, bool utf8)
{
    // Decodes the line on its own; used when the whole-file decode cannot be sliced by byte
    // offsets, and for edited lines.
    const QString text = utf8 ? QString::fromUtf8(content) : fromCp1256(content);
    return parsed(std::move(content), std::move(end), text);
}

IniDocument::Line IniDocument::parsed(QByteArray content, QByteArray end, QStringView decoded)
{
    Line line{std::move(content), std::move(end), Kind::Other, {}, {}};
    const QString text = decoded.trimmed().toString();
    // Example: " key = 'v' " becomes an entry named key with the value v. "=x" has '=' at position
    // 0 and stays Other, as do lines starting with ';'.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
        line.kind = Kind::Section;
        line.name = text.mid(1, text.size() - 2).trimmed();
    } else if (!text.startsWith(QLatin1Char(';'))) {
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq > 0) {
            line.kind = Kind::Entry;
            line.name = text.left(eq).trimmed();
            line.value = unquoted(text.mid(eq + 1).trimmed());
        }
    }
    return line;
}

IniDocument::IniDocument(const QByteArray &bytes)
{
    qsizetype pos = 0;
    // The mark is kept out of every line and held apart, so bytes() writes it back in front.
    if (bytes.startsWith(kUtf8ByteOrderMark)) {
        m_byteOrderMark = kUtf8ByteOrderMark;
        m_utf8 = true;
        pos = kUtf8ByteOrderMark.size();
    }
    // The code page has one character per byte, so the text is decoded once and each line's
    // text lies at its bytes' offsets; decoding line by line would cost far more.
    const QString decoded = m_utf8 ? QString() : fromCp1256(bytes);
    // When the decoded text is not one character per byte, each line is decoded from its own bytes
    // instead.
    const bool oneCharPerByte = !m_utf8 && decoded.size() == bytes.size();
    bool lineEndKnown = false;
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        const qsizetype stop = lf < 0 ? bytes.size() : lf;
        qsizetype contentEnd = stop;
        QByteArray end;
        if (lf >= 0) {
            // A CR just before the LF leaves the content and goes into the line end; a last line
            // with no LF gets an empty end.
            const bool crlf = stop > pos && bytes.at(stop - 1) == '\r';
            contentEnd = crlf ? stop - 1 : stop;
            end = crlf ? QByteArray("\r\n") : QByteArray("\n");
            if (!lineEndKnown) {
                m_lineEnd = end;
                lineEndKnown = true;
            }
        }
        QByteArray content = bytes.mid(pos, contentEnd - pos);
        if (oneCharPerByte)
            m_lines.append(parsed(std::move(content), std::move(end),
                                  QStringView(decoded).mid(pos, contentEnd - pos)));
        else
            m_lines.append(parsed(std::move(content), std::move(end), m_utf8));
        pos = lf < 0 ? bytes.size() : lf + 1;
    }
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    bool inSection = false;
    for (const Line &line : m_lines) {
        // A section name that appears more than once is searched in every occurrence, in file
        // order.
        if (line.kind == Kind::Section)
            inSection = same(line.name, section);
        else if (inSection && line.kind == Kind::Entry && same(line.name, key))
            return line.value;
    }
    return std::nullopt;
}

bool IniDocument::encode(const QString &text, QByteArray *bytes) const
{
    if (m_utf8) {
        *bytes = text.toUtf8();
        return true;
    }
    bool ok = false;
    *bytes = toCp1256(text, &ok);
    return ok;
}

bool IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    // A line break would split the written line, so it is refused and the document is left
    // unchanged.
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        return false;
    QByteArray sectionBytes, keyBytes, valueBytes;
    // In code page mode, text the code page cannot hold is refused here, before any line is
    // touched.
    if (!encode(section, &sectionBytes) || !encode(key, &keyBytes) || !encode(value, &valueBytes))
        return false;

    bool inSection = false;
    bool inFirstSection = false;
    qsizetype insertAt = -1; // after the last non-blank line of the first matching section
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Kind::Section) {
            inSection = same(line.name, section);
            // Only the first matching section takes new keys, but later sections of the same name
            // are still searched for an existing key.
            inFirstSection = inSection && insertAt < 0;
            if (inFirstSection)
                insertAt = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (line.kind == Kind::Entry && same(line.name, key)) {
            // Everything up to the '=' stays as written, and so does the line end.
            const QByteArray keyPart = line.content.left(line.content.indexOf('=') + 1);
            // The new value is written without quotes; the whole line is parsed again so that its
            // name and value stay current.
            m_lines[i] = parsed(keyPart + valueBytes, line.end, m_utf8);
            return true;
        }
        // Blank lines at the end of the section stay after the new entry: in "[A]", "x=1", "",
        // "[B]" the key goes after x=1.
        if (inFirstSection && !line.content.trimmed().isEmpty())
            insertAt = i + 1;
    }

    QList<Line> added;
    // With no such section, a new one is appended at the end of the file, followed by the entry.
    if (insertAt < 0) {
        insertAt = m_lines.size();
        added.append(parsed('[' + sectionBytes + ']', m_lineEnd, m_utf8));
    }
    added.append(parsed(keyBytes + '=' + valueBytes, m_lineEnd, m_utf8));
    // A last line without a line end gets one, so that the new line starts a line.
    if (insertAt > 0 && m_lines.at(insertAt - 1).end.isEmpty())
        m_lines[insertAt - 1].end = m_lineEnd;
    for (qsizetype i = 0; i < added.size(); ++i)
        m_lines.insert(insertAt + i, added.at(i));
    return true;
}

QByteArray IniDocument::bytes() const
{
    // The bytes are the mark, then each line's content followed by its own line end.
    QByteArray out = m_byteOrderMark;
    for (const Line &line : m_lines)
        out += line.content + line.end;
    return out;
}

} // namespace toolkit
