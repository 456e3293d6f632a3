// The sweep runner over the real link and serial component, the simulated board on the far
// side of a pseudo-terminal: a sweep's exchanges, and every way out leaving the motor stopped
// and the swept field as it was.
#include "config/board_link_exchange.h"
#include "link/board_link.h"
#include "link/datagram.h"
#include "session/board_session.h"
#include "sim/pty_board.h"
#include "tests/support/wait_until.h"
#include "tune/sweep_runner.h"
#include "tune/threshold_finder.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <optional>

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace evalq74::tune;

Q_DECLARE_METATYPE(evalq74::tune::SweepEnd)

namespace {

std::size_t FieldIndex(std::string_view control)
{
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        if (ParameterMap[i].control == control)
            return i;
    qFatal("no field");
}

// The simulated board and the host's end of the line in a board session, as both programs hold it.
struct BoardOnPty {
    BoardOnPty() : session({}), link(session.Link()), exchange(link)
    {
        session.Open(QString::fromStdString(board.SlavePath()));
        // Nothing is outstanding on a fresh line; this spares the start-up suspend.
        link.MarkFree();
    }

    PtyBoard board;
    evalq74::session::BoardSession session;
    BoardLink& link;
    BoardLinkExchange exchange;
};

SweepPlan LwtPlan()
{
    SweepPlan plan;
    plan.kind = SweepKind::Field;
    plan.field = FieldIndex("EditLWSConfLWT");
    plan.values = {-20, 0, 20};
    plan.range = "-20:20:20";
    plan.velocity = 3000;
    plan.acceleration = 100000;
    plan.settleMs = 20;
    plan.dwellMs = 80;
    return plan;
}

// The board's commands that are no status read, as "(command,type,value)".
QString Commands(const PtyBoard& board)
{
    QStringList parts;
    for (const CommandDatagram& d : board.ReceivedCommands())
        if (d[1] != cmdReadParameter)
            parts << QStringLiteral("(%1,%2,%3)").arg(d[1]).arg(d[2]).arg(DatagramLongValue(d));
    return parts.join(' ');
}

constexpr int Microsteps = 16;

// The bench motor's setup: 16 microsteps, CS 31, VSENSE 0, the current regulation off (FTMIN
// 0), SFILT off, LWT 0, and a steady load.
void SetUpBench(PtyBoard& board, double load)
{
    for (const auto& [parameter, value] : {std::pair{140, 4}, {6, 31}, {179, 0}, {172, 0}, {173, 0}, {174, 0}})
        board.SetParameter(std::uint8_t(parameter), value);
    board.WithEngine([load](BoardEngine& e) {
        BoardConditions conditions = e.Conditions();
        conditions.Load = load;
        e.SetConditions(conditions);
        return 0;
    });
}

// The model's steady reading at CS 31 (the current of the torque reference), before noise.
double ModelReading(double fullStepsPerSecond, double load, int lwt)
{
    return 1023.0 * motor::SpeedFactor(fullStepsPerSecond) * (1.0 - load / motor::PullOut) + motor::LwtStep * lwt;
}

double ModelNoiseBound(double fullStepsPerSecond)
{
    return 3.0 * (motor::NoiseFloor + motor::NoiseSpeed / std::max(fullStepsPerSecond, motor::NoiseSpeedFloor));
}

// Runs plan on a board at its bench setup and load to its end; the run as saved.
Run Swept(double load, const SweepPlan& plan)
{
    BoardOnPty b;
    SetUpBench(b.board, load);
    SweepRunner runner(b.exchange, plan, motor::DefaultSenseOhms);
    QSignalSpy finished(&runner, &SweepRunner::finished);
    runner.Start();
    if (!evalq74::test::WaitUntil([&] { return !finished.isEmpty(); }, 30000)
        || finished.at(0).at(0).value<SweepEnd>() != SweepEnd::Completed)
        qFatal("the sweep did not complete");
    Run run;
    run.registers = runner.Engine().StartValues();
    run.rSense = motor::DefaultSenseOhms;
    run.plan = plan;
    run.points = runner.Engine().Points();
    return run;
}

} // namespace

class TestTuneBoard : public QObject {
    Q_OBJECT
private slots:
    void sweepRecordsEveryPointAndRestores();
    void everyWayOutStopsAndRestores_data();
    void everyWayOutStopsAndRestores();
    void velocitySweepFindsTheBand();
    void lwtSweepsSuggestInsideTheModelsWindow();
};

