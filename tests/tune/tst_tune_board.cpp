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

#include <QSignalSpy>
#include <QTest>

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

} // namespace

class TestTuneBoard : public QObject {
    Q_OBJECT
private slots:
    void sweepRecordsEveryPointAndRestores();
    void everyWayOutStopsAndRestores_data();
    void everyWayOutStopsAndRestores();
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

QTEST_GUILESS_MAIN(TestTuneBoard)
#include "tst_tune_board.moc"
