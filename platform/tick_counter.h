#pragma once

#include <cstdint>

namespace evalq74::platform {

/// Milliseconds of a monotonic clock, wrapping at 32 bits like the board's own tick.
std::uint32_t TickCountMs();

/// Milliseconds from start to now, correct across one wrap of the 32-bit tick.
constexpr std::uint32_t ElapsedMs(std::uint32_t start, std::uint32_t now)
{
    // The signed wrapping difference keeps the result right across a wrap; its
    // absolute value guards against a caller that swapped the two ticks.
    const auto diff = static_cast<std::int32_t>(now - start);
    return diff < 0 ? static_cast<std::uint32_t>(0) - static_cast<std::uint32_t>(diff)
                    : static_cast<std::uint32_t>(diff);
}

static_assert(ElapsedMs(10, 25) == 15);
static_assert(ElapsedMs(0xFFFFFFF0u, 0x10u) == 0x20u);
static_assert(ElapsedMs(25, 10) == 15);

} // namespace evalq74::platform
