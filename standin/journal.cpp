#include "journal.h"

#include "textcodec.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace standin {

Journal::Journal(const std::string &path)
{
    m_file = std::fopen(path.c_str(), "ae");
    if (!m_file)
        throw std::runtime_error("cannot open journal " + path + ": " + std::strerror(errno));
}

Journal::~Journal()
{
    if (m_file)
        std::fclose(m_file);
}

void Journal::recordBatch(int connection, std::string_view login, std::string_view database,
                          std::u16string_view text)
{
    std::string line = "{\"conn\": " + std::to_string(connection) + ", \"login\": \"" +
                       jsonEscape(utf8ToUtf16(login)) + "\", \"database\": \"" +
                       jsonEscape(utf8ToUtf16(database)) + "\", \"text\": \"" + jsonEscape(text) +
                       "\"}\n";
    std::lock_guard lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

} // namespace standin
