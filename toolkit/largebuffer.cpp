#include "toolkit/largebuffer.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>

#include <cstdint>
#endif

namespace toolkit {

void adviseLargeBuffer(void *data, qint64 bytes)
{
#ifdef Q_OS_LINUX
    // The size of a large page on x86-64 and on most ARM64 systems.
    constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
    if (!data || bytes < qint64(2 * kLargePage))
        return;
    // Only whole large pages inside the buffer: the advice must not reach memory around it.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(bytes)) & ~(kLargePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace toolkit
