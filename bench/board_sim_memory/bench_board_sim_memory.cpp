// The board program as scripts/run starts it, asked without pause for a long time:
//
//   bench_board_sim_memory [MINUTES]
//
// Starts kvxq74-board-sim with a control socket, sends it read requests back to back over its
// pseudo-terminal (each answered before the next, as the polling does) for MINUTES (default 10,
// fractions allowed), and a load ramp through the control socket every 5 s. Prints the
// program's resident memory (VmRSS) at the start, once a minute and at the end, the requests
// answered, and the growth from the first minute's row to the end, per hour and per million
// requests. Exits 1 when the board stops answering.
#include "link/datagram.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace evalq74::link;

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

bool ReadExactly(int fd, std::uint8_t *bytes, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return false;
        const auto n = ::read(fd, bytes + got, count - got);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (minutes <= 0.0) {
        std::fprintf(stderr, "usage: bench_board_sim_memory [MINUTES]\n");
        return 2;
    }
    char folder[] = "/tmp/kvxq74-sim-memory-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string control = std::string(folder) + "/control";

    int out[2];
    if (::pipe(out) != 0)
        return 1;
    const pid_t board = ::fork();
    if (board == 0) {
        ::dup2(out[1], 1);
        // The board logs each control command; a row of figures is what this prints.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(out[0]);
        ::execl(BOARD_SIM_PATH, BOARD_SIM_PATH, "--exit-with-parent", "--control", control.c_str(),
                static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    char path[256] = {};
    std::size_t length = 0;
    while (length < sizeof path - 1) {
        const auto n = ::read(out[0], path + length, 1);
        if (n <= 0 || path[length] == '\n')
            break;
        ++length;
    }
    path[length] = '\0';
    const int line = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line < 0) {
        std::fprintf(stderr, "cannot open the board's port \"%s\"\n", path);
        return 1;
    }
    termios tio{};
    ::tcgetattr(line, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(line, TCSANOW, &tio);

    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, control.c_str(), sizeof address.sun_path - 1);
    if (::connect(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "cannot reach the control socket\n");
        return 1;
    }

    // Start the motor so that the model runs every step, then poll as the window does.
    const std::uint8_t parameters[] = {180, 206, 182, 208, 207};
    auto exchange = [&](std::uint8_t command, std::uint8_t type, std::int32_t value) {
        const auto request = BuildCommandDatagram(1, command, type, 0, value);
        std::uint8_t reply[DatagramSize];
        return ::write(line, request.data(), request.size()) == static_cast<ssize_t>(request.size())
               && ReadExactly(line, reply, sizeof reply);
    };
    if (!exchange(cmdRotate, 0, 3200))
        return 1;

    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60.0));
    auto nextRow = start;
    auto nextRamp = start;
    unsigned long long requests = 0;
    long firstMinuteKiB = -1;
    unsigned long long firstMinuteRequests = 0;
    double firstMinuteSeconds = 0.0;
    std::printf("%8s %14s %10s\n", "minute", "requests", "VmRSS kB");
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextRow || now >= end) {
            const double seconds = std::chrono::duration<double>(now - start).count();
            const long kib = ResidentKiB(board);
            std::printf("%8.1f %14llu %10ld\n", seconds / 60.0, requests, kib);
            std::fflush(stdout);
            if (firstMinuteKiB < 0 && seconds >= 59.0) {
                firstMinuteKiB = kib;
                firstMinuteRequests = requests;
                firstMinuteSeconds = seconds;
            }
            if (now >= end) {
                if (firstMinuteKiB >= 0 && seconds > firstMinuteSeconds + 1.0) {
                    const double grown = double(kib - firstMinuteKiB);
                    std::printf("growth after the first minute: %.0f kB over %.1f min = %.1f kB/hour, %.1f kB per million "
                                "requests (%.0f requests/s)\n",
                                grown, (seconds - firstMinuteSeconds) / 60.0, grown * 3600.0 / (seconds - firstMinuteSeconds),
                                grown * 1e6 / double(requests - firstMinuteRequests), double(requests) / seconds);
                }
                break;
            }
            nextRow += std::chrono::minutes(1);
        }
        if (now >= nextRamp) {
            const char ramp[] = "load ramp 0.1 0.9 4s\n";
            [[maybe_unused]] const auto sent = ::send(socketFd, ramp, sizeof ramp - 1, MSG_NOSIGNAL);
            char answer[64];
            [[maybe_unused]] const auto got = ::recv(socketFd, answer, sizeof answer, MSG_DONTWAIT);
            nextRamp += std::chrono::seconds(5);
        }
        for (int i = 0; i < 1000; ++i) {
            if (!exchange(cmdReadParameter, parameters[requests % 5], 0)) {
                std::fprintf(stderr, "the board stopped answering after %llu requests\n", requests);
                return 1;
            }
            ++requests;
        }
    }
    ::close(line);
    ::close(socketFd);
    ::kill(board, SIGTERM);
    int status = 0;
    ::waitpid(board, &status, 0);
    ::rmdir(folder);
    return 0;
}
