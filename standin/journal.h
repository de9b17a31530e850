#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace standin {

struct TdsMessage;

// Appends one JSON line per batch received. Shared by all connections: one lock, one
// whole line per write, flushed at once so a test reading the file sees every batch
// that has been answered.
class Journal {
public:
    explicit Journal(const std::string &path); // throws std::runtime_error
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // The batch's text is the message's bytes from `textOffset` on, UTF-16LE.
    void recordBatch(int connection, std::string_view login, std::string_view database,
                     const TdsMessage &message, size_t textOffset);

private:
    std::mutex m_mutex;
    std::FILE *m_file = nullptr;
};

} // namespace standin
