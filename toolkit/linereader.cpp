#include "toolkit/linereader.h"

namespace toolkit {

namespace {
constexpr qsizetype kChunk = 64 * 1024;
}

LineReader::LineReader(QIODevice &device, qsizetype maxLineBytes)
    : m_device(device), m_maxLineBytes(maxLineBytes), m_buffer(kChunk, Qt::Uninitialized)
{
}

// Called only once every buffered byte has been consumed, so each chunk is read into the
// same buffer from its start: one allocation for the whole read, however long the data.
bool LineReader::fill()
{
    Q_ASSERT(m_pos >= m_end);
    if (m_eof)
        return false;
    const qint64 got = m_device.read(m_buffer.data(), m_buffer.size());
    m_pos = 0;
    m_end = 0;
    if (got < 0) {
        m_failed = true;
        m_eof = true;
        return false;
    }
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_end = qsizetype(got);
    return true;
}

bool LineReader::atEnd()
{
    if (m_pos < m_end)
        return false;
    return !fill();
}

QByteArray LineReader::readLine()
{
    QByteArray line;
    for (;;) {
        if (m_pos >= m_end && !fill())
            return line; // end of data ends the line
        const char c = m_buffer.at(m_pos++);
        if (c == '\n')
            return line;
        if (c == '\r') {
            if (m_pos >= m_end)
                fill();
            if (m_pos < m_end && m_buffer.at(m_pos) == '\n') {
                ++m_pos;
                return line;
            }
            continue; // a lone CR is skipped
        }
        if (line.size() < m_maxLineBytes)
            line.append(c);
    }
}

} // namespace toolkit
