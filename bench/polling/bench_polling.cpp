// Polling throughput and CPU load of the real main window against the simulated board.
//
//   bench_polling [SECONDS] [--setting NAME] [--no-header]
//
// Runs offscreen unless QT_QPA_PLATFORM chooses another platform (bench/polling/bench-settings
// runs it offscreen, on Xvfb and on Xvfb with the accessibility bus). The polling phases take
// SECONDS / 8 each (default 10 s: 1.25 s), the idle phases SECONDS / 4. Exchanges and samples
// are counted from the board's own log of received requests; CPU time is the program's, without
// the simulated board's thread. Prints one table row per tab and line pace, labelled NAME
// (default: the platform's name), with the board's motor at rest (flat lines), then two rows of
// the register tab with View > Board traffic open (the polls folded, then listed) and their CPU
// against the register row without it, then one row of
// the register tab with loadWatch moving a few counts every 2 ms, as a turning motor's does (a
// chart that changes every frame), then a row of a bare loop doing 1000 exchanges a second with
// the same board and no window (the machine's floor for the rows above, measured in the same
// run), then a row of `evalq74-cli watch` polling the same board in a process of its own, a row
// of the window on a board that stopped answering (after 200 requests, once it fell silent),
// then the idle CPU and the time from Interface > Open to the first poll request.
#include "app/main_window.h"
#include "exchange_floor.h"
#include "sim/pty_board.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace evalq74::sim;

extern char **environ;

namespace {

constexpr std::uint8_t kReadParameter = 6;
constexpr std::uint8_t kLoadWatch = 206;

std::set<int> ThreadIds()
{
    std::set<int> ids;
    if (DIR *dir = opendir("/proc/self/task")) {
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                ids.insert(std::atoi(entry->d_name));
        }
        closedir(dir);
    }
    return ids;
}

/// CPU seconds of one thread of this process, to the nanosecond (the scheduler's own sum; the
/// user and system times of /proc count whole clock ticks, 10 ms, as much as a run's difference).
double ThreadCpuSeconds(int tid)
{
    std::ifstream schedstat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long runNs = 0;
    schedstat >> runNs;
    return double(runNs) / 1e9;
}

/// CPU seconds of every thread of process pid so far (its scheduler sums), 0 once it is gone.
double OtherProcessCpuSeconds(pid_t pid)
{
    double seconds = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *dir = opendir(tasks.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            unsigned long long runNs = 0;
            schedstat >> runNs;
            seconds += double(runNs) / 1e9;
        }
        closedir(dir);
    }
    return seconds;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Phase {
    double Seconds = 0;
    std::size_t Exchanges = 0;
    std::size_t Samples = 0;
    double CpuSeconds = 0;
};

