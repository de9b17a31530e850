#pragma once

#include <csignal>

#include <sys/resource.h>

// Lowers the process's file-size limit (`ulimit -f`) while it lives: a write past it fails
// as on a full disk, or kills a process that has not ignored SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        rlimit lowered = m_before;
        lowered.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_ok)
            ::setrlimit(RLIMIT_FSIZE, &m_before);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool ok() const { return m_ok; }

private:
    rlimit m_before{};
    bool m_ok = false;
};

// A disk that fills up mid-write: the same limit, with SIGXFSZ ignored while it lives, so that
// a write past it fails (EFBIG) and the process goes on.
class QuietFileSizeLimit {
public:
    explicit QuietFileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~QuietFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    QuietFileSizeLimit(const QuietFileSizeLimit &) = delete;
    QuietFileSizeLimit &operator=(const QuietFileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
