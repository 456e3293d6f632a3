#include "exchange_floor.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace {

double Now(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool MakeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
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

ExchangeFloor MeasureExchangeFloor(int ms)
{
    ExchangeFloor result;
    Fd master{posix_openpt(O_RDWR | O_NOCTTY)};
    if (master.Value < 0 || grantpt(master.Value) != 0 || unlockpt(master.Value) != 0)
        return result;
    const char *name = ptsname(master.Value);
    Fd device{name ? open(name, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1};
    Fd timer{timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK)};
    if (device.Value < 0 || timer.Value < 0 || !MakeRaw(master.Value) || !MakeRaw(device.Value))
        return result;

    // The board's side: every request comes back as soon as it is read. Closing the device
    // side hangs the master up, which ends the thread.
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        std::array<char, 64> buffer{};
        while (!stop) {
            pollfd wait{master.Value, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0)
                continue;
            const ssize_t got = read(master.Value, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            if (write(master.Value, buffer.data(), static_cast<std::size_t>(got)) != got)
                break;
        }
    });

    const itimerspec period{{0, 1'000'000}, {0, 1'000'000}};
    timerfd_settime(timer.Value, 0, &period, nullptr);
    const std::array<char, 9> request{1, 6, char(180), 0, 0, 0, 0, 0, char(187)};
    std::array<char, 64> reply{};
    const double start = Now(CLOCK_MONOTONIC);
    const double cpuStart = Now(CLOCK_THREAD_CPUTIME_ID);
    const double end = start + ms / 1000.0;
    while (Now(CLOCK_MONOTONIC) < end) {
        pollfd wait{timer.Value, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0)
            continue;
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
    stop = true;
    echo.join();
    result.Ok = true;
    return result;
}
