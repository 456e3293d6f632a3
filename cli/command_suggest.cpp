// suggest-threshold: the LWT window of two saved LWT sweeps, one at normal load, one at a stall.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/json_output.h"

#include "platform/file_name.h"
#include "tune/run_file.h"
#include "tune/threshold_finder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace evalq74::tune;

namespace evalq74::cli {

namespace {

// Works out a load watch threshold from two recorded sweeps and prints it as text or JSON, without
// opening a board. Run takes two paths, ReadRun loads each through ReadWhole and ParseRun, and
// SuggestThreshold compares the results. The argument order matters: the first run is taken as
// normal load, the second as the stall. Trouble with the arguments, or with reading or parsing a
// run, ends as a UsageError; a comparison that finds no window ends as a CliFailure, after the
// JSON object if one was asked for.
constexpr char Name[] = "suggest-threshold";

constexpr char Help[] =
    "Usage: evalq74-cli suggest-threshold NORMAL.csv STALL.csv [--json]\n"
    "Reads two runs of `evalq74-cli sweep --field LWThreshold=...` at the same\n"
    "velocity and current, one under normal load and one with the motor stalled (or\n"
    "heavily loaded), and prints the LWT window in which normal load flags no sample\n"
    "and the stall flags every one, with its middle (rounded down) as the suggested\n"
    "LWThreshold and the velocity and current it holds for. Where no LWT swept does\n"
    "both, it says why and the exit status is 4. \"-\" reads one of the runs from\n"
    "stdin.\n"
    "\n"
    "  --json   one JSON object: {\"found\": true, \"low\", \"high\", \"suggestion\",\n"
    "           \"velocity\", \"cs\", \"current_rms_a\"} or {\"found\": false, \"reason\"}\n";

// A run file is text of a few KiB; the cap keeps an endless stream from taking the memory.
constexpr std::size_t MaxRunFileBytes = 16u << 20;

// Collects the bytes in blocks until read reports the end. Only a descriptor opened here is
// closed, on each way out; stdin stays open for the rest of the process.
std::string ReadWhole(const QString& path)
{
    const bool standard = IsStandardStream(path);
    const QString shown = standard ? QStringLiteral("stdin") : path;
    int fd = STDIN_FILENO;
    if (!standard) {
        // Non-blocking, so that a named pipe without a writer cannot hold the tool.
        fd = ::open(platform::FileNameBytes(path.toStdU16String()).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            throw UsageError(Name, AboutPath(shown, "cannot read the run: " + SystemReason(errno)));
        // Zeroed so that a mode of 0 afterwards means fstat itself failed; the message below
        // relies on it to choose between the file's kind and the system's reason.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // Saved first, because close may overwrite errno before the message is built.
            const int error = errno;
            ::close(fd);
            throw UsageError(Name, AboutPath(shown, "cannot read the run: " + (S_ISDIR(info.st_mode) ? std::string("it is a folder")
                                                                                  : info.st_mode != 0 ? std::string("not a regular file")
                                                                                                      : SystemReason(error))));
        }
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that arrives before any byte does is no failure; the read is simply tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            if (!standard)
                ::close(fd);
            throw UsageError(Name, AboutPath(shown, "cannot read the run: " + SystemReason(error)));
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Tested after the append, so memory passes the cap by one 8192-byte block at most. A run
        // of exactly 16777216 bytes is still accepted.
        if (bytes.size() > MaxRunFileBytes) {
            if (!standard)
                ::close(fd);
            throw UsageError(Name, AboutPath(shown, "cannot read the run: larger than 16 MiB, no run file"));
        }
    }
    if (!standard)
        ::close(fd);
    return bytes;
}

tune::Run ReadRun(const QString& path)
{
    const auto parsed = ParseRun(ReadWhole(path));
    // ParseRun hands back either a run or an error; once the error is ruled out, the std::get
    // below cannot throw.
    if (const auto* error = std::get_if<RunFileError>(&parsed))
        throw UsageError(Name, AboutPath(IsStandardStream(path) ? QStringLiteral("stdin") : path, "not a usable run: " + error->message));
    return std::get<tune::Run>(parsed);
}

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments(Name, args, {{"--json", false}});
    if (arguments.help)
        return WriteOut(Help);
    RequirePositionals(Name, arguments, 2, "NORMAL.csv and STALL.csv");
    // The first read would take stdin to its end and leave nothing for the second.
    if (IsStandardStream(arguments.positionals[0]) && IsStandardStream(arguments.positionals[1]))
        throw UsageError(Name, "only one of the runs can come from stdin");
    const tune::Run normal = ReadRun(arguments.positionals[0]);
    const tune::Run stall = ReadRun(arguments.positionals[1]);
    const ThresholdSuggestion result = SuggestThreshold(normal, stall);
    if (arguments.Has("--json")) {
        JsonObject object;
        // Written for both outcomes, so a script can read the reason from stdout even though the
        // command then fails.
        object.Bool("found", result.found);
        if (result.found)
            object.Integer("low", result.low).Integer("high", result.high).Integer("suggestion", result.suggestion);
        else
            object.String("reason", result.reason);
        object.Integer("velocity", result.velocity).Integer("cs", result.currentScale).Real("current_rms_a", result.currentRmsA);
        WriteOut(object.Text() + "\n");
    } else if (result.found) {
        WriteOut(DescribeSuggestion(result) + "\n");
    }
    if (result.found)
        return ExitSuccess;
    // Reached with or without --json: the failure sets the exit status and carries the
    // description. In text mode nothing has gone to stdout by then.
    throw CliFailure(ExitVerifyMismatch, DescribeSuggestion(result));
}

} // namespace

// The command word is spelled out here apart from Name, which the usage errors carry; a rename has
// to change both, and the Help text.
const Command SuggestThresholdCommand{"suggest-threshold", "the LWT that flags a stall and not normal load, from two sweeps",
                                      Help, Run};

} // namespace evalq74::cli
