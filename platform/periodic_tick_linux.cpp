#include "platform/periodic_tick.h"

#include <sys/timerfd.h>

#include <cerrno>
#include <unistd.h>

namespace evalq74::platform {

PeriodicTick::PeriodicTick()
    : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK))
{
}

PeriodicTick::~PeriodicTick()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::error_code PeriodicTick::Start(std::chrono::microseconds period)
{
    if (period.count() <= 0)
        return std::make_error_code(std::errc::invalid_argument);
    if (fd_ < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(period - seconds);
    itimerspec timing{};
    timing.it_interval.tv_sec = static_cast<time_t>(seconds.count());
    timing.it_interval.tv_nsec = static_cast<long>(nanoseconds.count());
    timing.it_value = timing.it_interval;
    if (::timerfd_settime(fd_, 0, &timing, nullptr) != 0)
        return {errno, std::generic_category()};
    running_ = true;
    return {};
}

void PeriodicTick::Stop()
{
    if (fd_ < 0)
        return;
    // Disarming also clears an expiry not yet taken, so none shows after the stop.
    const itimerspec disarmed{};
    ::timerfd_settime(fd_, 0, &disarmed, nullptr);
    running_ = false;
}

std::uint64_t PeriodicTick::Take()
{
    std::uint64_t expiries = 0;
    if (fd_ < 0 || ::read(fd_, &expiries, sizeof expiries) != static_cast<ssize_t>(sizeof expiries))
        return 0;
    return expiries;
}

} // namespace evalq74::platform
