#pragma once

#include <chrono>
#include <cstdint>
#include <system_error>

namespace evalq74::platform {

/// A periodic tick on the monotonic clock that an event loop waits on through a descriptor
/// (a timerfd): the descriptor turns readable at each period's end, on a fixed grid from the
/// start, however late the previous expiry was taken. Closed on destruction.
class PeriodicTick {
public:
    /// Creates the tick, stopped.
    PeriodicTick();
    /// Releases the descriptor.
    ~PeriodicTick();
    PeriodicTick(const PeriodicTick&) = delete;
    PeriodicTick& operator=(const PeriodicTick&) = delete;

    /// Starts (or restarts) ticking every period, the first tick one period from now; a
    /// period of zero or less changes nothing and returns EINVAL.
    std::error_code Start(std::chrono::microseconds period);
    /// Stops ticking and discards an expiry not yet taken.
    void Stop();
    /// True between a successful Start and Stop.
    bool Running() const { return running_; }
    /// Takes the expiries since the last call: their number, 0 when none is waiting.
    std::uint64_t Take();
    /// The descriptor to wait on for readability, or -1 when it could not be created.
    int Handle() const { return fd_; }

private:
    int fd_ = -1;
    bool running_ = false;
};

} // namespace evalq74::platform
