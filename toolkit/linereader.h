#pragma once

#include <QByteArray>
#include <QIODevice>

namespace toolkit {

// Reads 8-bit text line by line, as the program's set-up files are read: a line ends at
// LF or at CR LF; a CR not followed by LF is dropped; nothing is trimmed. The end of the
// data ends the last line.
class LineReader {
public:
    // Bytes of a line beyond maxLineBytes are consumed but not kept, so that a huge
    // single-line file costs bounded memory.
    explicit LineReader(QIODevice &device, qsizetype maxLineBytes = 1 << 20);

    // True once every byte has been consumed (or a read failed).
    bool atEnd();

    // The next line without its line end. Call only when !atEnd().
    QByteArray readLine();

    // True when a read from the device failed part way.
    bool failed() const { return m_failed; }

private:
    bool fill();

    QIODevice &m_device;
    qsizetype m_maxLineBytes;
    QByteArray m_buffer; // one chunk, reused for every read
    qsizetype m_pos = 0; // next byte to consume
    qsizetype m_end = 0; // bytes of the buffer that hold data
    bool m_failed = false;
    bool m_eof = false;
};

} // namespace toolkit
