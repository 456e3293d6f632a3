#pragma once

#include "link/datagram.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace evalq74::link {

/// Which way a datagram went.
enum class TrafficDirection : std::uint8_t {
    Request, ///< Written to the board.
    Reply,   ///< Taken from the line as a whole reply.
};

/// One datagram on the line, as the link wrote or took it.
struct TrafficEntry {
    std::uint32_t tickMs = 0; ///< Tick count when it was written or taken, ms.
    TrafficDirection direction = TrafficDirection::Request;
    bool poll = false;        ///< A request of the status polling, or the reply the polling took.
    Datagram bytes{};
};

/// Hears every datagram of a link (BoardLink::SetTrafficListener). Called on the UI thread
/// inside each exchange, so it must be quick and must not throw.
class TrafficListener {
public:
    virtual void Record(const TrafficEntry& entry) noexcept = 0;

protected:
    ~TrafficListener() = default;
};

/// Keeps the most recent entries in a ring made once at its full size, so recording allocates
/// nothing; a reader takes what came since its last look.
class TrafficRing final : public TrafficListener {
public:
    /// A ring for the last capacity entries (at least one).
    explicit TrafficRing(std::size_t capacity);

    void Record(const TrafficEntry& entry) noexcept override;

    /// Entries recorded so far, the overwritten ones included: a reader's position.
    std::uint64_t Recorded() const { return recorded_; }
    /// The oldest position still held.
    std::uint64_t Oldest() const { return recorded_ > ring_.size() ? recorded_ - ring_.size() : 0; }

    /// Appends the entries from position from up to Recorded() to out, oldest first; returns how
    /// many of them were overwritten before this look and are missing.
    std::uint64_t CopySince(std::uint64_t from, std::vector<TrafficEntry>& out) const;

private:
    std::vector<TrafficEntry> ring_;
    std::uint64_t recorded_ = 0;
};

} // namespace evalq74::link
