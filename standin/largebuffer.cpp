#include "largebuffer.h"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace standin {

namespace {

constexpr uintptr_t kHugePage = 2u * 1024 * 1024;

} // namespace

void adviseLargeBuffer(void *begin, size_t size)
{
#ifdef __linux__
    if (!begin || size < kLargeBufferBytes)
        return;
    const auto start = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (first < last) // advice only: a refusal (no THP in this kernel) changes nothing
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)size;
#endif
}

uint8_t *allocateLargeBlock(size_t size)
{
#ifdef __linux__
    void *block = nullptr;
    if (::posix_memalign(&block, kHugePage, size) != 0)
        return nullptr;
    adviseLargeBuffer(block, size);
    return static_cast<uint8_t *>(block);
#else
    return static_cast<uint8_t *>(::operator new(size, std::nothrow));
#endif
}

void releaseLargeBlock(uint8_t *block)
{
#ifdef __linux__
    std::free(block);
#else
    ::operator delete(block);
#endif
}

void keepMemoryForNextBatch()
{
#ifdef __GLIBC__
    // Blocks up to the largest message come from the heap rather than from mappings of their
    // own, which go back to the system when freed...
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    // ...up to 1 GB freed at the heap's end stays with the process...
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    // ...and heaps grow in steps of 64 MB, which a thread's heap keeps as well.
    ::mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

} // namespace standin
