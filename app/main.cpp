// EvalQ74: the program's start.
#include "app/app_resources.h"
#include "app/command_line.h"
#include "app/form_evalq74_main.h"
#include "platform/file_name.h"
#include "platform/file_write.h"

#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    // A log or output whose reader has gone is a write error to report, not the program's end.
    evalq74::platform::IgnoreBrokenPipe();
    // Read before the toolkit starts: --help and --version need no display. Names in any
    // encoding keep their bytes.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromStdU16String(evalq74::platform::FileNameText(argv[i]));
    const evalq74::app::CommandLine commandLine = evalq74::app::ParseCommandLine(arguments);
    if (commandLine.Action != evalq74::app::CommandLineAction::Run) {
        std::FILE* stream = commandLine.Action == evalq74::app::CommandLineAction::Fail ? stderr : stdout;
        std::fputs(commandLine.Output.toLocal8Bit().constData(), stream);
        return commandLine.ExitCode;
    }

    if (evalq74::app::LacksDisplay(commandLine.ToolkitArguments,
                              [](const char* name) { return qEnvironmentVariable(name); })) {
        std::fputs(evalq74::app::NoDisplayMessage, stderr);
        return 1;
    }

    // The toolkit sees only its own options, so a DEVICE after "--" is never taken for one.
    std::vector<QByteArray> toolkitArguments;
    for (const QString& argument : commandLine.ToolkitArguments)
        toolkitArguments.push_back(argument.toLocal8Bit());
    std::vector<char*> toolkitArgv;
    for (QByteArray& argument : toolkitArguments)
        toolkitArgv.push_back(argument.data());
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArguments.size());

    QApplication application(toolkitArgc, toolkitArgv.data());
    // The application title, not a display name: Qt would append a display name to every
    // window title.
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    QApplication::setApplicationVersion(QStringLiteral(EVALQ74_VERSION));
    QApplication::setWindowIcon(evalq74::app::ProgramIcon());
    // Lets a desktop match the windows to the installed entry (its icon, its name).
    QApplication::setDesktopFileName(QStringLiteral("evalq74"));

    TFormEvalQ74Main FormEvalQ74Main(commandLine.Devices);
    FormEvalQ74Main.show();
    return application.exec();
}
