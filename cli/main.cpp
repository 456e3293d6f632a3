// evalq74-cli: the window's board operations from a shell, one command a call.
#include "cli/cli_support.h"
#include "cli/commands.h"

#include <QCoreApplication>

#include <array>
#include <exception>
#include <string>

namespace {

using namespace evalq74::cli;

constexpr std::array<const Command*, 6> Commands{&PortsCommand, &ReadCommand, &ApplyCommand,
                                                 &ExportCommand, &WatchCommand, &MotorCommand};

std::string ToolHelp()
{
    std::string text = "Usage: evalq74-cli COMMAND [ARGUMENT...]\n"
                       "Configures and monitors the KVXQ74 driver on its evaluation board without the\n"
                       "window, with the window's own register map, files and datagrams.\n"
                       "\n"
                       "Commands:\n";
    for (const Command* command : Commands) {
        std::string name(command->name);
        name.resize(8, ' ');
        text += "  " + name + std::string(command->summary) + "\n";
    }
    text += "\n"
            "`evalq74-cli COMMAND --help` describes each command.\n"
            "\n"
            "Exit status: 0 done; 1 the board does not respond; 2 a usage error or bad input\n"
            "(nothing was sent); 3 the port cannot be opened; 4 apply --verify found fields\n"
            "that differ; 5 an output file cannot be written.\n";
    return text;
}

int Dispatch(const QStringList& args)
{
    if (args.isEmpty())
        throw UsageError("", "missing COMMAND");
    const QString& first = args.front();
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h"))
        return WriteOut(ToolHelp()) ? ExitSuccess : ExitFileError;
    if (first == QStringLiteral("--version"))
        return WriteOut("evalq74-cli " EVALQ74_VERSION "\n") ? ExitSuccess : ExitFileError;
    for (const Command* command : Commands)
        if (first == QLatin1String(command->name.data(), static_cast<qsizetype>(command->name.size())))
            return command->run(args.mid(1));
    throw UsageError("", "unknown command " + first.toStdString());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("evalq74-cli"));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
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
