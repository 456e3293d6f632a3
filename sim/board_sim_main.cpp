/*
 * Runs one simulated board as a command-line program until a stop signal arrives. The options and
 * the scenario are checked first, then the lock beside the link is taken, then the board is built
 * and given its seed and conditions, and last come the control channel, the symbolic link and the
 * printed device path. After that a single poll loop waits for the stop signal, control input and
 * the time of the next scenario step. Control lines and scenario steps both reach the motor
 * through ApplyControlCommand inside board.WithEngine, and the link is removed while the lock is
 * still held.
 */
#include "sim/motor_control.h"
#include "sim/pty_board.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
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
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace evalq74::link;
using namespace evalq74::sim;

namespace {

// Printed in front of ControlCommandHelp and UsageTail. The ranges are typed out here and again in
// numberOptions in main, so a changed limit has to be changed in both.
constexpr char UsageHead[] =
    "Usage: kvxq74-board-sim [OPTION...]\n"
    "Simulates a KVXQ74-EVAL board on a pseudo-terminal and prints its device path.\n"
    "\n"
    "Options:\n"
    "  --link PATH          keep a symbolic link PATH to the device while running; PATH.lock\n"
    "                       beside it keeps a second board off the same link\n"
    "  --control PATH       take control commands (below), one a line, from PATH: an existing\n"
    "                       FIFO, or else a Unix stream socket the board makes there and that\n"
    "                       answers each line with \"ok\" or \"error: WHY\"\n"
    "  --scenario FILE      run FILE's timed steps: lines \"TIME COMMAND\", TIME since the\n"
    "                       start as 5, 5s or 500ms, never earlier than the line before;\n"
    "                       blank lines and # comments are skipped\n"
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
    "  --load F             constant motor load, fraction of full-current torque (0 to 2;\n"
    "                       default: slowly varying)\n"
    "  --ambient C          ambient temperature of the chip in degrees Celsius (-60 to 300,\n"
    "                       default 25)\n"
    "  --rsense OHMS        the board's sense resistor (0.01 to 10, default 0.165)\n"
    "  --seed N             seed of the measurement noise (0 to 4294967295, default 20260522)\n"
    "  --open-load          simulate a disconnected motor coil\n"
    "  --short-to-ground    simulate a motor wire touching ground\n"
    "  --exit-with-parent   stop when the process that started it ends\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Control commands (--control and --scenario; they change the motor, never a register\n"
    "or the link):\n";

// These figures repeat the constants of namespace motor by hand, for example 1.035 = 0.9 * 1.15.
// The LWT range follows from f = 6400 / 16 = 400, where S is about 0.96 and the noise is at most 3
// * 5 = 15 counts. Load 1.0 reads about 128, and LWT -7 takes off 112, so at most 31 is left,
// under the band of 32. Load 0.3 reads about 726, and LWT -42 takes off 672, so at least 38 is
// left and the flag stays off.
constexpr char UsageTail[] =
    "\n"
    "Motor model, every millisecond: f = full steps/s; I = Vsense/Rsense*(CS+1)/32*31/32 with\n"
    "the regulated CS and Vsense 0.31 V (VSENSE 0) or 0.165 V (VSENSE 1); ratio = (load +\n"
    "|ramp acceleration|/2500 full steps/s^2) * 1.820 A / I. Past ratio 1.15 the motor stalls\n"
    "(loadWatch 0, flag set) until the ratio falls under 1.035. Otherwise loadWatch =\n"
    "1023 * (1 - exp(-f/50)) * (1 - (f/2000)^2) * (1 - ratio/1.15) + 16 * LWT, plus noise of\n"
    "sigma 4 + 400/max(f,10) counts (bounded at 3 sigma), clamped to 0..1023; SFILT 1 averages\n"
    "it over one full step (at least 4 ms). The loadWatch flag shows while the motor turns and\n"
    "loadWatch < 32, so a higher LWT needs more load to trip it. At MRES 16 the reading is at\n"
    "least half its best from 560 to 22400 pps; at 6400 pps, CS 31, VSENSE 0 and FTMIN 0\n"
    "(no regulation), LWT -42 to -7 flag load 1.0 always and load 0.3 never.\n";

template <typename T>
std::optional<T> ParseNumber(std::string_view text)
{
    T value{};
    const auto *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit and still reports success, so
    // "20ms" would pass as 20 without the test that ptr reached the end.
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

// Returns the exit status 2, so that main can report a refused option or a failed setup and end in
// one statement.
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
    // True makes TakeNumber parse the text as an integer before it goes into the double.
    bool whole;
    std::string_view unit;
    // Called only with a value already found within min and max, so it may narrow the number
    // without a check of its own.
    std::function<void(double)> store;
};

// Twelve digits keep the largest limit readable: 4294967295 prints in full, where the stream's
// default of six digits would give 4.29497e+09.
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
    // Both comparisons are false for NaN, which from_chars accepts as a double, so "nan" is
    // refused here together with values out of range.
    if (value && *value >= option.min && *value <= option.max) {
        option.store(*value);
        return std::nullopt;
    }
    // For --delay with the text "x" this reads: --delay needs a whole number from 0 to 60000
    // (milliseconds), not "x".
    return "--" + std::string(option.name) + " needs " + (option.whole ? "a whole number" : "a number")
           + " from " + FormatLimit(option.min) + " to " + FormatLimit(option.max) + " ("
           + std::string(option.unit) + "), not \"" + std::string(text) + "\"";
}


