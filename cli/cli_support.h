#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace evalq74::cli {

/// The tool's exit statuses.
enum ExitStatus : int {
    ExitSuccess = 0,       ///< Done.
    ExitNoResponse = 1,    ///< The board does not respond.
    ExitUsage = 2,         ///< Bad command line or bad input (a malformed file, a number that is none).
    ExitPortNotOpened = 3, ///< The port cannot be opened.
    ExitVerifyMismatch = 4,///< apply --verify: the board holds other values than were written.
    ExitFileError = 5,     ///< An output (a file, stdout) cannot be written, or its reader stalled.
    ExitUntrustedReply = 6,///< read, sweep: a reply lies outside its field's range; no file was written.
    ExitPortBusy = 7,      ///< The port is in use by another program.
    ExitPortMissing = 8,   ///< The device is not there.
    ExitPortDenied = 9,    ///< Permission to open the port was denied.
    ExitInterrupted = 130, ///< Ended by SIGINT (Ctrl+C), after writing every line taken.
};

/// The exit statuses as the tool's --help lists them (man page included).
inline constexpr char ExitStatusHelp[] =
    "Exit status:\n"
    "  0    done (also after SIGTERM or SIGHUP, or stdout's reader leaving, ended a watch)\n"
    "  1    the board does not respond, or the link to it was lost\n"
    "  2    a usage error or bad input (nothing was sent)\n"
    "  3    the port cannot be opened for another reason (not a serial port, ...)\n"
    "  4    apply --verify or set found fields that differ; suggest-threshold found\n"
    "       no window\n"
    "  5    an output cannot be written (a file, stdout), or stdout's reader stalled\n"
    "  6    read, sweep: a reply lies outside its field's range (no file was written)\n"
    "  7    the port is busy: in use by another program\n"
    "  8    the port is missing: the device is not there\n"
    "  9    permission to open the port was denied\n"
    "  130  ended by SIGINT (Ctrl+C), after writing every line taken; a sweep\n"
    "       ended by SIGINT, SIGTERM or SIGHUP, after stopping the motor and writing\n"
    "       its points\n";

/// An error that ends the tool with status and message (printed to stderr after "evalq74-cli: ").
class CliFailure : public std::runtime_error
{
public:
    /// A failure with this exit status and message.
    CliFailure(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    /// The exit status.
    int Status() const { return status_; }

private:
    int status_;
};

/// A usage error of command (ends with "Try 'evalq74-cli COMMAND --help'.").
class UsageError : public CliFailure
{
public:
    /// A usage error of command (empty for the tool itself).
    UsageError(std::string_view command, const std::string& message);
};

/// One option a command takes: its name with dashes ("--acc", "-o") and whether a value follows.
struct OptionRule {
    std::string_view name; ///< Name with its dashes.
    bool takesValue;       ///< A value follows (as the next argument or after "=").
    std::string_view alias = {}; ///< Another name for it ("--output" for "-o"), or empty.
};

/// A command's arguments: its positionals in order and its options.
struct Arguments {
    QStringList positionals;                 ///< Arguments that are no option, in order.
    std::map<std::string, QString> values;   ///< Value of each option given, by its first name.
    std::set<std::string> flags;             ///< Options without value that were given.
    bool help = false;                       ///< --help or -h was given.

    /// The value of option name, if given.
    std::optional<QString> Value(std::string_view name) const;
    /// Whether flag name was given.
    bool Has(std::string_view name) const { return flags.count(std::string(name)) != 0; }
};

/// Splits args by options: a negative number ("-500") is a positional, "--" ends the options;
/// an unknown option or a missing value is a usage error of command.
Arguments ParseArguments(std::string_view command, const QStringList& args, std::initializer_list<OptionRule> options);

/// Requires exactly count positionals (named in names for the message).
void RequirePositionals(std::string_view command, const Arguments& arguments, int count, std::string_view names);

/// text as a whole decimal number in minimum..maximum, else a usage error naming what.
std::int32_t ParseWholeNumber(std::string_view command, const QString& text, std::int64_t minimum,
                              std::int64_t maximum, std::string_view what);

/// Writes text to stdout as it stands and returns ExitSuccess; a write that fails throws
/// CliFailure with ExitFileError naming stdout and the system's reason.
int WriteOut(std::string_view text);

/// Whether path stands for standard output or input ("-").
inline bool IsStandardStream(const QString& path) { return path == QStringLiteral("-"); }

/// The system's reason for errno value error, as one phrase.
std::string SystemReason(int error);

/// Writes "evalq74-cli: " and message to stderr, with a line end.
void PrintError(std::string_view message);

} // namespace evalq74::cli
