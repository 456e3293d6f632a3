#include "sim/pty_board.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Usage[] =
    "Usage: kvxq74-board-sim [OPTION...]\n"
    "Simulates a KVXQ74-EVAL board on a pseudo-terminal and prints its device path.\n"
    "\n"
    "  --link PATH          keep a symbolic link PATH to the device while running\n"
    "  --never-answer       log commands but never reply\n"
    "  --delay MS           send each reply MS milliseconds late\n"
    "  --split N            send each reply as N bytes, a gap, then the rest\n"
    "  --split-gap MS       gap between the pieces of a split reply (default 20)\n"
    "  --extra N            write N garbage bytes behind each reply\n"
    "  --corrupt            send replies with a wrong address and checksum\n"
    "  --stop-after N       answer N requests, then fall silent\n"
    "  --paced              deliver bytes at the wire rate (see --baud)\n"
    "  --baud N             baud rate of --paced (default 115200)\n"
    "  --load F             constant motor load, fraction of full-current torque (default: varying)\n"
    "  --ambient C          ambient temperature of the chip in degrees Celsius (default 25)\n"
    "  --open-load          simulate a disconnected motor coil\n"
    "  --short-to-ground    simulate a motor wire touching ground\n"
    "  --exit-with-parent   stop when the process that started it ends\n"
    "  --help               show this text\n";

template <typename T>
std::optional<T> ParseNumber(std::string_view text)
{
    T value{};
    const auto *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

int Fail(const std::string &message)
{
    std::cerr << "kvxq74-board-sim: " << message << "\n" << "Try --help.\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    BoardFaults faults;
    BoardConditions conditions;
    std::string linkPath;
    bool exitWithParent = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string_view(argv[++i]);
        };
        auto unsignedValue = [&]() -> std::optional<std::uint32_t> {
            const auto text = value();
            return text ? ParseNumber<std::uint32_t>(*text) : std::nullopt;
        };
        auto doubleValue = [&]() -> std::optional<double> {
            const auto text = value();
            return text ? ParseNumber<double>(*text) : std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        } else if (arg == "--link") {
            const auto text = value();
            if (!text || text->empty())
                return Fail("--link needs a path");
            linkPath = *text;
        } else if (arg == "--never-answer") {
            faults.NeverAnswer = true;
        } else if (arg == "--delay") {
            const auto n = unsignedValue();
            if (!n)
                return Fail("--delay needs a number of milliseconds");
            faults.ReplyDelayMs = *n;
        } else if (arg == "--split") {
            const auto n = unsignedValue();
            if (!n || *n == 0 || *n >= DatagramSize)
                return Fail("--split needs a byte count from 1 to 8");
            faults.SplitAfterBytes = *n;
        } else if (arg == "--split-gap") {
            const auto n = unsignedValue();
            if (!n)
                return Fail("--split-gap needs a number of milliseconds");
            faults.SplitGapMs = *n;
        } else if (arg == "--extra") {
            const auto n = unsignedValue();
            if (!n || *n > 4096)
                return Fail("--extra needs a byte count up to 4096");
            faults.ExtraBytes = *n;
        } else if (arg == "--corrupt") {
            faults.CorruptReplies = true;
        } else if (arg == "--stop-after") {
            const auto n = unsignedValue();
            if (!n)
                return Fail("--stop-after needs a number of requests");
            faults.StopAfterRequests = *n;
        } else if (arg == "--paced") {
            faults.PaceAtWireRate = true;
        } else if (arg == "--baud") {
            const auto n = unsignedValue();
            if (!n || *n < 50)
                return Fail("--baud needs a rate of at least 50");
            faults.PacedBaudRate = *n;
        } else if (arg == "--load") {
            const auto f = doubleValue();
            if (!f || *f < 0.0 || *f > 10.0)
                return Fail("--load needs a fraction from 0 to 10");
            conditions.Load = *f;
        } else if (arg == "--ambient") {
            const auto c = doubleValue();
            if (!c || *c < -60.0 || *c > 300.0)
                return Fail("--ambient needs a temperature from -60 to 300");
            conditions.AmbientCelsius = *c;
        } else if (arg == "--open-load") {
            conditions.OpenLoad = true;
        } else if (arg == "--short-to-ground") {
            conditions.ShortToGround = true;
        } else if (arg == "--exit-with-parent") {
            exitWithParent = true;
        } else {
            return Fail("unknown option " + std::string(arg));
        }
    }

    // Block the stop signals before the board's thread starts, so only sigwait sees them.
    // A shell starts background jobs with SIGINT ignored, and an ignored signal never reaches
    // sigwait; a script's "kill -INT" must still stop the board. A hang-up stays ignored under nohup.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // A test that crashes must not leave its board running for ever.
    if (exitWithParent) {
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            return 0;
    }

    try {
        PtyBoard board(faults);
        board.SetConditions(conditions);

        bool linked = false;
        if (!linkPath.empty()) {
            struct stat st {};
            if (::lstat(linkPath.c_str(), &st) == 0) {
                // Replace a stale link of an earlier run, but never a user's file.
                if (!S_ISLNK(st.st_mode))
                    return Fail(linkPath + " exists and is not a symbolic link");
                ::unlink(linkPath.c_str());
            }
            if (::symlink(board.SlavePath().c_str(), linkPath.c_str()) != 0)
                return Fail("cannot create link " + linkPath + ": " + std::strerror(errno));
            linked = true;
        }

        std::cout << board.SlavePath() << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);

        if (linked) {
            char target[4096] = {};
            const auto n = ::readlink(linkPath.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)) == board.SlavePath())
                ::unlink(linkPath.c_str());
        }
        board.Stop();
    } catch (const std::exception &e) {
        std::cerr << "kvxq74-board-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
