#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace standin {

struct TdsMessage;

// Appends one JSON line per batch received, and one per ATTENTION (a client's cancel)
// answered. Shared by all connections: one lock, one whole line per write, flushed at once
// so a test reading the file sees every batch and cancel that has been answered.
class Journal {
public:
    explicit Journal(const std::string &path); // throws std::runtime_error
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // The batch's text is the message's bytes from `textOffset` on, UTF-16LE.
    void recordBatch(int connection, std::string_view login, std::string_view database,
                     const TdsMessage &message, size_t textOffset);
    // Where the ATTENTION found the connection ("within a statement", "between statements"
    // or "after the batch"), the line of the statement it stopped or kept from running (0:
    // none) and the statements of the batch that had ended before it (-1: no batch ran).
    void recordAttention(int connection, std::string_view login, std::string_view database,
                         std::string_view where, unsigned line, long long statementsEnded);

private:
    void append(const std::string &line);

    std::mutex m_mutex;
    std::FILE *m_file = nullptr;
};

} // namespace standin
