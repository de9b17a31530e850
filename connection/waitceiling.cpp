#include "connection/waitceiling.h"

#include <algorithm>
#include <atomic>

namespace db {

namespace {

std::atomic<int> ceiling{0};

} // namespace

void setWaitCeilingForTesting(int seconds)
{
    ceiling = std::max(seconds, 0);
}

int ceiledWait(int seconds)
{
    const int limit = ceiling;
    if (limit <= 0)
        return seconds;
    return seconds > 0 ? std::min(seconds, limit) : limit;
}

} // namespace db
