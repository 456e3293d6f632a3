#pragma once

// The command line of evalq74, read before the toolkit starts, so that --help and --version
// work without a display. Qt Core only.
#include <QString>
#include <QStringList>

namespace evalq74::app {

/// What the command line asks for.
enum class CommandLineAction {
    Run,         ///< start the window
    ShowHelp,    ///< print Output on standard output, exit with ExitCode (0)
    ShowVersion, ///< print Output on standard output, exit with ExitCode (0)
    Fail,        ///< print Output on standard error, exit with ExitCode (2)
};

/// The outcome of reading the command line.
struct CommandLine
{
    /// What the program does next.
    CommandLineAction Action = CommandLineAction::Run;
    /// The DEVICE paths in order, each one more Interface > Open item.
    QStringList Devices;
    /// The program name, then Qt's own options with their values, for QApplication.
    QStringList ToolkitArguments;
    /// Text to print when the program does not run: help, version, or error and usage.
    QString Output;
    /// Exit status when the program does not run.
    int ExitCode = 0;
};

/// Exit status of a command line that cannot be used.
inline constexpr int CommandLineUsageError = 2;

/// Reads arguments (the program name first): -h/--help, -v/--version, "--" ends the options,
/// Qt's own options (-platform NAME, -style NAME, ...) pass to the toolkit, every other
/// argument is a DEVICE; any other option fails.
CommandLine ParseCommandLine(const QStringList& arguments);

/// The one line printed, with exit status 1, when there is no display to show the window on.
inline constexpr char NoDisplayMessage[] = "evalq74: no display; set DISPLAY or WAYLAND_DISPLAY, or use evalq74-cli\n";

/// True when the toolkit would find no display: no "-platform" among toolkitArguments and
/// none of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY set (environment reads a variable,
/// empty when unset). Qt would abort there with a message about reinstalling.
bool LacksDisplay(const QStringList& toolkitArguments, QString (*environment)(const char* name));

/// The one line printed, with exit status 1, when the toolkit could not start on the display it
/// was given (a display that cannot be reached, a platform that cannot start): it names the
/// display ("-display", DISPLAY, else WAYLAND_DISPLAY) and the platform chosen ("-platform",
/// QT_QPA_PLATFORM), if any, and points to evalq74-cli. NoDisplayMessage when neither is given.
QString DisplayFailureMessage(const QStringList& toolkitArguments, QString (*environment)(const char* name));

} // namespace evalq74::app
