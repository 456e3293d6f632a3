/*
 * Maps ever-growing entry positions onto a fixed ring by modulo.
 */
#include "link/traffic.h"

#include <algorithm>

namespace evalq74::link {

// Zero slots would make the modulo divide by zero.
TrafficRing::TrafficRing(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

void TrafficRing::Record(const TrafficEntry& entry) noexcept
{
    ring_[static_cast<std::size_t>(recorded_ % ring_.size())] = entry;
    ++recorded_;
}

std::uint64_t TrafficRing::CopySince(std::uint64_t from, std::vector<TrafficEntry>& out) const
{
    // Capacity 4, 10 recorded: from 3 copies 6 to 9, returns 3.
    const std::uint64_t first = std::max(from, Oldest());
    for (std::uint64_t at = first; at < recorded_; ++at)
        out.push_back(ring_[static_cast<std::size_t>(at % ring_.size())]);
    return from < first ? first - from : 0;
}

} // namespace evalq74::link
