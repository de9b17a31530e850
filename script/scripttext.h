#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// What is known of the file a script was loaded from, gathered during the one read.
struct ScriptFileFacts {
    QString path;         // full path, as the dialog returned it
    qint64 size = 0;      // bytes
    QByteArray sha256;    // of the file's bytes, 32 bytes; empty for a text not from a file
    QString encodingName; // the encoding the bytes were read in ("windows-1256", "UTF-8", ...)
};

// A script's text held once, with an index of where each line starts. Lines end at CR LF, at
// a lone CR and at a lone LF; a line break at the very end gives no extra empty line, so an
// empty text has no lines.
//
// The text is held in UTF-16, or, when it comes from a cp1256 file, as that file's bytes,
// one a character: half the room, which matters for a large script that a run then needs
// again as one batch. Such a text's lines are decoded when they are asked for. Positions and
// lengths count characters either way.
class ScriptText {
public:
    // The longest text held: lines start at 32-bit offsets, four bytes a line, since a
    // script of short lines would otherwise spend more on its index than on its text. The
    // loader's cap on a file's size keeps every script below this (scriptfile.h).
    static constexpr qsizetype kMaxCharacters = qsizetype(UINT32_MAX);

    ScriptText() = default;
    // Indexes `text`, which it keeps as it is, line breaks included. Throws Failure for a
    // text longer than kMaxCharacters.
    static ScriptText fromText(QString text);
    // The same for a text given as its cp1256 bytes, which it keeps undecoded.
    static ScriptText fromCp1256(QByteArray bytes);

    qsizetype lineCount() const { return qsizetype(m_starts.size()); }
    // Line `index` (0-based) without its line break. A text held in UTF-16 gives it without a
    // copy (QString::fromRawData): it stays valid while this ScriptText (or a copy of it)
    // lives, and must not be kept beyond that.
    QString line(qsizetype index) const;
    // The same as a view, for reading many lines without a string for each: into the text,
    // or into `buffer`, which a text held as bytes decodes the line into (reusing its room).
    // Valid until `buffer` next changes.
    QStringView line(qsizetype index, QString &buffer) const;
    qsizetype lineLength(qsizetype index) const;
    qsizetype longestLineLength() const { return m_longestLine; }

    // Characters in the whole text, line breaks included.
    qsizetype size() const { return m_holdsBytes ? m_bytes.size() : m_text.size(); }
    bool isEmpty() const { return size() == 0; }
    // The character at `position` of the whole text.
    QChar at(qsizetype position) const;
    // The whole text as a QString that shares this one's memory (Qt's implicit sharing), for
    // a holder that must own it without copying it; null for a text held as bytes.
    QString sharedText() const { return m_holdsBytes ? QString() : m_text; }
    // Where line `index` starts in the whole text.
    qsizetype lineStart(qsizetype index) const { return m_starts[size_t(index)]; }
    // The line (0-based) that holds position `position` of the whole text.
    qsizetype lineAt(qsizetype position) const;

    const ScriptFileFacts &fileFacts() const { return m_fileFacts; }
    void setFileFacts(ScriptFileFacts facts) { m_fileFacts = std::move(facts); }

private:
    // Lines of a text held as bytes from this length on are decoded once and remembered
    // (the last one asked for), since the view asks for the line it shows at each paint.
    static constexpr qsizetype kRememberedLineChars = 64 * 1024;
    struct LongLine {
        std::mutex mutex;
        qsizetype index = -1;
        QString text;
    };

    // Where line `index` starts and ends (before its line break) in the whole text.
    std::pair<qsizetype, qsizetype> lineSpan(qsizetype index) const;

    QString m_text;     // the text in UTF-16, or
    QByteArray m_bytes; // its cp1256 bytes
    bool m_holdsBytes = false;
    std::shared_ptr<LongLine> m_longLine; // shared by copies, which hold the same text
    std::vector<quint32> m_starts;
    qsizetype m_longestLine = 0;
    ScriptFileFacts m_fileFacts;
};
