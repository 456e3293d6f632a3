// The tuning commands as a user runs them against kvxq74-board-sim: the time of
// `evalq74-cli set DEVICE LWThreshold=-20`, of an 11-point velocity sweep at 300 ms settle and
// 1000 ms dwell and the loadWatch values it reads a second of dwell; then, in this process, the
// event loop's round trip while the sweep runner works (what a window would feel).
#include "config/board_link_exchange.h"
#include "link/board_link.h"
#include "session/board_session.h"
#include "sim/pty_board.h"
#include "tune/run_file.h"
#include "tune/sweep_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace evalq74::config;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::tune;

namespace {

// Keeps one simulator process running for as long as the object lives, reachable at link. The
// members are destroyed in reverse order, so the directory holding the link goes last, after the
// process has been stopped.
struct Sim {
    explicit Sim(const QStringList& options)
    {
        link = dir.filePath("sim");
        process.start(QStringLiteral(EVALQ74_SIM), QStringList{"--link", link, "--exit-with-parent"} + options);
        process.waitForStarted();
        // A started process may not have made its link yet, so this looks for it every 10 ms, up
        // to 500 times, about 5 s. Returning earlier would let a tool run fail on a missing
        // device.
        for (int i = 0; i < 500 && !QFile::exists(link); ++i)
            QThread::msleep(10);
        if (!QFile::exists(link)) {
            std::fprintf(stderr, "the simulated board did not start\n");
            std::exit(1);
        }
    }
    ~Sim()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    QTemporaryDir dir;
    QString link;
    QProcess process;
};

// Wall time of one run of the tool, seconds; its stdout into out.
double RunTool(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(EVALQ74_CLI), args);
    // A tool that cannot start, runs past 120 s or returns non-zero ends the whole benchmark, so
    // no failed run enters the figures.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        std::fprintf(stderr, "evalq74-cli %s failed: %s\n", qPrintable(args.join(' ')), process.readAllStandardError().constData());
        std::exit(1);
    }
    // Read before the output is fetched: the time covers process start, work and exit, but not the
    // copy into out.
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (out)
        *out = process.readAllStandardOutput();
    return seconds;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; of 10
// values it returns the sixth smallest, without averaging.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void SweepRow(const char* name, const QStringList& simOptions)
{
    Sim sim(simOptions);
    QByteArray csv;
    const double seconds =
        RunTool({"sweep", sim.link, "--velocity", "1000:11000:11", "--settle", "300", "--dwell", "1000"}, &csv);
    const auto run = ParseRun(std::string_view(csv.constData(), static_cast<std::size_t>(csv.size())));
    if (!std::holds_alternative<Run>(run)) {
        std::fprintf(stderr, "the sweep's run does not read back: %s\n", std::get<RunFileError>(run).message.c_str());
        std::exit(1);
    }
    std::vector<double> rates;
    // The division by 1.0 is the dwell in seconds, matching the 1000 ms passed to the tool. A
    // different dwell needs a different divisor here and in the time target below, where 11 points
    // of 0.3 s + 1 s and 1 s of allowance make 15.3 s.
    for (const PointRecord& point : std::get<Run>(run).points)
        rates.push_back(point.samples / 1.0);
    std::printf("  %-30s %6.2f s (target <= %.1f s)   loadWatch/s of dwell: min %.0f, median %.0f (target >= 450)\n", name,
                seconds, 11 * 1.3 + 1, *std::min_element(rates.begin(), rates.end()), Median(rates));
}

// The longest and the 99th-percentile lateness of a 10 ms timer while an in-process sweep runs, ms.
void EventLoopRow()
{
    PtyBoard board;
    evalq74::session::BoardSession session({});
    BoardLinkExchange exchange(session.Link());
    session.Open(QString::fromStdString(board.SlavePath()));
    session.Link().MarkFree();
    SweepPlan plan;
    // Three points of 1.3 s each, so the sweep lasts at least 3.9 s and the 10 ms probe gets at
    // most about 390 looks.
    plan.values = {1000, 6000, 11000};
    plan.settleMs = 300;
    plan.dwellMs = 1000;
    plan.acceleration = 65535;
    SweepRunner runner(exchange, plan, 0.165);
    QEventLoop loop;
    QObject::connect(&runner, &SweepRunner::finished, &loop, &QEventLoop::quit);
    std::vector<double> late;
    QElapsedTimer clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    qint64 due = 0;
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        // An early tick counts as 0. The next due time starts from this look, not from a fixed
        // grid, so one stall is counted once: a tick at 25 ms that was due at 10 is 15 ms late,
        // and the next is due at 35.
        late.push_back(std::max<qint64>(0, now - due) / 1e6);
        due = now + 10'000'000;
    });
    runner.Start();
    clock.start();
    due = 10'000'000;
    probe.start(10);
    loop.exec();
    std::sort(late.begin(), late.end());
    // After the sort the last value is the maximum, and index size * 99 / 100 the percentile: 386
    // of 390 looks. Both need at least one look.
    std::printf("  %-30s max %.1f ms, 99th percentile %.1f ms over %zu looks (target < 50 ms)\n",
                "event loop during a sweep", late.back(), late[late.size() * 99 / 100], late.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::printf("Tuning commands against kvxq74-board-sim\n");
    {
        // One simulator serves all the runs, so its start-up is not in the times. The block ends
        // it before the sweeps start their own.
        Sim sim({});
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(RunTool({"set", sim.link, "LWThreshold=-20"}));
        std::printf("  %-30s median %.3f s, max %.3f s over %d runs (target < 0.1 s)\n", "set LWThreshold=-20", Median(times),
                    *std::max_element(times.begin(), times.end()), runs);
    }
    SweepRow("sweep 11 velocities, unpaced", {});
    SweepRow("sweep 11 velocities, 115200 bd", {"--paced"});
    EventLoopRow();
    return 0;
}
