#pragma once

// The tool run as a user runs it, against the simulated board on a pseudo-terminal, and what
// its tests compare with: the board's log of command datagrams, the window's files and a
// configuration with every register field away from the board's start.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "files/config_file.h"
#include "link/board_port.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "link/port_list.h"
#include "platform/ini_profile.h"
#include "sim/pty_board.h"
#include "ui/int_spin_edit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace cli {

using evalq74::sim::PtyBoard;
using evalq74::link::DatagramLongValue;

using evalq74::files::ConfigKeyIndex;
using evalq74::files::ConfigValues;

struct CliResult {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end.
inline CliResult RunCli(const QStringList& args, int timeoutMs = 30000)
{
    QProcess process;
    process.start(QStringLiteral(EVALQ74_CLI), args);
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs))
        qFatal("evalq74-cli %s did not finish", qPrintable(args.join(' ')));
    return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Runs the tool with stdout into outPath (a device such as /dev/full) or stdin from inPath
// where given, and env added to its environment.
inline CliResult RunCliWith(const QStringList& args, const QString& outPath, const QString& inPath = {},
                     const QStringList& env = {})
{
    QProcess process;
    if (!outPath.isEmpty())
        process.setStandardOutputFile(outPath);
    if (!inPath.isEmpty())
        process.setStandardInputFile(inPath);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : env)
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(EVALQ74_CLI), args);
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        qFatal("evalq74-cli %s did not finish", qPrintable(args.join(' ')));
    return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The tool run with arguments as raw bytes (QProcess would re-encode them), its stdout the
// given descriptor (or /dev/null) and its stderr captured; status 128 + n when signal n ended it.
struct RawResult {
    int status = -1;
    std::string err;
};

// ClosedStdout for out runs it with its stdout closed (">&-").
inline constexpr int ClosedStdout = -2;

inline RawResult RunCliRaw(const std::vector<std::string>& args, int out = -1, int readerLeavesAfterLines = 0)
{
    int errPipe[2];
    if (::pipe(errPipe) != 0)
        qFatal("pipe");
    // A reader that takes some lines and then goes away, as "| head -n N" does.
    int outPipe[2] = {-1, -1};
    if (readerLeavesAfterLines > 0 && ::pipe(outPipe) != 0)
        qFatal("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        if (outPipe[1] >= 0)
            ::close(outPipe[0]);
        const int sink = outPipe[1] >= 0 ? outPipe[1] : out >= 0 ? out : ::open("/dev/null", O_WRONLY);
        if (out == ClosedStdout)
            ::close(1);
        else
            ::dup2(sink, 1);
        ::dup2(errPipe[1], 2);
        std::vector<char*> argv{const_cast<char*>(EVALQ74_CLI)};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(EVALQ74_CLI, argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    RawResult result;
    char buffer[4096];
    if (outPipe[0] >= 0) {
        ::close(outPipe[1]);
        int lines = 0;
        for (ssize_t n; lines < readerLeavesAfterLines && (n = ::read(outPipe[0], buffer, sizeof buffer)) > 0;)
            lines += static_cast<int>(std::count(buffer, buffer + n, '\n'));
        ::close(outPipe[0]);
    }
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<std::size_t>(n));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

inline QString Dev(const PtyBoard& board)
{
    return QString::fromStdString(board.SlavePath());
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The board's log without the status polling's reads, as "(command,type,value)" groups.
inline QString Describe(const std::vector<CommandDatagram>& frames)
{
    QStringList parts;
    for (const auto& d : frames)
        if (!IsStatusRead(d))
            parts << QStringLiteral("(%1,%2,%3)").arg(d[1]).arg(d[2]).arg(DatagramLongValue(d));
    return parts.join(' ');
}

inline std::size_t CountReads(const std::vector<CommandDatagram>& frames, std::uint8_t type)
{
    std::size_t n = 0;
    for (const auto& d : frames)
        n += d[1] == cmdReadParameter && d[2] == type;
    return n;
}

inline std::size_t CountNonStatus(const PtyBoard& board)
{
    std::size_t n = 0;
    for (const auto& d : board.ReceivedCommands())
        n += !IsStatusRead(d);
    return n;
}

// A configuration file as the tool and File > Save write it, with every register field away
// from the simulated board's start and INTPOL ticked beside an MRES of its own.
inline QByteArray CanonicalFile()
{
    ConfigValues values = evalq74::files::DefaultConfigValues();
    auto set = [&values](const char* control, int value) { values[ConfigKeyIndex(control)].integer = value; };
    set("CheckDrvCtrlIntpol", 1);
    set("CheckDrvCtrlDEdge", 1);
    set("CbDrvCtrlMRes", 2);
    set("CbChopConfTbl", 3);
    set("CbChopConfCSync", 1);
    set("CbChopConfCDir", 1);
    set("CheckChopConfNoSlowDecay", 1);
    set("EditChopConfHyst", 5);
    set("EditChopConfTOff", 15);
    set("CheckChopConfRndTf", 1);
    set("CbFtConfFTIMin", 1);
    set("CbFtConfFTDN", 3);
    set("EditFtConfFTMax", 9);
    set("CbFtConfFTUP", 2);
    set("EditFtConfFTMin", 6);
    set("CheckLWSConfSFilt", 0);
    set("CheckLWSConfSSpd", 1);
    set("EditLWSConfLWT", -64);
    set("EditLWSConfCurrentScale", 31);
    set("CbDrvConfSLPH", 3);
    set("CbDrvConfSLPL", 1);
    set("CheckDrvConfDisS2G", 1);
    set("CbDrvConfTS2G", 3);
    set("CheckDrvConfSDOff", 1);
    set("CbDrvConfVSense", 1);
    values[ConfigKeyIndex("EditRSense")].real = 0.165;
    evalq74::platform::IniDocument document;
    evalq74::files::StoreConfig(document, values);
    return QByteArray::fromStdString(document.Text());
}

// The window's file dialogs answered with the next name of a queue, for as long as it lives.
class DialogAnswers
{
public:
    DialogAnswers()
    {
        evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog&) -> std::optional<QString> {
            if (names.isEmpty())
                return std::nullopt;
            return names.takeFirst();
        });
    }
    ~DialogAnswers() { evalq74::app::SetFileDialogAnswerer({}); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    QStringList names;
};

} // namespace cli