void TestTuneBoard::sweepRecordsEveryPointAndRestores()
{
    BoardOnPty b;
    b.board.SetParameter(174, 9);
    SweepRunner runner(b.exchange, LwtPlan(), 0.165);
    QSignalSpy points(&runner, &SweepRunner::pointRecorded);
    QSignalSpy finished(&runner, &SweepRunner::finished);
    runner.Start();
    QVERIFY(runner.Running());
    QVERIFY(evalq74::test::WaitUntil([&] { return !finished.isEmpty(); }, 20000));
    QCOMPARE(finished.at(0).at(0).value<SweepEnd>(), SweepEnd::Completed);
    QCOMPARE(points.size(), 3);
    QCOMPARE(runner.Engine().StartValues()[FieldIndex("EditLWSConfLWT")], 9);
    for (const PointRecord& point : runner.Engine().Points()) {
        QVERIFY(point.samples > 10);
        QCOMPARE(point.velocity, 3000);
        QVERIFY(point.lwMin <= point.lwMean && point.lwMean <= point.lwMax);
    }
    QCOMPARE(Commands(b.board), QStringLiteral("(5,174,-20) (5,5,100000) (1,0,3000) (5,5,100000) (3,0,0) "
                                               "(5,174,0) (5,5,100000) (1,0,3000) (5,5,100000) (3,0,0) "
                                               "(5,174,20) (5,5,100000) (1,0,3000) (5,5,100000) (3,0,0) (5,174,9)"));
    QCOMPARE(b.board.Parameter(174), 9);
    // The polling runs again after a sweep that ended well.
    QVERIFY(b.link.TrackingEnabled());
    QVERIFY(evalq74::test::WaitUntil([&] { return !b.board.WithEngine([](BoardEngine& e) { return e.InMotion(); }); }, 2000));
}

void TestTuneBoard::everyWayOutStopsAndRestores_data()
{
    QTest::addColumn<QString>("way"); // stop, stop and wait, silent, lost
    QTest::addColumn<SweepEnd>("end");
    QTest::addColumn<QString>("message");
    QTest::newRow("Stop") << "stop" << SweepEnd::Stopped << "";
    QTest::newRow("Stop and wait (a window closing)") << "stop and wait" << SweepEnd::Stopped << "";
    QTest::newRow("a board that falls silent") << "silent" << SweepEnd::NoResponse << "The board does not respond!";
    QTest::newRow("a board unplugged") << "lost" << SweepEnd::Lost << "The link to the board was lost.";
}

void TestTuneBoard::everyWayOutStopsAndRestores()
{
    QFETCH(QString, way);
    QFETCH(SweepEnd, end);
    QFETCH(QString, message);
    BoardOnPty b;
    b.board.SetParameter(174, 9);
    SweepPlan plan = LwtPlan();
    plan.settleMs = 200;
    SweepRunner runner(b.exchange, plan, 0.165);
    QSignalSpy finished(&runner, &SweepRunner::finished);
    bool acted = false;
    // In the second point's settle: the motor turns and LWT is the point's.
    QObject::connect(&runner, &SweepRunner::progressed, &runner, [&](const SweepProgress& progress) {
        if (acted || progress.stage != SweepStage::Settling || progress.point != 1)
            return;
        acted = true;
        if (way == "stop")
            runner.Stop();
        else if (way == "stop and wait")
            return; // from outside the runner's step, below
        else if (way == "silent") {
            BoardFaults silent;
            silent.StopAfterRequests = 0;
            b.board.SetFaults(silent);
        }
        else
            b.board.Stop();
    });
    runner.Start();
    if (way == "stop and wait") {
        QVERIFY(evalq74::test::WaitUntil([&] { return acted; }, 20000));
        runner.StopAndWait();
        // Over when it returns: nothing is left for an event loop that may not run again.
        QCOMPARE(finished.size(), 1);
    }
    QVERIFY(evalq74::test::WaitUntil([&] { return !finished.isEmpty(); }, 20000));
    QVERIFY(acted);
    QCOMPARE(finished.at(0).at(0).value<SweepEnd>(), end);
    QCOMPARE(finished.at(0).at(1).toString(), message);
    QCOMPARE(runner.Engine().Points().size(), std::size_t{1});
    QVERIFY(!runner.Running());
    if (way == "lost")
        return; // nothing reaches a board that is gone
    const QString commands = Commands(b.board);
    QVERIFY2(commands.endsWith("(5,174,0) (5,5,100000) (1,0,3000) (5,5,100000) (3,0,0) (5,174,9)"), qPrintable(commands));
    if (way == "silent") {
        // The board took none of them, and the polling stays off as after any failed operation.
        QVERIFY(!b.link.TrackingEnabled());
        return;
    }
    QCOMPARE(b.board.Parameter(174), 9);
    QVERIFY(evalq74::test::WaitUntil([&] { return !b.board.WithEngine([](BoardEngine& e) { return e.InMotion(); }); }, 2000));
}

