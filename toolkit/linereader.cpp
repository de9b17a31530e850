#include "toolkit/linereader.h"

namespace toolkit {

namespace {
constexpr qsizetype kChunk = 64 * 1024;
}

LineReader::LineReader(QIODevice &device, qsizetype maxLineBytes)
    : m_device(device), m_maxLineBytes(maxLineBytes)
{
}

bool LineReader::fill()
{
    if (m_eof)
        return false;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    const qint64 got = m_device.read(chunk.data(), kChunk);
    if (got < 0) {
        m_failed = true;
        m_eof = true;
        return false;
    }
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    m_buffer.append(chunk.constData(), got);
    return true;
}

bool LineReader::atEnd()
{
    if (m_pos < m_buffer.size())
        return false;
    return !fill();
}

QByteArray LineReader::readLine()
{
    QByteArray line;
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            return line; // end of data ends the line
        const char c = m_buffer.at(m_pos++);
        if (c == '\n')
            return line;
        if (c == '\r') {
            if (m_pos >= m_buffer.size())
                fill();
            if (m_pos < m_buffer.size() && m_buffer.at(m_pos) == '\n') {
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