// A file read whole, with a cap so that a FIFO or a huge file cannot take the memory.
std::optional<std::string> ReadSmallFile(const std::string &path, std::string &why)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the check for a regular
    // file below then turns the FIFO away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return std::nullopt;
    }
    // The size is tested after each block is added, so a file of exactly 1048576 bytes is still
    // accepted and the text outgrows the cap by at most one buffer before it is refused.
    constexpr std::size_t Cap = 1 << 20;
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > Cap) {
            ::close(fd);
            why = "larger than 1 MiB";
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

// Device and inode together identify a file whatever its path. The callers use this to notice that
// a path now names another file than the one they opened or made.
bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock beside a link: held (flock) for the board's whole run, so that a second board
// refuses the link instead of taking it over.
class LinkLock {
public:
    ~LinkLock() { Release(); }

    // Empty on success, else why the lock cannot be had; busy tells a running owner apart.
    std::string Take(const std::string &path, bool &busy)
    {
        busy = false;
        path_ = path;
        // A lock file removed between our open and our flock by a board that ended is
        // no lock at all: try again on the file now at the path.
        for (int attempt = 0; attempt < 10; ++attempt) {
            // O_NOFOLLOW makes the open fail when the lock path is a symbolic link, so no file
            // elsewhere is created or emptied through it.
            fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd_ < 0)
                return "cannot open lock " + path + ": " + std::strerror(errno);
            // LOCK_NB reports a held lock at once as EWOULDBLOCK instead of waiting for the other
            // board to end.
            if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                // Saved first because pread and close may overwrite errno, which decides below
                // between a running owner and a real failure.
                const int saved = errno;
                char owner[32] = {};
                const auto n = ::pread(fd_, owner, sizeof owner - 1, 0);
                ::close(fd_);
                fd_ = -1;
                if (saved != EWOULDBLOCK)
                    return "cannot lock " + path + ": " + std::strerror(saved);
                busy = true;
                // The owner wrote its process number and a newline, so "4711\n" is trimmed to
                // "4711" for the message. An owner that has locked the file but not yet written
                // leaves it empty, and the message then names no process.
                std::string pid(owner, n > 0 ? static_cast<std::size_t>(n) : 0);
                while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
                    pid.pop_back();
                return pid.empty() ? std::string("held by another running board")
                                   : "held by another running board (process " + pid + ")";
            }
            struct stat mine {}, there {};
            // The lock counts only if the path still leads to the locked file. Otherwise another
            // board could create a new file there and lock that one as well.
            if (::fstat(fd_, &mine) == 0 && ::stat(path.c_str(), &there) == 0 && SameFile(mine, there)) {
                const std::string pid = std::to_string(::getpid()) + "\n";
                // Emptied first, since writing "99\n" over "12345\n" would leave digits of the old
                // number behind. The number only serves the message of a refused board; the lock
                // holds even if writing it fails.
                if (::ftruncate(fd_, 0) == 0)
                    [[maybe_unused]] const auto written = ::pwrite(fd_, pid.data(), pid.size(), 0);
                return {};
            }
            ::close(fd_);
            // Marks the descriptor as given up, so that Release does not act on it if this was the
            // last attempt.
            fd_ = -1;
        }
        return "cannot hold lock " + path + ": it keeps being replaced";
    }

    // Does nothing when no lock is held, so it may follow a failed Take. The order matters: once
    // the descriptor is closed another board can lock the same file, and deleting it after that
    // would let a third board lock a fresh file at the same path.
    void Release()
    {
        if (fd_ < 0)
            return;
        // Removed while still held, and only if the file at the path is still ours.
        struct stat mine {}, there {};
        if (::fstat(fd_, &mine) == 0 && ::stat(path_.c_str(), &there) == 0 && SameFile(mine, there))
            ::unlink(path_.c_str());
        ::close(fd_);
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// The control channel: an existing FIFO read line by line, or a Unix stream socket with
// clients, each answered line by line. Lines longer than MaxControlLine are refused whole.
class ControlChannel {
public:
    ~ControlChannel()
    {
        for (auto &client : clients_)
            ::close(client.fd);
        if (fd_ >= 0)
            ::close(fd_);
        // Only a socket that Open made is removed, and only while the path still names that very
        // socket. A FIFO was there before the board and stays.
        if (socket_) {
            struct stat there {};
            if (::lstat(path_.c_str(), &there) == 0 && SameFile(there, made_))
                ::unlink(path_.c_str());
        }
    }

    // Returns an empty string on success, else the reason for the message. The choice is made
    // once: a FIFO at the path is used as it is, and anything else leads to the socket branch.
    std::string Open(const std::string &path)
    {
        path_ = path;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            // Read and write, so the FIFO never reads as ended when a writer goes away.
            fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0)
                return "cannot open control FIFO " + path + ": " + std::strerror(errno);
            // The FIFO is handled as one client that gets no answers, so Serve and Take need no
            // separate path for it.
            clients_.push_back({fd_, {}, false, false});
            return {};
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path needs room for its terminating null as well, so one that fills sun_path exactly
        // is refused too. On Linux, where the field has 108 bytes, 107 is the longest that fits.
        if (path.size() >= sizeof address.sun_path)
            return "control path " + path + " is too long for a socket";
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode))
                return "control path " + path + " exists and is neither a FIFO nor a socket";
            // A socket file outlives the process that made it, so its presence proves nothing. A
            // successful connect shows a listener behind it; otherwise the file is taken as left
            // over and removed, because bind fails on a name that exists.
            const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
            if (probe >= 0)
                ::close(probe);
            if (live)
                return "control socket " + path + " is in use by another running board";
            ::unlink(path.c_str());
        }
        // The listening socket must be non-blocking, because Serve calls accept4 until it fails
        // and would otherwise hang there once no connection is waiting.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(fd_, 8) != 0)
            return "cannot make control socket " + path + ": " + std::strerror(errno);
        // Set only after listen has succeeded. It switches on accepting and polling, and the
        // removal of the file in the destructor, which relies on the identity stored in made_
        // next.
        socket_ = true;
        ::lstat(path.c_str(), &made_);
        return {};
    }

    // Appends to the list and leaves the caller's entries in place. The results for these
    // descriptors are not looked at: Serve simply tries each one without blocking.
    void AddPollFds(std::vector<pollfd> &fds) const
    {
        if (socket_)
            fds.push_back({fd_, POLLIN, 0});
        for (const auto &client : clients_)
            fds.push_back({client.fd, POLLIN, 0});
    }

    // What run says of a line: nothing for a blank or comment line, else empty for done or
    // the reason it was refused.
    using Runner = std::function<std::optional<std::string>(std::string_view)>;

    // Reads whatever is waiting and runs each complete line through run.
    void Serve(const Runner &run)
    {
        if (socket_) {
            for (;;) {
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client < 0)
                    break;
                // A connection over the limit is accepted and closed rather than left waiting,
                // since a waiting one would keep the listening socket readable and make poll
                // return at once each time.
                if (clients_.size() >= MaxClients) {
                    Send(client, "error: too many control connections\n");
                    ::close(client);
                    continue;
                }
                clients_.push_back({client, {}, false, true});
            }
        }
        for (auto &client : clients_) {
            char buffer[4096];
            for (;;) {
                const auto n = ::read(client.fd, buffer, sizeof buffer);
                // End of stream or a real error ends the client. A last line without its newline
                // is dropped, not run.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    // Only marked here; the entry is erased after the loop, because erasing it now
                    // would upset the iteration over clients_.
                    client.closed = true;
                    break;
                }
                // Nothing more is waiting, or a signal interrupted the read. In the second case
                // the data stays in place and the next poll reports it again.
                if (n < 0)
                    break;
                // Reads need not end at line ends, so the bytes go in one at a time and a part of
                // a line waits in the client until a later Serve completes it.
                for (ssize_t i = 0; i < n; ++i)
                    Take(client, buffer[i], run);
            }
        }
        std::erase_if(clients_, [](const Client &c) {
            if (c.closed)
                ::close(c.fd);
            return c.closed;
        });
    }

