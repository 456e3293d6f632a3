#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>

namespace evalq74::platform {

/// A periodic tick on the monotonic clock that an event loop waits on through a descriptor
/// (a timerfd): the descriptor turns readable at each period's end, on a fixed grid from the
/// start, however late the previous expiry was taken. It can rest between ticks that have
/// nothing to do and be resumed on the same grid from any thread. Closed on destruction.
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
    bool Running() const;
    /// Takes the expiries since the last call: their number, 0 when none is waiting.
    std::uint64_t Take();
    /// The descriptor to wait on for readability, or -1 when it could not be created.
    int Handle() const { return fd_; }

    /// While running and resting: ticks every period again from the next point of the grid.
    /// Any thread may call it; it counts as a resume even when the tick did not rest.
    void Resume();
    /// How many Resume calls there were since the tick was created.
    std::uint64_t Resumes() const;
    /// While running, and unless Resume was called since Resumes() returned resumesSeen: no
    /// tick until Resume, or with wakeIn one tick at the first grid point at least wakeIn
    /// from now (resting after it). Discards an expiry not yet taken. True when it rests.
    bool RestUnlessResumedSince(std::uint64_t resumesSeen, std::optional<std::chrono::microseconds> wakeIn);
    /// While running, and unless Resume was called since Resumes() returned resumesSeen: skips
    /// the ticks of the next periods - 1 periods and ticks every period again from the one
    /// after. True when it skips any.
    bool SkipUnlessResumedSince(std::uint64_t resumesSeen, unsigned periods);
    /// True while running but resting (or skipping, until the tick that ends the skip is taken).
    bool Resting() const;

private:
    std::chrono::nanoseconds NowLocked() const;
    std::chrono::nanoseconds GridPointLocked(std::int64_t periodsAhead) const;
    void DisarmLocked();
    bool ArmLocked(std::chrono::nanoseconds first, bool periodic);

    int fd_ = -1;
    mutable std::mutex lock_;
    bool running_ = false;
    bool resting_ = false;
    bool skipping_ = false;
    std::uint64_t resumes_ = 0;
    std::chrono::nanoseconds origin_{0};
    std::chrono::nanoseconds period_{0};
};

} // namespace evalq74::platform