/// Moves the board's loadWatch as a turning motor's does (a few counts either way, a new
/// value every 2 ms) from a thread of its own, whose CPU time is not the program's.
class MovingLoadWatch {
public:
    explicit MovingLoadWatch(PtyBoard &board)
        : thread_([this, &board] {
              tid_ = static_cast<int>(gettid());
              std::minstd_rand noise(1);
              std::uniform_int_distribution<int> jitter(-12, 12);
              while (!stop_) {
                  board.SetParameter(kLoadWatch, 500 + jitter(noise));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
        while (tid_ == 0)
            std::this_thread::yield();
    }
    ~MovingLoadWatch()
    {
        stop_ = true;
        thread_.join();
    }
    int Tid() const { return tid_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> tid_{0};
    std::thread thread_;
};

/// Runs the event loop for ms and measures what the board saw and what the program spent;
/// the CPU time of the threads in others (the board's, a helper's) is left out.
Phase Measure(PtyBoard &board, std::initializer_list<int> others, int ms)
{
    auto othersCpu = [&] {
        double seconds = 0;
        for (int tid : others)
            seconds += ThreadCpuSeconds(tid);
        return seconds;
    };
    const auto before = board.ReceivedCommands().size();
    const double cpuBefore = ProcessCpuSeconds() - othersCpu();
    QElapsedTimer clock;
    clock.start();
    RunFor(ms);
    Phase phase;
    phase.Seconds = double(clock.nsecsElapsed()) / 1e9;
    phase.CpuSeconds = ProcessCpuSeconds() - othersCpu() - cpuBefore;
    const auto commands = board.ReceivedCommands();
    for (std::size_t i = before; i < commands.size(); ++i) {
        if (commands[i][1] == kReadParameter) {
            ++phase.Exchanges;
            phase.Samples += commands[i][2] == kLoadWatch ? 1 : 0;
        }
    }
    return phase;
}

/// Runs `evalq74-cli watch` on the board's device (which nothing else has open) and measures ms
/// of its polling once it runs: what the board saw and the tool's CPU time, all its threads.
/// Seconds stays 0 when the tool could not be started or never polled.
Phase MeasureWatch(PtyBoard &board, int ms)
{
    Phase phase;
    const std::string tool = EVALQ74_CLI;
    const std::string device = board.SlavePath();
    std::vector<char *> argv{const_cast<char *>(tool.c_str()), const_cast<char *>("watch"),
                             const_cast<char *>(device.c_str()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return phase;
    const std::size_t before = board.ReceivedCount();
    QElapsedTimer clock;
    clock.start();
    while (board.ReceivedCount() < before + 50 && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (board.ReceivedCount() >= before + 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto from = board.ReceivedCommands().size();
        const double cpuBefore = OtherProcessCpuSeconds(pid);
        clock.restart();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        phase.CpuSeconds = OtherProcessCpuSeconds(pid) - cpuBefore;
        phase.Seconds = double(clock.nsecsElapsed()) / 1e9;
        const auto commands = board.ReceivedCommands();
        for (std::size_t i = from; i < commands.size(); ++i) {
            if (commands[i][1] == kReadParameter) {
                ++phase.Exchanges;
                phase.Samples += commands[i][2] == kLoadWatch ? 1 : 0;
            }
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return phase;
}

void PrintHeader()
{
    std::printf("%-10s %-9s %-18s %8s %7s %9s %7s %9s\n", "setting", "tab", "line", "exch/s", "ratio",
                "CPU%core", "us/exch", "samples/s");
}

void PrintPolling(const char *setting, const char *tab, const char *line, const Phase &p, double ceiling)
{
    const double rate = double(p.Exchanges) / p.Seconds;
    const double perExchange = p.Exchanges > 0 ? 1e6 * p.CpuSeconds / double(p.Exchanges) : 0.0;
    std::printf("%-10s %-9s %-18s %8.1f %7.3f %8.2f%% %7.1f %9.1f\n", setting, tab, line, rate, rate / ceiling,
                100.0 * p.CpuSeconds / p.Seconds, perExchange, double(p.Samples) / p.Seconds);
}

/// Handles events until the board received a poll request or timeoutMs passed; false on time-out.
bool WaitForFirstPoll(PtyBoard &board, std::size_t from, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const auto commands = board.ReceivedCommands();
        for (std::size_t i = from; i < commands.size(); ++i)
            if (commands[i][1] == kReadParameter && commands[i][2] == 180)
                return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    double total = 10.0;
    std::string setting;
    bool header = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--setting" && i + 1 < argc)
            setting = argv[++i];
        else if (arg == "--no-header")
            header = false;
        else
            total = std::atof(argv[i]);
    }
    const int phaseMs = total > 0 ? int(total * 1000 / 4) : 2500;
    if (setting.empty())
        setting = qgetenv("QT_QPA_PLATFORM").toStdString();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));

    const std::set<int> threadsBefore = ThreadIds();
    PtyBoard board;
    int boardThread = 0;
    for (int tid : ThreadIds())
        if (!threadsBefore.count(tid))
            boardThread = tid;

    if (boardThread == 0)
        std::fprintf(stderr, "bench_polling: the board's thread was not found; CPU figures include it\n");

    const QString path = QString::fromStdString(board.SlavePath());
    const std::unique_ptr<QMainWindow> form = evalq74::app::MakeMainWindow({path});
    QMainWindow &window = *form;
    window.show();
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    auto *drvCtrlTab = window.findChild<QWidget *>(QStringLiteral("TabDrvCtrl1"));
    auto *drvStatusTab = window.findChild<QWidget *>(QStringLiteral("TabDrvStatus"));
    auto *openMenu = window.findChild<QMenu *>(QStringLiteral("ItemInterfaceOpen"));
    auto *closeItem = window.findChild<QAction *>(QStringLiteral("ItemInterfaceClose"));

    RunFor(300);
    const Phase idle = Measure(board, {boardThread}, phaseMs);

    QAction *item = nullptr;
    for (QAction *action : openMenu->actions())
        if (action->data().toString() == path)
            item = action;
    if (!item) {
        std::fprintf(stderr, "bench_polling: the board's port %s is not in Interface > Open\n", qPrintable(path));
        return 1;
    }
    pages->setCurrentWidget(drvCtrlTab);
    const std::size_t beforeOpen = board.ReceivedCount();
    QElapsedTimer openClock;
    openClock.start();
    item->trigger();
    if (!closeItem->isEnabled()) {
        std::fprintf(stderr, "bench_polling: opening %s failed\n", qPrintable(path));
        return 1;
    }
    const bool polled = WaitForFirstPoll(board, beforeOpen, 5000);
    const double openMs = double(openClock.nsecsElapsed()) / 1e6;
    RunFor(200);

    const Phase registerTab = Measure(board, {boardThread}, phaseMs / 2);
    pages->setCurrentWidget(drvStatusTab);
    RunFor(50);
    const Phase statusTab = Measure(board, {boardThread}, phaseMs / 2);

    // View > Board traffic open over the same polling: the link's listener on every datagram
    // and the window's few refreshes a second, first with the polls folded, then listed.
    pages->setCurrentWidget(drvCtrlTab);
    window.findChild<QAction *>(QStringLiteral("ItemViewTraffic"))->trigger();
    auto *traffic = window.findChild<QWidget *>(QStringLiteral("FormBoardTraffic"));
    RunFor(300);
    const Phase trafficOpen = Measure(board, {boardThread}, phaseMs / 2);
    traffic->findChild<QCheckBox *>(QStringLiteral("CheckTrafficShowPolls"))->setChecked(true);
    RunFor(300);
    const Phase trafficPolls = Measure(board, {boardThread}, phaseMs / 2);
    traffic->close();
    RunFor(100);

    BoardFaults paced;
    paced.PaceAtWireRate = true;
    board.SetFaults(paced);
    pages->setCurrentWidget(drvCtrlTab);
    RunFor(100);
    const Phase pacedRegister = Measure(board, {boardThread}, phaseMs / 2);
    pages->setCurrentWidget(drvStatusTab);
    RunFor(50);
    const Phase pacedStatus = Measure(board, {boardThread}, phaseMs / 2);

    // A chart that moves every frame, as a turning motor's does; the phases before show a
    // motor at rest, whose flat lines leave most frames nothing to repaint.
    board.SetFaults({});
    pages->setCurrentWidget(drvCtrlTab);
    Phase movingRegister;
    {
        const MovingLoadWatch moving(board);
        RunFor(100);
        movingRegister = Measure(board, {boardThread, moving.Tid()}, phaseMs / 2);
    }

    // The port open and the polling held: what the 1 ms ticks cost with nothing to send.
    evalq74::app::HoldPolling(window, true);
    const Phase held = Measure(board, {boardThread}, phaseMs / 2);
    evalq74::app::HoldPolling(window, false);

    closeItem->trigger();
    RunFor(300);
    const Phase closed = Measure(board, {boardThread}, phaseMs);
    const ExchangeFloor floor = MeasureExchangeFloor(board.SlavePath(), phaseMs / 2);
    const Phase watch = MeasureWatch(board, phaseMs / 2);

    // A board that answers the opening's reads and a little polling, then falls silent: the
    // window asks again after every give-up and shows "(no reply)".
    BoardFaults stopping;
    stopping.StopAfterRequests = 200;
    board.SetFaults(stopping);
    item->trigger();
    Phase silent;
    if (closeItem->isEnabled()) {
        RunFor(1500);
        silent = Measure(board, {boardThread}, phaseMs);
        closeItem->trigger();
    }
    board.SetFaults({});

    const char *name = setting.c_str();
    if (header)
        PrintHeader();
    PrintPolling(name, "register", "unpaced", registerTab, 1000.0);
    PrintPolling(name, "DRVSTATUS", "unpaced", statusTab, 1000.0);
    PrintPolling(name, "register", "unpaced, traffic", trafficOpen, 1000.0);
    PrintPolling(name, "register", "traffic, polls", trafficPolls, 1000.0);
        PrintPolling(name, "register", "paced 115200", pacedRegister, 500.0);
    PrintPolling(name, "DRVSTATUS", "paced 115200", pacedStatus, 500.0);
    PrintPolling(name, "register", "unpaced, lw moving", movingRegister, 1000.0);
    if (floor.Ok)
        PrintPolling(name, "no window", "bare loop, PTY", {floor.Seconds, floor.Exchanges, 0, floor.CpuSeconds}, 1000.0);
    if (watch.Seconds > 0)
        PrintPolling(name, "cli watch", "unpaced", watch, 1000.0);
    else
        std::printf("%-10s cli watch did not poll the board\n", name);
    if (silent.Seconds > 0)
        PrintPolling(name, "register", "silent board", silent, 2.0);
    std::printf("%-10s traffic window open: CPU %.2fx of the window without it, %.2fx with every poll listed\n", name,
                trafficOpen.CpuSeconds / trafficOpen.Seconds / (registerTab.CpuSeconds / registerTab.Seconds),
                trafficPolls.CpuSeconds / trafficPolls.Seconds / (registerTab.CpuSeconds / registerTab.Seconds));
        std::printf("%-10s idle CPU %.3f%% of a core before opening, %.3f%% after closing; open to first poll %s%.0f ms;"
                " polling held, port open: %.2f%%\n",
                name, 100.0 * idle.CpuSeconds / idle.Seconds, 100.0 * closed.CpuSeconds / closed.Seconds,
                polled ? "" : "more than ", openMs, 100.0 * held.CpuSeconds / held.Seconds);
    return 0;
}
