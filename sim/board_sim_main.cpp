/*
 * Turns command-line options into fault settings and physical conditions, then runs one simulated
 * board on a pseudo-terminal until a stop signal comes. Options are parsed into local structs
 * first, so a bad one ends the program before a device exists. The signals are then blocked, the
 * board starts its own thread, and the main thread publishes the device path and sleeps in
 * sigwait. Exit status is 0 after a normal stop, 2 for a bad option or an unusable link path, and
 * 1 for an exception such as a failed terminal setup.
 */
#include "sim/pty_board.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace evalq74::link;
using namespace evalq74::sim;

namespace {

// The ranges quoted here are typed by hand and enforced by the numberOptions table in main, so
// change both together.
constexpr char Usage[] =
    "Usage: kvxq74-board-sim [OPTION...]\n"
    "Simulates a KVXQ74-EVAL board on a pseudo-terminal and prints its device path.\n"
    "\n"
    "Options:\n"
    "  --link PATH          keep a symbolic link PATH to the device while running\n"
    "  --never-answer       log commands but never reply\n"
    "  --stop-reading       stop reading the line (a board whose firmware has stopped)\n"
    "  --delay MS           send each reply MS milliseconds late (0 to 60000)\n"
    "  --split N            send each reply as N bytes, a gap, then the rest (1 to 8)\n"
    "  --split-gap MS       gap between the pieces of a split reply (0 to 60000, default 20)\n"
    "  --extra N            write N garbage bytes behind each reply (0 to 4096)\n"
    "  --corrupt            send replies with a wrong address and checksum\n"
    "  --stop-after N       answer N requests, then fall silent (0 to 4294967295)\n"
    "  --paced              deliver bytes at the wire rate (see --baud)\n"
    "  --baud N             baud rate of --paced (50 to 4000000, default 115200)\n"
    "  --load F             constant motor load, fraction of full-current torque (0 to 1;\n"
    "                       default: slowly varying)\n"
    "  --ambient C          ambient temperature of the chip in degrees Celsius (-60 to 300,\n"
    "                       default 25)\n"
    "  --open-load          simulate a disconnected motor coil\n"
    "  --short-to-ground    simulate a motor wire touching ground\n"
    "  --exit-with-parent   stop when the process that started it ends\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n";

// Accepts text when the number uses up the whole of it: "12" gives 12, while "12ms", " 12", "+12"
// and an empty string give nullopt. A value too large for T is refused as well, since from_chars
// reports it as an error.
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

// An option that takes a number, with the range it accepts; the value goes to target.
struct NumberOption {
    std::string_view name;
    double min;
    double max;
    bool whole;
    std::string_view unit;
    std::function<void(double)> store;
};

// Twelve significant digits keep the largest limit readable in messages: 4294967295 prints in
// full, where the stream's default of six would give 4.29497e+09.
std::string FormatLimit(double value)
{
    std::ostringstream text;
    text << std::setprecision(12) << value;
    return text.str();
}

// Why text is no value of option, or nullopt when it is one (and then it is stored).
std::optional<std::string> TakeNumber(const NumberOption &option, std::string_view text)
{
    std::optional<double> value;
    if (option.whole) {
        // Whole numbers are read as such, so "5.5" or "1e3" is refused rather than cut.
        if (const auto n = ParseNumber<std::int64_t>(text))
            value = static_cast<double>(*n);
    } else {
        value = ParseNumber<double>(text);
    }
    // The range test must come before the store, because the setters in main cast to 32 bits
    // unsigned and an out-of-range double has no defined result there. "nan" parses as a number
    // but fails both comparisons, so it is refused too.
    if (value && *value >= option.min && *value <= option.max) {
        option.store(*value);
        return std::nullopt;
    }
    return "--" + std::string(option.name) + " needs " + (option.whole ? "a whole number" : "a number")
           + " from " + FormatLimit(option.min) + " to " + FormatLimit(option.max) + " ("
           + std::string(option.unit) + "), not \"" + std::string(text) + "\"";
}

} // namespace

