#include "toolkit/largebuffer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::uintptr_t kMiB = 1024 * 1024;

struct Mapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool largePages = false; // "hg" in its VmFlags: advised for large pages
};

// The process's mappings that overlap [begin, end), as the kernel lists them.
std::vector<Mapping> mappingsWithin(std::uintptr_t begin, std::uintptr_t end)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    std::vector<Mapping> found;
    Mapping *current = nullptr;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        // A mapping's first line starts "begin-end "; its fields start "Name:".
        if (dash > 0 && space > dash && line.at(space - 1) != ':') {
            Mapping m{line.left(dash).toULongLong(nullptr, 16),
                      line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16), false};
            current = m.end > begin && m.begin < end ? &found.emplace_back(m) : nullptr;
        } else if (current && line.startsWith("VmFlags:")) {
            current->largePages = line.split(' ').contains("hg");
        }
    }
    return found;
}

class LargeBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
            GTEST_SKIP() << "this system has no large pages";
        m_size = 16 * kMiB;
        m_memory =
            ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(m_memory, MAP_FAILED);
    }
    void TearDown() override
    {
        if (m_memory && m_memory != MAP_FAILED)
            ::munmap(m_memory, m_size);
    }
    std::uintptr_t base() const { return reinterpret_cast<std::uintptr_t>(m_memory); }

    void *m_memory = nullptr;
    size_t m_size = 0;
};

// The advice covers whole large pages inside the buffer and never the memory around it,
// wherever the buffer starts and ends.
TEST_F(LargeBufferTest, AdvisesOnlyWholeLargePagesInsideTheBuffer)
{
    const std::uintptr_t begin = base() + kMiB + 3;
    const std::uintptr_t end = base() + 13 * kMiB - 5;
    toolkit::adviseLargeBuffer(reinterpret_cast<void *>(begin), qint64(end - begin));

    std::uintptr_t advised = 0;
    for (const Mapping &m : mappingsWithin(base(), base() + m_size)) {
        if (!m.largePages)
            continue;
        EXPECT_GE(m.begin, begin);
        EXPECT_LE(m.end, end);
        EXPECT_EQ(m.begin % (2 * kMiB), 0u);
        EXPECT_EQ(m.end % (2 * kMiB), 0u);
        advised += m.end - m.begin;
    }
    // 12 MiB less a few bytes, starting anywhere, hold at least 5 whole 2 MiB pages.
    EXPECT_GE(advised, 10 * kMiB);
}

TEST_F(LargeBufferTest, LeavesASmallBufferAlone)
{
    toolkit::adviseLargeBuffer(m_memory, qint64(3 * kMiB));
    for (const Mapping &m : mappingsWithin(base(), base() + m_size))
        EXPECT_FALSE(m.largePages);
}

} // namespace

#endif
