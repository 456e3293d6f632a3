// evalq74-cli: the window's board operations from a shell, one command a call.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/trace.h"
#include "platform/file_name.h"
#include "platform/file_write.h"

#include <QCoreApplication>

#include <array>
#include <cerrno>
#include <exception>
#include <string_view>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace evalq74::cli;

constexpr std::array<const Command*, 9> Commands{&PortsCommand,  &ReadCommand,  &ApplyCommand,
                                                 &ExportCommand, &WatchCommand, &MotorCommand,
                                                 &SetCommand,    &SweepCommand, &SuggestThresholdCommand};

std::string ToolHelp()
{
    std::string text = "Usage: evalq74-cli COMMAND [ARGUMENT...]\n"
                       "Configures and monitors the KVXQ74 driver on its evaluation board without the\n"
                       "window, with the window's own register map, files and datagrams.\n"
                       "\n"
                       "Commands:\n";
    // The summaries start in one column; a name too long for it has its summary on the next line.
    auto line = [](std::string name, std::string_view summary) {
        if (name.size() > 7)
            name += "\n          ";
        else
            name.resize(8, ' ');
        return "  " + name + std::string(summary) + "\n";
    };
    for (const Command* command : Commands)
        text += line(std::string(command->name), command->summary);
    text += line("help", "describe COMMAND: help [COMMAND]");
    text += "\n"
            "`evalq74-cli help COMMAND` or `evalq74-cli COMMAND --help` describes each command;\n"
            "--version after any command prints the version; --trace before or after any\n"
            "command writes every datagram exchanged with the board to standard error, one a\n"
            "line as View > Board traffic lists them (the polls of each second on one line).\n"
            "A FILE argument of \"-\" is standard input, \"-o -\" standard output. Numbers are\n"
            "written with \".\" and no grouping in every locale.\n"
            "\n";
    text += ExitStatusHelp;
    return text;
}

// The tool's help followed by every command's, as help2man reads it for the manual page: one
// subsection per command, its usage lines apart so that each stays a line of its own.
std::string ManualHelp()
{
    std::string text = ToolHelp();
    for (const Command* command : Commands) {
        text += "\nCommand " + std::string(command->name) + ":\n";
        std::string_view help = command->help;
        bool usage = true;
        while (!help.empty()) {
            const std::size_t end = help.find('\n');
            std::string_view line = help.substr(0, end);
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
            if (usage && line.starts_with("Usage: "))
                line.remove_prefix(7);
            else if (usage && line.find_first_not_of(' ') != std::string_view::npos &&
                     line.substr(line.find_first_not_of(' ')).starts_with("evalq74-cli "))
                line.remove_prefix(line.find_first_not_of(' '));
            else
                usage = false;
            if (usage)
                text += "  " + std::string(line) + "\n\n";
            else
                text += std::string(line) + "\n";
        }
    }
    return text;
}

// The match is exact and case-sensitive; nullptr means no such command, and the callers turn that
// into a usage error.
const Command* FindCommand(const QString& name)
{
    for (const Command* command : Commands)
        if (name == QLatin1String(command->name.data(), static_cast<qsizetype>(command->name.size())))
            return command;
    return nullptr;
}

// --version anywhere before "--", so that it answers after a command as --help does.
bool AsksForVersion(const QStringList& args)
{
    for (const QString& arg : args) {
        if (arg == QStringLiteral("--"))
            return false;
        if (arg == QStringLiteral("--version"))
            return true;
    }
    return false;
}

// --trace anywhere before "--" turns the trace on and is taken out of the arguments.
QStringList TakeTrace(QStringList args)
{
    for (qsizetype i = 0; i < args.size() && args[i] != QStringLiteral("--"); ++i) {
        if (args[i] == QStringLiteral("--trace")) {
            SetTraceWanted(true);
            args.removeAt(i--);
        }
    }
    return args;
}

int Dispatch(const QStringList& given)
{
    const QStringList args = TakeTrace(given);
    if (args.isEmpty())
        throw UsageError("", "missing COMMAND");
    const QString& first = args.front();
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h"))
        return WriteOut(ToolHelp());
    // Not listed: the manual page's source.
    if (first == QStringLiteral("--help-manual"))
        return WriteOut(ManualHelp());
    if (AsksForVersion(args))
        return WriteOut("evalq74-cli " EVALQ74_VERSION "\n");
    if (first == QStringLiteral("help")) {
        if (args.size() == 1)
            return WriteOut(ToolHelp());
        if (args.size() > 2)
            throw UsageError("", "help takes at most one COMMAND");
        if (const Command* command = FindCommand(args[1]))
            return WriteOut(command->help);
        throw UsageError("", "unknown command " + args[1].toStdString());
    }
    if (const Command* command = FindCommand(first))
        return command->run(args.mid(1));
    throw UsageError("", "unknown command " + first.toStdString());
}

// A standard stream closed by the caller (">&-") is held by a descriptor that cannot be used
// for it, so the next file, pipe or serial port opened does not take its number and receive
// the output or give the input; its use then fails with its own reason (EBADF).
void HoldClosedStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    HoldClosedStandardStreams();
    // An output whose reader has gone is a write error to report, not the program's end.
    evalq74::platform::IgnoreBrokenPipe();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("evalq74-cli"));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromStdU16String(evalq74::platform::FileNameText(argv[i]));
    try {
        return Dispatch(args);
    } catch (const CliFailure& failure) {
        PrintError(failure.what());
        return failure.Status();
    } catch (const std::exception& error) {
        PrintError(error.what());
        return ExitUsage;
    }
}
