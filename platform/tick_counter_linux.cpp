#include "platform/tick_counter.h"

#include <time.h>

namespace evalq74::platform {

std::uint32_t TickCountMs()
{
    // CLOCK_MONOTONIC never jumps with wall-clock changes, so waits stay exact.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u
                    + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

} // namespace evalq74::platform
