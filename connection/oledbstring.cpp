#include "connection/oledbstring.h"

#include "connection/dberror.h"

namespace db {

namespace {

DbError malformed(const QString &detail)
{
    return DbError(QStringLiteral("The connection string is malformed: %1").arg(detail));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

} // namespace

QList<OleDbItem> parseOleDbString(const QString &text)
{
    QList<OleDbItem> items;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    int number = 0;
    while (pos < n) {
        while (pos < n && (isBlank(text.at(pos)) || text.at(pos) == QLatin1Char(';')))
            ++pos;
        if (pos >= n)
            break;
        ++number;

        QString key;
        bool sawEquals = false;
        while (pos < n) {
            const QChar c = text.at(pos);
            if (c == QLatin1Char('=')) {
                if (pos + 1 < n && text.at(pos + 1) == QLatin1Char('=')) {
                    key += c;
                    pos += 2;
                    continue;
                }
                sawEquals = true;
                ++pos;
                break;
            }
            if (c == QLatin1Char(';'))
                break;
            key += c;
            ++pos;
        }
        if (!sawEquals)
            throw malformed(QStringLiteral("item %1 has no '=' sign.").arg(number));
        key = key.simplified().toLower();
        if (key.isEmpty())
            throw malformed(QStringLiteral("item %1 has no keyword.").arg(number));

        while (pos < n && isBlank(text.at(pos)))
            ++pos;
        QString value;
        if (pos < n && (text.at(pos) == QLatin1Char('"') || text.at(pos) == QLatin1Char('\''))) {
            const QChar quote = text.at(pos++);
            bool closed = false;
            while (pos < n) {
                const QChar c = text.at(pos++);
                if (c == quote) {
                    if (pos < n && text.at(pos) == quote) {
                        value += quote;
                        ++pos;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += c;
            }
            if (!closed)
                throw malformed(QStringLiteral("the quoted value of item %1 has no closing quote.")
                                    .arg(number));
            while (pos < n && isBlank(text.at(pos)))
                ++pos;
            if (pos < n && text.at(pos) != QLatin1Char(';'))
                throw malformed(
                    QStringLiteral("item %1 has text after its closing quote.").arg(number));
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), pos);
            const qsizetype stop = end < 0 ? n : end;
            value = text.mid(pos, stop - pos).trimmed();
            pos = stop;
        }
        items.append({key, value});
    }
    return items;
}

} // namespace db