// The band as an engineer reads it off a sweep (the points whose mean is at least half the
// best one) has its ends within one point of where the model puts them: where the speed factor
// is half its peak. The points grow geometrically, as the band spans two decades.
void TestTuneBoard::velocitySweepFindsTheBand()
{
    double peak = 0.0;
    for (int fs = 1; fs < 2000; ++fs)
        peak = std::max(peak, motor::SpeedFactor(fs));
    int lowFs = 0;
    int highFs = 0;
    for (int fs = 1; fs < 2000; ++fs)
        if (motor::SpeedFactor(fs) >= peak / 2.0) {
            lowFs = lowFs == 0 ? fs : lowFs;
            highFs = fs;
        }
    const int lowPps = lowFs * Microsteps;
    const int highPps = highFs * Microsteps;
    QVERIFY2(lowPps > 200 && highPps < 32000, qPrintable(QStringLiteral("%1..%2").arg(lowPps).arg(highPps)));

    SweepPlan plan;
    plan.kind = SweepKind::Velocity;
    plan.values = {200, 320, 480, 720, 1100, 1600, 2400, 3600, 5400, 8000, 12000, 16000, 19000, 22000, 25000, 28000, 32000};
    plan.acceleration = 0; // a jump: no ramp's torque in the reading
    plan.settleMs = 20;
    plan.dwellMs = 120;
    const Run run = Swept(0.3, plan);
    QCOMPARE(run.points.size(), plan.values.size());

    double best = 0.0;
    for (const PointRecord& point : run.points)
        best = std::max(best, point.lwMean);
    std::optional<std::size_t> low;
    std::size_t high = 0;
    for (std::size_t i = 0; i < run.points.size(); ++i) {
        QVERIFY(run.points[i].samples > 30);
        if (run.points[i].lwMean >= best / 2.0) {
            low = low ? low : i;
            high = i;
        }
    }
    QVERIFY(low);
    std::size_t expectedLow = 0;
    while (plan.values[expectedLow] < lowPps)
        ++expectedLow;
    std::size_t expectedHigh = plan.values.size() - 1;
    while (plan.values[expectedHigh] > highPps)
        --expectedHigh;
    const QString found = QStringLiteral("swept %1..%2 pps, model %3..%4 pps")
                              .arg(plan.values[*low]).arg(plan.values[high]).arg(lowPps).arg(highPps);
    QVERIFY2(std::max(*low, expectedLow) - std::min(*low, expectedLow) <= 1, qPrintable(found));
    QVERIFY2(std::max(high, expectedHigh) - std::min(high, expectedHigh) <= 1, qPrintable(found));
    // Both ends are inside the sweep, so the band is bounded on both sides.
    QVERIFY2(*low > 0 && high < run.points.size() - 1, qPrintable(found));
}

// At 6400 pps, a normal pass (load 0.3) and a stalled one (load 1.0): the window the model
// predicts holds the LWT at which load 0.3 stays above the flag's band even at the noise's bound
// and load 1.0 stays below it (-42..-7 here); the finder's window is the swept values inside it.
void TestTuneBoard::lwtSweepsSuggestInsideTheModelsWindow()
{
    constexpr int Velocity = 6400;
    const double fs = double(Velocity) / Microsteps;
    std::optional<int> first;
    int last = 0;
    for (int lwt = -64; lwt <= 63; ++lwt)
        if (ModelReading(fs, 0.3, lwt) - ModelNoiseBound(fs) >= motor::StallBand
            && ModelReading(fs, 1.0, lwt) + ModelNoiseBound(fs) < motor::StallBand) {
            first = first ? first : lwt;
            last = lwt;
        }
    QVERIFY(first);
    QCOMPARE(*first, -42);
    QCOMPARE(last, -7);

    SweepPlan plan;
    plan.kind = SweepKind::Field;
    plan.field = FieldIndex("EditLWSConfLWT");
    for (int lwt = -60; lwt <= 10; lwt += 5)
        plan.values.push_back(lwt);
    plan.range = "-60:10:5";
    plan.velocity = Velocity;
    plan.acceleration = 0;
    plan.settleMs = 20;
    plan.dwellMs = 100;
    const Run normal = Swept(0.3, plan);
    const Run stall = Swept(1.0, plan);
    const ThresholdSuggestion suggestion = SuggestThreshold(normal, stall);
    QVERIFY2(suggestion.found, suggestion.reason.c_str());
    QCOMPARE(suggestion.low, -40);
    QCOMPARE(suggestion.high, -10);
    QVERIFY(*first <= suggestion.suggestion && suggestion.suggestion <= last);
    QCOMPARE(suggestion.velocity, Velocity);
    QCOMPARE(suggestion.currentScale, 31);
    // Outside it one of the two passes fails: normal load flags below, the stall escapes above.
    QCOMPARE(normal.points.front().flagRate, 1.0);
    QVERIFY(stall.points.back().flagRate < 1.0);
}

QTEST_GUILESS_MAIN(TestTuneBoard)
#include "tst_tune_board.moc"
