// A configuration file of 16 MiB of blank lines with the keys at its end (just under the size a
// load takes), loaded by File > Load in the window and by `evalq74-cli export`: the wall time of
// the load and the memory it took on top of what the program held before (the window's from its
// peak resident set, the tool's from its peak minus that of a small file's export).
#include "app/file_dialogs.h"
#include "app/main_window.h"
#include "platform/ini_profile.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace evalq74::ui;

namespace {

constexpr char Keys[] = "[DRVCTRL]\r\nIntpol=1\r\nDEdge=0\r\nMStepRes=4\r\n"
                        "[CHOPCONF]\r\nTbl=2\r\nCSync=0\r\nCDir=0\r\nNoSD=0\r\nHyst=5\r\nTOff=4\r\nRndTF=0\r\n"
                        "[FTCONF]\r\nFTIMin=0\r\nFTDn=0\r\nFTMax=0\r\nFTUp=0\r\nFTMin=0\r\n"
                        "[LWSCONF]\r\nSFilt=0\r\nLWSpeed=0\r\nLWThreshold=0\r\nCS=16\r\n"
                        "[DRVCONF]\r\nSlpH=0\r\nSlpL=0\r\nDiss2G=0\r\nTS2G=0\r\nSDOff=0\r\nVSense=0\r\n"
                        "[Special]\r\nRsense=0.165\r\nFullsteps=300\r\nVelocity=0\r\nAcceleration=0\r\nClockFreq=0\r\n";

// Resident set now or at its peak, in KiB, from /proc/self/status.
long StatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void WriteFile(const std::string& path, std::size_t blankLines)
{
    std::string bytes(blankLines, '\n');
    bytes += Keys;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::exit(1);
    ::close(fd);
}

// Runs `evalq74-cli export path`; its wall time in ms and peak resident set in KiB.
std::pair<double, long> RunTool(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int sink = ::open("/dev/null", O_WRONLY);
        ::dup2(sink, 1);
        ::execl(EVALQ74_CLI, EVALQ74_CLI, "export", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "evalq74-cli export failed: %d\n", status);
    return {ms, usage.ru_maxrss};
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const std::string big = QFile::encodeName(QDir(folder).filePath("blank-lines.Q74")).toStdString();
    const std::string small = QFile::encodeName(QDir(folder).filePath("small.Q74")).toStdString();
    const std::size_t blank = evalq74::platform::MaxIniFileSize - sizeof Keys;
    WriteFile(big, blank);
    WriteFile(small, 0);

    const auto [smallMs, smallKiB] = RunTool(small);
    const auto [bigMs, bigKiB] = RunTool(big);

    ScopedMessageDialogHandler messages([](const QString& text, MessageKind, MessageButtons) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return mrOk;
    });
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog&) { return QString::fromStdString(big); });
    const std::unique_ptr<QMainWindow> window = evalq74::app::MakeMainWindow();
    auto* loadItem = window->findChild<QAction*>(QStringLiteral("ItemFileLoad"));
    const long before = StatusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    loadItem->trigger();
    const double windowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long peak = StatusKiB("VmHWM:");
    evalq74::app::SetFileDialogAnswerer({});

    std::printf("file: %zu bytes (%zu blank lines, then the keys)\n", blank + sizeof Keys - 1, blank);
    std::printf("| program | load ms | memory taken, MB |\n|---|---|---|\n");
    std::printf("| window, File > Load | %.1f | %.1f (peak RSS %.1f, before %.1f) |\n", windowMs, (peak - before) / 1024.0,
                peak / 1024.0, before / 1024.0);
    std::printf("| evalq74-cli export | %.1f | %.1f (peak RSS %.1f; %.1f with a small file in %.1f ms) |\n", bigMs,
                (bigKiB - smallKiB) / 1024.0, bigKiB / 1024.0, smallKiB / 1024.0, smallMs);
    return 0;
}