int main(int argc, char **argv)
{
    BoardFaults faults;
    BoardConditions conditions;
    std::string linkPath;
    bool exitWithParent = false;

    const auto u32 = [](double v) { return static_cast<std::uint32_t>(v); };
    // The setters capture faults and conditions by reference, so parsing writes straight into the
    // structs the board gets later. The upper limit of split is one less than a datagram, which
    // leaves at least one byte for the second piece.
    const std::vector<NumberOption> numberOptions{
        {"delay", 0, 60000, true, "milliseconds", [&](double v) { faults.ReplyDelayMs = u32(v); }},
        {"split", 1, DatagramSize - 1, true, "bytes", [&](double v) { faults.SplitAfterBytes = u32(v); }},
        {"split-gap", 0, 60000, true, "milliseconds", [&](double v) { faults.SplitGapMs = u32(v); }},
        {"extra", 0, 4096, true, "bytes", [&](double v) { faults.ExtraBytes = u32(v); }},
        {"stop-after", 0, 4294967295.0, true, "requests", [&](double v) { faults.StopAfterRequests = u32(v); }},
        {"baud", 50, 4000000, true, "baud", [&](double v) { faults.PacedBaudRate = u32(v); }},
        {"load", 0, 1, false, "fraction of full-current torque", [&](double v) { conditions.Load = v; }},
        {"ambient", -60, 300, false, "degrees Celsius", [&](double v) { conditions.AmbientCelsius = v; }},
    };

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The length is compared first, so "--split-gap" cannot match the entry "split", and
        // arg.substr(2) is not reached for an argument shorter than two characters.
        const auto numberOption = std::find_if(numberOptions.begin(), numberOptions.end(), [&](const NumberOption &o) {
            return arg.size() == o.name.size() + 2 && arg.substr(0, 2) == "--" && arg.substr(2) == o.name;
        });
        if (numberOption != numberOptions.end()) {
            if (i + 1 >= argc)
                return Fail(std::string(arg) + " needs a value");
            // Stepping i here consumes the value, so a value that starts with a dash, as in
            // "--ambient -5", is not taken for an option.
            if (const auto problem = TakeNumber(*numberOption, argv[++i]))
                return Fail(*problem);
        } else if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "kvxq74-board-sim " << EVALQ74_VERSION << "\n";
            return 0;
        } else if (arg == "--link") {
            // An empty path is refused because an empty linkPath later means that no link was
            // asked for.
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Fail("--link needs a path");
            linkPath = argv[++i];
        } else if (arg == "--never-answer") {
            faults.NeverAnswer = true;
        } else if (arg == "--stop-reading") {
            faults.StopReading = true;
        } else if (arg == "--corrupt") {
            faults.CorruptReplies = true;
        } else if (arg == "--paced") {
            faults.PaceAtWireRate = true;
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
    // With a null new action, sigaction just reports the present handling of SIGHUP and changes
    // nothing.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // A test that crashes must not leave its board running for ever.
    if (exitWithParent) {
        // The parent is noted before the death signal is requested: if it ends between the two
        // calls, no signal would come, but the changed parent id gives it away. The signal is
        // SIGTERM, already blocked above, so it waits for sigwait and the link is still cleaned
        // up.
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
            // lstat looks at the link itself, so a stale link whose device is gone is still found.
            // It has to be removed first, as symlink fails on an existing name.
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

        // Printed after the link is in place, so a script that waits for this line can open either
        // path. endl flushes; without that, the path could sit in the buffer of a piped stdout
        // while sigwait blocks.
        std::cout << board.SlavePath() << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);

        // The link is removed just when it still names this board's device, since another run may
        // have replaced it meanwhile. readlink adds no terminating zero, so its return value gives
        // the length.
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
