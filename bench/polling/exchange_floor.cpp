/*
 * Times a paced poll loop against an already running board device and returns its wall time,
 * thread CPU time and number of requests sent. Each timer tick first collects what the previous
 * request brought back and then writes the next one, so request and reply overlap by a tick. When
 * the device or the timer cannot be opened, the result keeps its defaults, with Ok false.
 */
#include "exchange_floor.h"

#include "link/datagram.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdint>

using namespace evalq74::link;

namespace {

double Now(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// Closes its descriptor however the measurement ends.
struct Fd {
    int Value = -1;
    ~Fd()
    {
        if (Value >= 0)
            close(Value);
    }
};

} // namespace

ExchangeFloor MeasureExchangeFloor(const std::string &devicePath, int ms)
{
    ExchangeFloor result;
    // The board keeps the line raw; the board's own thread answers, as for the program.
    Fd device{open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
    Fd timer{timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)};
    if (device.Value < 0 || timer.Value < 0)
        return result;

    const itimerspec period{{0, 1'000'000}, {0, 1'000'000}};
    timerfd_settime(timer.Value, 0, &period, nullptr);
    const CommandDatagram request = BuildCommandDatagram(1, cmdReadParameter, 180, 0, 0);
    std::array<char, 64> reply{};
    const double start = Now(CLOCK_MONOTONIC);
    // The per-thread clock leaves out CPU time spent by other threads, such as the one that
    // answers for the board.
    const double cpuStart = Now(CLOCK_THREAD_CPUTIME_ID);
    const double end = start + ms / 1000.0;
    while (Now(CLOCK_MONOTONIC) < end) {
        // The 100 ms limit lets the loop test its end time even when no tick comes.
        pollfd wait{timer.Value, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0)
            continue;
        // Reading the count clears the timer's readiness; otherwise poll would return at once.
        // Late ticks merge: a count of 3 still leads to one request.
        std::uint64_t expirations = 0;
        if (read(timer.Value, &expirations, sizeof expirations) != sizeof expirations)
            continue;
        // One read, as the program's: the reply is in by the next tick.
        [[maybe_unused]] const ssize_t got = read(device.Value, reply.data(), reply.size());
        if (write(device.Value, request.data(), request.size()) == ssize_t(request.size()))
            ++result.Exchanges;
    }
    result.CpuSeconds = Now(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    result.Seconds = Now(CLOCK_MONOTONIC) - start;
    result.Ok = true;
    return result;
}
