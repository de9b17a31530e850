#include "run/journalrecord.h"

#include "toolkit/sha256.h"

#include <cstdlib>

namespace journalrecord {

namespace {

QString optionalText(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("not known") : escapeValue(value);
}

QString fileLinePart(const RecordedMessage &m)
{
    if (!m.message.procedure.isEmpty())
        return QStringLiteral("in %1, line %2")
            .arg(escapeValue(m.message.procedure))
            .arg(m.message.line);
    if (m.fileLine)
        return QStringLiteral("file line %1").arg(*m.fileLine);
    if (m.message.line > 0)
        return QStringLiteral("file line not known (batch line %1)").arg(m.message.line);
    return QStringLiteral("no line");
}

QString messageLine(const RecordedMessage &m)
{
    const db::ServerMessage &s = m.message;
    // The server never sends state 0; a 0 means the driver did not pass the state on
    // (FreeTDS does not), and the record says only what is known.
    const QString state = s.state > 0 ? QStringLiteral(", state %1").arg(s.state) : QString();
    return QStringLiteral("%1 %2, severity %3%4, %5: %6")
        .arg(s.isError ? QStringLiteral("Error") : QStringLiteral("Message"))
        .arg(s.number)
        .arg(s.severity)
        .arg(state, fileLinePart(m), escapeValue(s.text));
}

QString droppedLinesText(const QList<qsizetype> &lines)
{
    if (lines.isEmpty())
        return QStringLiteral("0");
    QString text = QString::number(lines.size()) + QStringLiteral(" (file lines ");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += QString::number(lines.at(i));
    }
    return text + QLatin1Char(')');
}

QString loginText(const RunRecord &r)
{
    switch (r.loginState) {
    case RunRecord::Login::NotTried:
        return QStringLiteral("not tried");
    case RunRecord::Login::NoneWorked:
        return QStringLiteral("none worked");
    case RunRecord::Login::Named:
        return escapeValue(r.login);
    case RunRecord::Login::Integrated:
        return QStringLiteral("integrated security");
    }
    return QString();
}

QString startText(const QDateTime &started)
{
    // The offset is written out, "+00:00" included, so the time reads the same anywhere.
    const int offset = started.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return started.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

bool isControlEscapedInValues(char32_t c)
{
    // Controls, and the characters some editors break lines at.
    return c < 0x20 || c == 0x7f || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u != u'\\' && !isControlEscapedInValues(u)) {
            out += c;
            continue;
        }
        switch (u) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += QStringLiteral("\\u{%1}").arg(int(u), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QByteArray formatRecord(const RunRecord &r, RecordPart part, const RecordLinks &links)
{
    QString text;
    const auto field = [&text](const char *name, const QString &value) {
        text += QLatin1String(name) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    const auto latin1 = [](QByteArrayView bytes) {
        return QString::fromLatin1(bytes.data(), bytes.size());
    };
    text += latin1(kRecordStart) + startText(r.started);
    if (part == RecordPart::Outcome) {
        text += latin1(kOutcomeTitleEnd) + QLatin1Char('\n');
        text +=
            latin1(kRunRecordField) + QString::fromLatin1(links.runRecordHash) + QLatin1Char('\n');
    } else {
        text += QLatin1Char('\n');
    }
    if (part != RecordPart::BeforeSending)
        field("Duration", QStringLiteral("%1 s").arg(double(r.durationMs) / 1000.0, 0, 'f', 3));
    if (part != RecordPart::Outcome) {
        field("Operating-system user", optionalText(r.osUser));
        field("Machine", optionalText(r.machine));
        field("Server", escapeValue(r.server));
        field("Login", loginText(r));
        field("Fallback login used",
              r.fallbackLoginUsed ? QStringLiteral("yes") : QStringLiteral("no"));
        field("AliasID", escapeValue(r.aliasId));
        field("DatabaseDesc", escapeValue(r.databaseDesc));
        field("DatabaseNames", escapeValue(r.databaseNames));
        field("Script", optionalText(r.scriptPath));
        field("Script size", r.scriptSize < 0 ? QStringLiteral("not known")
                                              : QStringLiteral("%1 bytes").arg(r.scriptSize));
        field("Script SHA-256", r.scriptSha256.isEmpty()
                                    ? QStringLiteral("not known")
                                    : QString::fromLatin1(r.scriptSha256.toHex()));
        field("Script encoding", optionalText(r.scriptEncoding));
        field("Lines sent", QString::number(r.linesSent));
        field("Separator lines dropped", droppedLinesText(r.droppedLines));
        if (r.allOrNothing)
            field("All or nothing",
                  QStringLiteral("yes (XACT_ABORT ON, one transaction begun by the program)"));
    }
    if (part == RecordPart::BeforeSending)
        text += latin1(kBatchBeingSent) + QLatin1Char('\n');
    if (part != RecordPart::BeforeSending) {
        for (const QString &line : r.outcome)
            field("Outcome", escapeValue(line));
        if (!r.whatStays.isEmpty())
            field("What stays", escapeValue(r.whatStays));
        if (!r.stop.isEmpty())
            field("Stop", escapeValue(r.stop));
        field("Server messages", QString::number(r.messages.size()));
        for (const RecordedMessage &m : r.messages)
            text += messageLine(m) + QLatin1Char('\n');
        field("Rows affected", r.rowsAffected < 0 ? QStringLiteral("not reported")
                                                  : QString::number(r.rowsAffected));
    }
    if (!links.chainBroken.isEmpty())
        text += latin1(kChainBrokenField) + escapeValue(links.chainBroken) + QLatin1Char('\n');
    QByteArray bytes = text.toUtf8();
    bytes += kOwnHashField.toByteArray() + hashOfRecordText(bytes) + '\n';
    bytes += kPreviousHashField.toByteArray();
    bytes += links.previousHash.isEmpty() ? kNoPreviousRecord.toByteArray() : links.previousHash;
    bytes += "\n\n";
    return bytes;
}

QByteArray formatRecord(const RunRecord &record, const QByteArray &previousHash)
{
    return formatRecord(record, RecordPart::Whole, RecordLinks{previousHash, {}, {}});
}

QByteArray hashOfRecordText(QByteArrayView recordText)
{
    return toolkit::Sha256::hash(recordText).toHex();
}

qsizetype lastRecordStart(QByteArrayView text, bool atFileStart)
{
    if (text.isEmpty())
        return -1;
    qsizetype from = text.size();
    while (from > 0) {
        const qsizetype at = text.lastIndexOf(kRecordStart, from - 1);
        if (at < 0)
            break;
        if (at == 0 ? atFileStart : text.at(at - 1) == '\n')
            return at;
        from = at;
    }
    return atFileStart ? 0 : -1;
}

} // namespace journalrecord