private:
    struct Client {
        int fd;
        std::string line;
        // Set once the current line has outgrown MaxControlLine; it lasts until the newline.
        bool overlong;
        // True for socket clients, false for the FIFO, which has no way back to the writer.
        bool answers;
        bool closed = false;
    };
    static constexpr std::size_t MaxClients = 16;

    // MSG_NOSIGNAL keeps a client that has hung up from ending the board with SIGPIPE, and
    // MSG_DONTWAIT keeps one that does not read from holding up the loop. The result is ignored,
    // so an answer can be lost.
    static void Send(int fd, const std::string &text)
    {
        [[maybe_unused]] const auto sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void Take(Client &client, char c, const Runner &run)
    {
        if (c != '\n') {
            // A line of exactly MaxControlLine bytes still runs. One more byte sets overlong, and
            // the rest is thrown away up to the newline, so the buffer stays bounded and no
            // shortened command is run.
            if (client.line.size() < MaxControlLine)
                client.line.push_back(c);
            else
                client.overlong = true;
            return;
        }
        std::optional<std::string> why;
        if (client.overlong) {
            why = "line longer than " + std::to_string(MaxControlLine) + " bytes";
            std::cerr << "kvxq74-board-sim: control: " << *why << "\n";
        } else {
            why = run(client.line);
        }
        // There are three outcomes: no value (a blank or comment line) sends nothing, an empty
        // string sends "ok", and any other text goes out behind "error: ".
        if (why && client.answers)
            Send(client.fd, why->empty() ? std::string("ok\n") : "error: " + *why + "\n");
        client.line.clear();
        client.overlong = false;
    }

    std::string path_;
    int fd_ = -1;
    bool socket_ = false;
    // Identity of the socket file as made by Open, compared in the destructor before the file is
    // removed.
    struct stat made_ {};
    std::vector<Client> clients_;
};

} // namespace

