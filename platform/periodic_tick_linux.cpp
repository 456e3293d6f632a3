#include "platform/periodic_tick.h"

#include <sys/timerfd.h>

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace evalq74::platform {

namespace {

timespec ToTimespec(std::chrono::nanoseconds value)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(value);
    timespec out{};
    out.tv_sec = static_cast<time_t>(seconds.count());
    out.tv_nsec = static_cast<long>((value - seconds).count());
    return out;
}

} // namespace

PeriodicTick::PeriodicTick()
    : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK))
{
}

PeriodicTick::~PeriodicTick()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::chrono::nanoseconds PeriodicTick::NowLocked() const
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::chrono::nanoseconds PeriodicTick::GridPointLocked(std::int64_t periodsAhead) const
{
    // Counted from the period now running on the grid laid down by Start, as if the tick had
    // never rested, so a tick taken late does not move the grid.
    return origin_ + ((NowLocked() - origin_) / period_ + periodsAhead) * period_;
}

void PeriodicTick::DisarmLocked()
{
    // Disarming also clears an expiry not yet taken, so none shows afterwards.
    const itimerspec disarmed{};
    ::timerfd_settime(fd_, 0, &disarmed, nullptr);
}

bool PeriodicTick::ArmLocked(std::chrono::nanoseconds first, bool periodic)
{
    itimerspec timing{};
    timing.it_value = ToTimespec(first);
    if (periodic)
        timing.it_interval = ToTimespec(period_);
    return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &timing, nullptr) == 0;
}

std::error_code PeriodicTick::Start(std::chrono::microseconds period)
{
    if (period.count() <= 0)
        return std::make_error_code(std::errc::invalid_argument);
    if (fd_ < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    std::lock_guard guard(lock_);
    period_ = period;
    origin_ = NowLocked();
    if (!ArmLocked(origin_ + period_, true))
        return {errno, std::generic_category()};
    running_ = true;
    resting_ = false;
    skipping_ = false;
    return {};
}

void PeriodicTick::Stop()
{
    if (fd_ < 0)
        return;
    std::lock_guard guard(lock_);
    DisarmLocked();
    running_ = false;
    resting_ = false;
    skipping_ = false;
}

bool PeriodicTick::Running() const
{
    std::lock_guard guard(lock_);
    return running_;
}

bool PeriodicTick::Resting() const
{
    std::lock_guard guard(lock_);
    return running_ && resting_;
}

std::uint64_t PeriodicTick::Take()
{
    std::uint64_t expiries = 0;
    if (fd_ < 0 || ::read(fd_, &expiries, sizeof expiries) != static_cast<ssize_t>(sizeof expiries))
        return 0;
    std::lock_guard guard(lock_);
    // The first tick after a skip: it ticks every period again.
    if (skipping_) {
        skipping_ = false;
        resting_ = false;
    }
    return expiries;
}

void PeriodicTick::Resume()
{
    std::lock_guard guard(lock_);
    ++resumes_;
    if (!running_ || !resting_)
        return;
    if (ArmLocked(GridPointLocked(1), true)) {
        resting_ = false;
        skipping_ = false;
    }
}

std::uint64_t PeriodicTick::Resumes() const
{
    std::lock_guard guard(lock_);
    return resumes_;
}

bool PeriodicTick::RestUnlessResumedSince(std::uint64_t resumesSeen,
                                          std::optional<std::chrono::microseconds> wakeIn)
{
    std::lock_guard guard(lock_);
    if (!running_ || resumes_ != resumesSeen)
        return false;
    if (!wakeIn) {
        DisarmLocked();
        resting_ = true;
        skipping_ = false;
        return true;
    }
    const auto due = NowLocked() + std::chrono::nanoseconds(*wakeIn);
    // Rounded up to the grid, so a wake-up comes no earlier than asked.
    const auto steps = (due - origin_ + period_ - std::chrono::nanoseconds(1)) / period_;
    if (!ArmLocked(origin_ + steps * period_, false))
        return false;
    resting_ = true;
    skipping_ = false;
    return true;
}

bool PeriodicTick::SkipUnlessResumedSince(std::uint64_t resumesSeen, unsigned periods)
{
    std::lock_guard guard(lock_);
    if (!running_ || resumes_ != resumesSeen || periods < 2)
        return false;
    if (!ArmLocked(GridPointLocked(periods), true))
        return false;
    // Resting until that tick, so a Resume brings the next tick forward.
    resting_ = true;
    skipping_ = true;
    return true;
}

} // namespace evalq74::platform
