#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// What is known of the file a script was loaded from, gathered during the one read.
struct ScriptFileFacts {
    QString path;         // full path, as the dialog returned it
    qint64 size = 0;      // bytes
    QByteArray sha256;    // of the file's bytes, 32 bytes; empty for a text not from a file
    QString encodingName; // the encoding the bytes were read in ("windows-1256", "UTF-8", ...)
};

// A script's text held once, as decoded, with an index of where each line starts. Lines
// end at CR LF, at a lone CR and at a lone LF; a line break at the very end gives no extra
// empty line, so an empty text has no lines. No line is copied: line() is a view into the
// one text.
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

    qsizetype lineCount() const { return qsizetype(m_starts.size()); }
    // Line `index` (0-based) without its line break. The view stays valid while this
    // ScriptText (or a copy of it) lives.
    QStringView line(qsizetype index) const;
    qsizetype lineLength(qsizetype index) const { return line(index).size(); }
    qsizetype longestLineLength() const { return m_longestLine; }

    // The whole text as the file gave it, line breaks included.
    QStringView text() const { return m_text; }
    // The same text as a QString that shares this one's memory (Qt's implicit sharing), for a
    // holder that must own it without copying it.
    QString sharedText() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    // Where line `index` starts in text().
    qsizetype lineStart(qsizetype index) const { return m_starts[size_t(index)]; }
    // The line (0-based) that holds position `position` of text().
    qsizetype lineAt(qsizetype position) const;

    const ScriptFileFacts &fileFacts() const { return m_fileFacts; }
    void setFileFacts(ScriptFileFacts facts) { m_fileFacts = std::move(facts); }

private:
    QString m_text;
    std::vector<quint32> m_starts;
    qsizetype m_longestLine = 0;
    ScriptFileFacts m_fileFacts;
};
