// EvalQ74: the program's start.
#include "app/app_resources.h"
#include "app/command_line.h"
#include "app/form_evalq74_main.h"
#include "app/signal_close.h"
#include "platform/file_name.h"
#include "platform/file_write.h"

#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <utility>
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

    // The toolkit ends the program with an abort and lines about reinstalling when its platform
    // cannot start (a display that cannot be reached, a platform that is not there). What it
    // says while it starts is held back: a failure gives one line and status 1 instead, a
    // start that works passes it on.
    static QString displayFailure;
    static QList<std::pair<QtMsgType, QString>> heldMessages;
    displayFailure = evalq74::app::DisplayFailureMessage(commandLine.ToolkitArguments,
                                                    [](const char* name) { return qEnvironmentVariable(name); });
    const QtMessageHandler toolkitHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtFatalMsg) {
            heldMessages.append({type, text});
            return;
        }
        std::fputs(displayFailure.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    });
    QApplication application(toolkitArgc, toolkitArgv.data());
    qInstallMessageHandler(toolkitHandler);
    for (const auto& [type, text] : heldMessages)
        toolkitHandler(type, QMessageLogContext(), text);
    heldMessages.clear();
    // The application title, not a display name: Qt would append a display name to every
    // window title.
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    QApplication::setApplicationVersion(QStringLiteral(EVALQ74_VERSION));
    QApplication::setWindowIcon(evalq74::app::ProgramIcon());
    // Lets a desktop match the windows to the installed entry (its icon, its name).
    QApplication::setDesktopFileName(QStringLiteral("evalq74"));

    TFormEvalQ74Main FormEvalQ74Main(commandLine.Devices);
    new evalq74::app::SignalClose(FormEvalQ74Main);
    FormEvalQ74Main.show();
    return application.exec();
}