// Exit status 0 means a stop by signal, --help, --version or a parent that had already gone; 2 is
// a refusal reported through Fail; 1 is an exception from the running board.
int main(int argc, char **argv)
{
    BoardFaults faults;
    BoardConditions conditions;
    std::string linkPath;
    std::string controlPath;
    std::string scenarioPath;
    std::uint32_t seed = BoardEngine::DefaultSeed;
    bool exitWithParent = false;

    // A double holds whole numbers of this size exactly. The limits in the table keep the value
    // within 0 to 4294967295, outside of which this conversion would be undefined.
    const auto u32 = [](double v) { return static_cast<std::uint32_t>(v); };
    // The store functions write through references into the locals above, which therefore have to
    // outlive this table. An option given twice keeps its last value.
    const std::vector<NumberOption> numberOptions{
        {"delay", 0, 60000, true, "milliseconds", [&](double v) { faults.ReplyDelayMs = u32(v); }},
        {"split", 1, DatagramSize - 1, true, "bytes", [&](double v) { faults.SplitAfterBytes = u32(v); }},
        {"split-gap", 0, 60000, true, "milliseconds", [&](double v) { faults.SplitGapMs = u32(v); }},
        {"extra", 0, 4096, true, "bytes", [&](double v) { faults.ExtraBytes = u32(v); }},
        {"stop-after", 0, 4294967295.0, true, "requests", [&](double v) { faults.StopAfterRequests = u32(v); }},
        {"baud", 50, 4000000, true, "baud", [&](double v) { faults.PacedBaudRate = u32(v); }},
        {"load", 0, 2, false, "fraction of full-current torque", [&](double v) { conditions.Load = v; }},
        {"ambient", -60, 300, false, "degrees Celsius", [&](double v) { conditions.AmbientCelsius = v; }},
        {"rsense", 0.01, 10, false, "ohms", [&](double v) { conditions.SenseOhms = v; }},
        {"seed", 0, 4294967295.0, true, "noise seed", [&](double v) { seed = u32(v); }},
    };

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The whole name must match, the 2 being the dashes, so "--split-gap" is not mistaken for
        // "--split".
        const auto numberOption = std::find_if(numberOptions.begin(), numberOptions.end(), [&](const NumberOption &o) {
            return arg.size() == o.name.size() + 2 && arg.substr(0, 2) == "--" && arg.substr(2) == o.name;
        });
        if (numberOption != numberOptions.end()) {
            if (i + 1 >= argc)
                return Fail(std::string(arg) + " needs a value");
            // The next argument is taken as the value whatever it looks like, which is what lets
            // "--ambient -10" work.
            if (const auto problem = TakeNumber(*numberOption, argv[++i]))
                return Fail(*problem);
        } else if (arg == "--help" || arg == "-h") {
            std::cout << UsageHead << ControlCommandHelp << UsageTail;
            return 0;
        } else if (arg == "--version") {
            std::cout << "kvxq74-board-sim " << EVALQ74_VERSION << "\n";
            return 0;
        } else if (arg == "--link") {
            // An empty path is refused here because an empty linkPath stands for "no link asked
            // for" further down.
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Fail("--link needs a path");
            linkPath = argv[++i];
        } else if (arg == "--control" || arg == "--scenario") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Fail(std::string(arg) + " needs a path");
            (arg == "--control" ? controlPath : scenarioPath) = argv[++i];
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
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaddset(&stopSignals, SIGHUP);
    // Threads inherit the mask of the thread that starts them, so this has to come before the
    // PtyBoard is built. The same set is given to signalfd later, which is where the signals are
    // picked up.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // A test that crashes must not leave its board running for ever.
    if (exitWithParent) {
        // The parent is noted before the request and compared after it. If it ended in between, no
        // death signal would come any more, and the changed parent number is the only sign of it.
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            return 0;
    }

    // Read and parsed before the lock, the board and the link exist, so a mistake in the scenario
    // file ends the program with nothing to undo.
    std::vector<ScenarioStep> scenario;
    if (!scenarioPath.empty()) {
        std::string why;
        const auto text = ReadSmallFile(scenarioPath, why);
        if (!text)
            return Fail("cannot read scenario " + scenarioPath + ": " + why);
        auto parsed = ParseScenario(*text);
        if (!parsed.error.empty())
            return Fail("scenario " + scenarioPath + ", " + parsed.error);
        scenario = std::move(parsed.steps);
    }

    // Declared outside the try block so that it outlives the board and the control channel. The
    // lock is then let go last, after the link has been removed.
    LinkLock linkLock;
    if (!linkPath.empty()) {
        bool busy = false;
        // When a board is running, the message starts with the link the user named; in the other
        // cases Take's own text already names the lock path.
        if (const auto why = linkLock.Take(linkPath + ".lock", busy); !why.empty())
            return Fail(busy ? linkPath + " is in use: " + why : why);
    }

    try {
        PtyBoard board(faults);
        // A board serving for hours keeps no history of what it was sent.
        board.SetKeepReceived(false);
        // Done before the link is made and the path printed, so that a program waiting for either
        // finds the chosen seed and conditions in force.
        board.WithEngine([&](BoardEngine &engine) {
            engine.Reseed(seed);
            engine.SetConditions(conditions);
        });

        ControlChannel control;
        if (!controlPath.empty()) {
            if (const auto why = control.Open(controlPath); !why.empty())
                return Fail(why);
        }

        bool linked = false;
        if (!linkPath.empty()) {
            struct stat st {};
            // lstat looks at the link itself. stat would follow it, and for a link to a device
            // that is gone it would report that nothing is there, after which symlink would fail.
            if (::lstat(linkPath.c_str(), &st) == 0) {
                // Replace a stale link of an earlier run (the lock says none runs), but never a user's file.
                if (!S_ISLNK(st.st_mode))
                    return Fail(linkPath + " exists and is not a symbolic link");
                ::unlink(linkPath.c_str());
            }
            if (::symlink(board.SlavePath().c_str(), linkPath.c_str()) != 0)
                return Fail("cannot create link " + linkPath + ": " + std::strerror(errno));
            linked = true;
        }

        // Printed only when the control channel and the link are ready, so a script can wait for
        // this line and then use both. endl flushes it, which matters when the output is a pipe.
        std::cout << board.SlavePath() << std::endl;

        // Turns the blocked stop signals into a readable descriptor, so that the poll below can
        // wait for them together with the control input.
        const int stopFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
        if (stopFd < 0)
            throw std::system_error(errno, std::generic_category(), "signalfd");

        // Keeps to the Runner contract of ControlChannel: no value for a line with neither command
        // nor error, the error text for a refused line, and an empty string once the command has
        // been applied.
        auto run = [&](std::string_view line) -> std::optional<std::string> {
            const auto parsed = ParseControlCommand(line);
            if (!parsed.command && parsed.error.empty())
                return std::nullopt;
            if (!parsed.command) {
                std::cerr << "kvxq74-board-sim: control: " << parsed.error << "\n";
                return parsed.error;
            }
            board.WithEngine([&](BoardEngine &engine) { ApplyControlCommand(engine, *parsed.command); });
            std::cerr << "kvxq74-board-sim: control: " << line << "\n";
            return std::string();
        };

        // Time zero of the scenario, taken after the setup. The steady clock does not jump when
        // the system time is changed.
        const auto started = std::chrono::steady_clock::now();
        std::size_t nextStep = 0;
        for (;;) {
            const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // Runs each step that is due, not just one, so steps with the same time, or ones that
            // fell due during a delay, are made up in file order.
            while (nextStep < scenario.size() && scenario[nextStep].atSeconds <= elapsed) {
                const auto &step = scenario[nextStep++];
                board.WithEngine([&](BoardEngine &engine) { ApplyControlCommand(engine, step.command); });
                std::cerr << "kvxq74-board-sim: scenario at " << step.atSeconds << " s: " << step.text << "\n";
            }
            // Rebuilt on each turn because clients come and go. The stop descriptor goes in first,
            // so that it is always fds[0].
            std::vector<pollfd> fds{{stopFd, POLLIN, 0}};
            control.AddPollFds(fds);
            // For poll, -1 means to wait without a limit, which is right once no scenario step is
            // left.
            int timeoutMs = -1;
            if (nextStep < scenario.size())
                timeoutMs = static_cast<int>(std::ceil((scenario[nextStep].atSeconds - elapsed) * 1000.0));
            const int ready = ::poll(fds.data(), fds.size(), std::max(timeoutMs, timeoutMs < 0 ? -1 : 0));
            if (ready < 0 && errno != EINTR)
                throw std::system_error(errno, std::generic_category(), "poll");
            // Tested before the control input, so lines that arrive together with a stop signal
            // are not run any more.
            if (fds[0].revents & POLLIN)
                break;
            if (ready > 0)
                control.Serve(run);
        }
        ::close(stopFd);

        if (linked) {
            char target[4096] = {};
            const auto n = ::readlink(linkPath.c_str(), target, sizeof target - 1);
            // readlink does not terminate the text, so its length comes from n. The link is
            // removed only while it still points to this board's device; one that has been
            // redirected since is left alone.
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
