#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

// Memory of batch size (a huge batch's packets, its text, its statements) is touched once,
// straight after it is allocated. Where each first touch of a 4 KB page is costly (virtual
// machines), backing such memory with 2 MB pages makes a batch sent whole cost no more
// than the same statements sent as many small batches.

// Ranges shorter than this are left alone.
constexpr size_t kLargeBufferBytes = 4u * 1024 * 1024;

// Asks the system to back the 2 MB-aligned interior of [begin, begin + size) with huge
// pages. Call it before the memory is first written; it never fails and does nothing
// where the system has no such advice.
void adviseLargeBuffer(void *begin, size_t size);

// `size` bytes, 2 MB-aligned and advised as above, not zeroed; null when out of memory.
// Freed with releaseLargeBlock.
uint8_t *allocateLargeBlock(size_t size);
void releaseLargeBlock(uint8_t *block);

// Keeps the memory a finished batch frees in the process, for the next batch, instead of
// handing it back to the system: a huge batch takes a few hundred MB (its packets, its text,
// its statements), and memory taken back fresh from the system is zeroed page by page, which
// costs more than the batch's own work where first touches are costly (virtual machines). A
// database server keeps its buffers the same way. Call once at start, before any thread;
// does nothing where the C library has no such setting.
void keepMemoryForNextBatch();

// reserve() on a vector or string, then advice for the whole of its new capacity.
template <typename Container> void reserveLarge(Container &container, size_t count)
{
    container.reserve(count);
    adviseLargeBuffer(container.data(), container.capacity() * sizeof(*container.data()));
}

} // namespace standin
