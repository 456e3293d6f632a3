// The simulated board: its parameter store, motion and live status on a clock passed in,
// and the stand-alone program on a pseudo-terminal.
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "session/board_session.h"
#include "sim/board_engine.h"

#include <QtTest>

#include <csignal>

#include <signal.h>

using namespace evalq74::link;
using namespace evalq74::sim;

namespace {

// The parameters that can be written and read back, each a row of the store test. Live status
// values such as 180, 182 and 206 to 208 are left out, because the board computes them itself.
constexpr std::uint8_t RegisterFieldParameters[] = {160, 161, 140, 162, 167, 184, 185, 186, 187,
                                                    188, 168, 169, 170, 171, 172, 173, 174, 189,
                                                    6,   175, 176, 177, 178, 179, 183, 4,   5};

// One command to the engine at a given tick, as the wire would carry it.
struct Board {
    // The engine starts at tick 0 to match now. Time passes only in Run, so several commands sent
    // in a row all happen at the same tick.
    BoardEngine engine{0};
    std::uint32_t now = 0;

    ReplyDatagram Send(std::uint8_t command, std::uint8_t type, std::int32_t value)
    {
        return engine.Handle(BuildCommandDatagram(1, command, type, 0, value), now);
    }
    // Returns the reply's value without looking at its status. Where it matters whether a command
    // was accepted, use Send and check byte 2 of the reply.
    std::int32_t Read(std::uint8_t parameter)
    {
        return DatagramLongValue(Send(cmdReadParameter, parameter, 0));
    }
    void Write(std::uint8_t parameter, std::int32_t value) { Send(cmdWriteParameter, parameter, value); }
    // Moves the clock in a single jump, so one Advance call has to work out the whole interval, be
    // it 5 ms or 60 s, including ramps that end within it.
    void Run(std::uint32_t ms)
    {
        now += ms;
        engine.Advance(now);
    }
};

} // namespace

class TestBoardSim : public QObject {
    Q_OBJECT

private slots:
    void storeWritesAndReadsBack_data();
    void storeWritesAndReadsBack();
    void startValuesAreAWorkingSetup();
    void rejectedCommands_data();
    void rejectedCommands();
    void moves_data();
    void moves();
    void rotateAndStop();
    void microstepPosition_data();
    void microstepPosition();
    void fluxTrimFollowsLoad_data();
    void fluxTrimFollowsLoad();
    void loadWatchFallsWithLoadRisesWithSpeed();
    void standstillFlagFollowsClock();
    void protectionFlags_data();
    void protectionFlags();
    void stallFlagAndPin();
    void statusOverride();
    void programServesAPort_data();
    void programServesAPort();
    void programRejectsBadOptions_data();
    void programRejectsBadOptions();
    void programHelpAndVersion_data();
    void programHelpAndVersion();
};

void TestBoardSim::storeWritesAndReadsBack_data()
{
    QTest::addColumn<int>("parameter");
    for (const auto p : RegisterFieldParameters)
        QTest::newRow(qPrintable(QString::number(p))) << int(p);
}

void TestBoardSim::storeWritesAndReadsBack()
{
    QFETCH(int, parameter);
    Board b;
    const auto p = static_cast<std::uint8_t>(parameter);
    // Picks a value that differs from the start value, since writing the same one would prove
    // nothing: a start value of 1 is changed to 0, and a start value of 3 to 1.
    const std::int32_t value = b.Read(p) == 1 ? 0 : 1;
    const auto ack = b.Send(cmdWriteParameter, p, value);
    QCOMPARE(int(ack[2]), int(BoardEngine::StatusOk));
    QCOMPARE(b.Read(p), value);
    // Stored as sent, even outside the field's range: a read returns what was written.
    b.Write(p, -1);
    QCOMPARE(b.Read(p), -1);
}

void TestBoardSim::startValuesAreAWorkingSetup()
{
    Board b;
    int nonZero = 0;
    for (const auto p : RegisterFieldParameters)
        nonZero += b.Read(p) != 0 ? 1 : 0;
    QVERIFY(nonZero >= 10);
    // Current on, chopper on (TOFF), move velocity and acceleration set.
    QVERIFY(b.Read(6) > 0);
    QVERIFY(b.Read(167) > 0);
    QVERIFY(b.Read(4) > 0);
    QVERIFY(b.Read(5) > 0);
    QVERIFY(b.engine.DriverEnabled());
    // At standstill the live current, 180, equals the set current, 6, because the regulation
    // reduces nothing while the motor rests.
    QCOMPARE(b.Read(180), b.Read(6));
}

void TestBoardSim::rejectedCommands_data()
{
    QTest::addColumn<Datagram>("command");
    QTest::addColumn<int>("status");

    auto bad = BuildCommandDatagram(1, cmdWriteParameter, 162, 0, 3);
    // Flips a bit of the checksum byte alone. The rest stays a valid write, so the checksum is the
    // one reason to refuse it.
    bad[8] ^= 0x01;
    QTest::newRow("wrong checksum") << bad << int(BoardEngine::StatusWrongChecksum);
    QTest::newRow("unknown command") << BuildCommandDatagram(1, 99, 0, 0, 0) << int(BoardEngine::StatusInvalidCommand);
    // 180 can be read but is computed by the engine, so a write gets the same status as a write to
    // a parameter that does not exist.
    QTest::newRow("write to a status parameter") << BuildCommandDatagram(1, cmdWriteParameter, 180, 0, 3)
                                                 << int(BoardEngine::StatusWrongType);
    QTest::newRow("unknown parameter") << BuildCommandDatagram(1, cmdWriteParameter, 99, 0, 3)
                                       << int(BoardEngine::StatusWrongType);
    QTest::newRow("move type 2") << BuildCommandDatagram(1, cmdMove, 2, 0, 3) << int(BoardEngine::StatusWrongType);
    QTest::newRow("clock index 7") << BuildCommandDatagram(1, cmdClockSelect, 0, 0, 7) << int(BoardEngine::StatusInvalidValue);
    QTest::newRow("driver enable 2") << BuildCommandDatagram(1, cmdDriverEnable, 0, 0, 2) << int(BoardEngine::StatusInvalidValue);
}

void TestBoardSim::rejectedCommands()
{
    QFETCH(Datagram, command);
    QFETCH(int, status);
    Board b;
    const auto tbl = b.Read(162);
    const auto ft = b.Read(180);
    // Goes to the engine directly, as Send would build a new datagram with a right checksum. The
    // values read before are compared with those after, to show that a refused command changed
    // nothing; even a refusal is answered with a well-formed reply.
    const auto reply = b.engine.Handle(command, 0);
    QCOMPARE(int(reply[2]), status);
    QCOMPARE(int(reply[0]), int(BoardEngine::ReplyAddress));
    QVERIFY(HasValidChecksum(reply));
    // Nothing was executed.
    QCOMPARE(b.Read(162), tbl);
    QCOMPARE(b.Read(180), ft);
    QCOMPARE(b.engine.ClockIndex(), 0);
    QVERIFY(b.engine.DriverEnabled());
    QVERIFY(!b.engine.InMotion());
}

void TestBoardSim::moves_data()
{
    QTest::addColumn<int>("velocity");
    QTest::addColumn<int>("acceleration");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("targets");
    QTest::addColumn<QList<int>>("ends");

    // Speeds are steps per second and accelerations steps per second squared. Reaching 2000 at
    // 5000 takes 0.4 s and 400 steps, and so does braking; the 9200 steps between take 4.6 s, so
    // the move lasts 5.4 s of the 15 s allowed.
    QTest::newRow("absolute with ramps") << 2000 << 5000 << 0 << QList<int>{10000} << QList<int>{10000};
    QTest::newRow("absolute backwards past zero") << 3000 << 20000 << 0 << QList<int>{-777} << QList<int>{-777};
    // Each target adds to the position where the last move ended: 0 + 500 = 500, 500 - 1 = 499,
    // 499 + 300 = 799.
    QTest::newRow("relative steps add up") << 1500 << 8000 << 1 << QList<int>{500, -1, 300} << QList<int>{500, 499, 799};
    // The velocity's sign does not matter to a move. The target decides the direction, so -1000
    // still reaches 250.
    QTest::newRow("negative velocity still moves") << -1000 << 4000 << 0 << QList<int>{250} << QList<int>{250};
    QTest::newRow("no ramp with acceleration 0") << 4000 << 0 << 1 << QList<int>{1234} << QList<int>{1234};
}

void TestBoardSim::moves()
{
    QFETCH(int, velocity);
    QFETCH(int, acceleration);
    QFETCH(int, type);
    QFETCH(QList<int>, targets);
    QFETCH(QList<int>, ends);
    Board b;
    b.Write(4, velocity);
    b.Write(5, acceleration);
    for (qsizetype i = 0; i < targets.size(); ++i) {
        b.Send(cmdMove, static_cast<std::uint8_t>(type), targets[i]);
        // Short enough to catch even the shortest move under way: at an acceleration of 8000, a
        // single step takes about 22 ms to speed up and slow down.
        b.Run(5);
        QVERIFY(b.engine.InMotion());
        // Long enough for the slowest row to finish, after which the move must end exactly on the
        // target, without overshoot or a leftover speed.
        b.Run(15000);
        QVERIFY(!b.engine.InMotion());
        QCOMPARE(b.engine.Position(), ends[i]);
        QCOMPARE(b.engine.Velocity(), 0.0);
    }
}

void TestBoardSim::rotateAndStop()
{
    Board b;
    b.Write(5, 0);
    b.Send(cmdRotate, 0, -500);
    b.Run(1000);
    // Without a ramp the generator runs at once at the commanded speed.
    QCOMPARE(b.engine.Position(), -500);
    QCOMPARE(b.engine.Velocity(), -500.0);
    // Bit 7 of 208 is the standstill flag, which must be clear while the motor turns.
    QCOMPARE(b.Read(208) & 0x80, 0);

    // Sets a ramp before the stop, which would otherwise be immediate. At 1000 per second squared,
    // 250 ms take 250 off the speed, so -500 becomes -250, and another 250 ms bring it to 0.
    b.Write(5, 1000);
    b.Send(cmdStop, 0, 0);
    b.Run(250);
    QCOMPARE(b.engine.Velocity(), -250.0);
    b.Run(1000);
    QCOMPARE(b.engine.Velocity(), 0.0);
    QVERIFY(!b.engine.InMotion());
}

void TestBoardSim::microstepPosition_data()
{
    QTest::addColumn<int>("mres");
    QTest::addColumn<int>("cdir");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("advance");

    // 182 counts 1024 to an electrical period of four full steps, so one step moves it by 256 /
    // 2^mres. With mres 4 that is 16: 8 steps give 128, and 64 steps give 1024, which wraps to 0.
    QTest::newRow("full steps move a quarter period") << 0 << 0 << 1 << 256;
    QTest::newRow("256 microsteps: one count each") << 8 << 0 << 3 << 3;
    QTest::newRow("16 microsteps, a full period wraps") << 4 << 0 << 64 << 0;
    QTest::newRow("16 microsteps, half a fullstep") << 4 << 0 << 8 << 128;
    QTest::newRow("reverse chopper direction counts down") << 4 << 1 << 8 << 1024 - 128;
    // One count below the start, modulo 1024, is 1023 ahead of it.
    QTest::newRow("backwards") << 8 << 0 << -1 << 1023;
}

void TestBoardSim::microstepPosition()
{
    QFETCH(int, mres);
    QFETCH(int, cdir);
    QFETCH(int, distance);
    QFETCH(int, advance);
    Board b;
    b.Write(140, mres);
    b.Write(186, cdir);
    // Read after both writes, so that only the move itself counts in the difference.
    const int before = b.Read(182);
    b.Send(cmdMove, 1, distance);
    b.Run(10000);
    QCOMPARE(b.engine.Position(), distance);
    // Adding 1024 keeps the left side of % from going negative, as in C++ the remainder takes its
    // sign. Going from 1000 to 104 gives -896 + 1024 = 128.
    QCOMPARE((b.Read(182) - before + 1024) % 1024, advance);
    QVERIFY(b.Read(182) >= 0 && b.Read(182) < 1024);
}

void TestBoardSim::fluxTrimFollowsLoad_data()
{
    QTest::addColumn<double>("load");
    QTest::addColumn<int>("ftimin");
    QTest::addColumn<int>("ftmin");
    QTest::addColumn<int>("expected");

    // CS 24: half is 12, a quarter is 6.
    QTest::newRow("light load drops to half CS") << 0.0 << 0 << 2 << 12;
    QTest::newRow("light load drops to a quarter CS") << 0.0 << 1 << 2 << 6;
    // The load is a fraction of full-current torque. The engine accepts more than 1, although the
    // program's --load option stops there.
    QTest::newRow("heavy load keeps full CS") << 1.5 << 0 << 2 << 24;
    QTest::newRow("FTMIN 0 turns regulation off") << 0.0 << 0 << 0 << 24;
}

void TestBoardSim::fluxTrimFollowsLoad()
{
    QFETCH(double, load);
    QFETCH(int, ftimin);
    QFETCH(int, ftmin);
    QFETCH(int, expected);
    Board b;
    BoardConditions c;
    c.Load = load;
    // The conditions and the regulation's limits are in place before the motor turns, and the 3 s
    // run then gives the current time to settle before it is read.
    b.engine.SetConditions(c);
    b.Write(6, 24);
    b.Write(168, ftimin);
    b.Write(172, ftmin);
    b.Write(5, 0);
    b.Send(cmdRotate, 0, 3200);
    b.Run(3000);
    QCOMPARE(b.Read(180), expected);

    // Standing still, the regulation rests at full current; a disabled stage carries none.
    b.Send(cmdStop, 0, 0);
    // With acceleration 0 the stop is immediate, so 100 ms are enough for the current to be back
    // at 24.
    b.Run(100);
    QCOMPARE(b.Read(180), 24);
    b.Send(cmdDriverEnable, 0, 0);
    b.Run(10);
    QCOMPARE(b.Read(180), 0);
}

void TestBoardSim::loadWatchFallsWithLoadRisesWithSpeed()
{
    auto loadWatchAt = [](double load, int velocity) {
        // A new board for each sample, so no current, temperature or position carries over from
        // the one before.
        Board b;
        BoardConditions c;
        c.Load = load;
        b.engine.SetConditions(c);
        b.Write(172, 0); // fixed current, so only load and speed count
        b.Write(5, 0);
        b.Send(cmdRotate, 0, velocity);
        b.Run(2000);
        const int lw = b.Read(206);
        // QVERIFY returns without a value when it fails, which would not compile in a lambda that
        // returns int, so it sits in a void lambda of its own. A failure is recorded there, but
        // the outer lambda goes on and returns lw.
        [&] { QVERIFY(lw >= 0 && lw <= 1023); }();
        return lw;
    };
    // Without rotation there is nothing to measure, so the value is 0 whatever the load.
    QCOMPARE(loadWatchAt(0.2, 0), 0);
    QVERIFY(loadWatchAt(0.1, 3200) > loadWatchAt(0.3, 3200));
    QVERIFY(loadWatchAt(0.3, 3200) > loadWatchAt(0.5, 3200));
    QVERIFY(loadWatchAt(0.2, 6400) > loadWatchAt(0.2, 1600));
    // The size of the speed counts and not its sign: 6400 backwards reads higher than 800
    // forwards.
    QVERIFY(loadWatchAt(0.2, -6400) > loadWatchAt(0.2, 800));
}

void TestBoardSim::standstillFlagFollowsClock()
{
    // Standstill means no step for 2^20 clock cycles: 65.5 ms at 16 MHz, 4.2 s at 250 kHz.
    for (const int clock : {0, 6}) {
        Board b;
        b.Send(cmdClockSelect, 0, clock);
        b.Write(5, 0);
        b.Send(cmdRotate, 0, 1000);
        b.Run(500);
        // At 1000 steps per second the gap between steps is 1 ms, far below the limit at either
        // clock.
        QCOMPARE(b.Read(208) & 0x80, 0);
        b.Send(cmdStop, 0, 0);
        // One second after the stop, clock index 0 is past its 65.5 ms while index 6 still has
        // about 3.2 s to go. The further 4 s make 5 s in all, which is past both.
        b.Run(1000);
        QCOMPARE(b.Read(208) & 0x80, clock == 0 ? 0x80 : 0);
        b.Run(4000);
        QCOMPARE(b.Read(208) & 0x80, 0x80);
    }
}

void TestBoardSim::protectionFlags_data()
{
    QTest::addColumn<double>("ambient");
    QTest::addColumn<bool>("shortToGround");
    QTest::addColumn<int>("diss2g");
    QTest::addColumn<bool>("openLoad");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("shutDown");

    QTest::newRow("cool and healthy") << 25.0 << false << 0 << false << 0 << false;
    QTest::newRow("warm: pre-warning only") << 125.0 << false << 0 << false << 0x04 << false;
    // Overtemperature comes with the pre-warning: 0x02 and 0x04 make 0x06. The pre-warning alone
    // leaves the driver running.
    QTest::newRow("hot: overtemperature shuts down") << 200.0 << false << 0 << false << 0x06 << true;
    QTest::newRow("short to ground trips") << 25.0 << true << 0 << false << 0x08 << true;
    // With diss2g at 1 the same short raises no flag and does not shut the driver down.
    QTest::newRow("short detection off") << 25.0 << true << 1 << false << 0 << false;
    QTest::newRow("open coil while turning") << 25.0 << false << 0 << true << 0x20 << false;
}

void TestBoardSim::protectionFlags()
{
    QFETCH(double, ambient);
    QFETCH(bool, shortToGround);
    QFETCH(int, diss2g);
    QFETCH(bool, openLoad);
    QFETCH(int, flags);
    QFETCH(bool, shutDown);
    Board b;
    BoardConditions c;
    c.Load = 0.1;
    c.AmbientCelsius = ambient;
    c.ShortToGround = shortToGround;
    c.OpenLoad = openLoad;
    b.engine.SetConditions(c);
    b.Write(177, diss2g);
    b.Write(5, 0);
    b.Send(cmdRotate, 0, 2000);
    // A minute of simulated time lets the temperature follow the ambient before the flags are
    // read.
    b.Run(60000);
    // The mask 0x2E keeps bits 0x02, 0x04, 0x08 and 0x20. The stall flag, 0x01, and the standstill
    // flag, 0x80, stay out of the comparison.
    QCOMPARE(b.Read(208) & 0x2E, flags);
    QCOMPARE(b.engine.DriverShutDown(), shutDown);
    if (!shutDown)
        return;
    QCOMPARE(b.Read(180), 0);
    // The status reset (driver off, then on) clears the latched faults once their cause is gone.
    c.AmbientCelsius = 25.0;
    c.ShortToGround = false;
    b.engine.SetConditions(c);
    // The cause is gone for a full minute, yet the driver must stay shut down: the fault is
    // latched and does not clear by itself.
    b.Run(60000);
    QVERIFY(b.engine.DriverShutDown());
    b.Send(cmdDriverEnable, 0, 0);
    // Enabling right after disabling, at the same tick, must be enough for the reset; no time has
    // to pass between the two.
    b.Send(cmdDriverEnable, 0, 1);
    b.Run(100);
    QVERIFY(!b.engine.DriverShutDown());
    // 0x0A covers the two latched faults, overtemperature (0x02) and short to ground (0x08).
    QCOMPARE(b.Read(208) & 0x0A, 0);
}

void TestBoardSim::stallFlagAndPin()
{
    Board b;
    BoardConditions c;
    c.Load = 0.2;
    b.engine.SetConditions(c);
    b.Write(5, 0);
    b.Send(cmdRotate, 0, 3200);
    b.Run(2000);
    QCOMPARE(b.Read(208) & 0x01, 0);
    QCOMPARE(b.Read(207), 0);
    // The load rises to three times full-current torque while the motor turns, more than it can
    // hold. The stall must then show both in bit 0 of 208 and on the pin read through 207.
    c.Load = 3.0;
    b.engine.SetConditions(c);
    b.Run(2000);
    QCOMPARE(b.Read(208) & 0x01, 1);
    QCOMPARE(b.Read(207), 1);
}

void TestBoardSim::statusOverride()
{
    Board b;
    // Set through the engine and not by a command, this fixes the value of a live status
    // parameter. It must hold while time advances, until the overrides are cleared.
    b.engine.SetParameter(182, 0x0200);
    b.engine.SetParameter(208, 0x50);
    b.Run(1000);
    QCOMPARE(b.Read(182), 0x0200);
    QCOMPARE(b.Read(208), 0x50);
    b.engine.ClearStatusOverrides();
    // The motor has stood still for 1 s, beyond the 65.5 ms needed, so the computed status has bit
    // 0x80 set. The override 0x50 lacks that bit, which tells the two apart.
    QCOMPARE(b.Read(208) & 0x80, 0x80);
}

void TestBoardSim::programServesAPort_data()
{
    QTest::addColumn<int>("stopSignal");
    QTest::addColumn<bool>("startedIgnoringInterrupt");
    QTest::newRow("terminate") << int(SIGTERM) << false;
    QTest::newRow("interrupt") << int(SIGINT) << false;
    // As a shell starts a background job: SIGINT ignored, yet "kill -INT" must stop it.
    QTest::newRow("interrupt of a background job") << int(SIGINT) << true;
}

void TestBoardSim::programServesAPort()
{
    QFETCH(int, stopSignal);
    QFETCH(bool, startedIgnoringInterrupt);
    // The test's process id keeps runs at the same time from sharing a link; a leftover from an
    // earlier process with the same id is removed first.
    const QString link = QDir::temp().filePath(QStringLiteral("kvxq74-sim-%1").arg(QCoreApplication::applicationPid()));
    QFile::remove(link);
    QProcess sim;
    // An ignored signal stays ignored in a child process, even through exec, so setting it here
    // decides how the simulator starts. The other rows set the default explicitly, so that the way
    // the test itself was started does not matter.
    const auto previous = std::signal(SIGINT, startedIgnoringInterrupt ? SIG_IGN : SIG_DFL);
    // With --split 4 a 9-byte reply arrives as 4 + 4 + 1 bytes, so the exchange below also shows
    // that the link puts the pieces together.
    sim.start(QStringLiteral(BOARD_SIM_PATH), {QStringLiteral("--link"), link, QStringLiteral("--split"), QStringLiteral("4"),
                                            QStringLiteral("--exit-with-parent")});
    const bool started = sim.waitForStarted();
    // Restored only once the program has started, and before the first check, since a failing
    // QVERIFY returns and would leave the test process with the changed setting.
    std::signal(SIGINT, previous);
    QVERIFY(started);
    // The first output line is the port's path. Waiting for a complete line avoids reading half a
    // path, and shows that the port is ready to open.
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY(path.startsWith(QStringLiteral("/dev/pts/")));
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);

    {
        // The program's port opened as the window and the tool open a board's.
        evalq74::session::BoardSession session({});
        TComm32 &comm = session.Comm();
        BoardLink &board = session.Link();
        session.Open(link);
        QVERIFY(comm.Enabled());
        QVERIFY(board.SendCommand(1, cmdWriteParameter, 162, 0, 3, true, true));
        QVERIFY(board.SendCommand(1, cmdReadParameter, 162, 0, 0, true, true));
        QCOMPARE(int(DatagramByteValue(board.RxData())), 3);
        comm.Close();
    }

    ::kill(static_cast<pid_t>(sim.processId()), stopSignal);
    QVERIFY(sim.waitForFinished(10000));
    // A normal exit with code 0 shows that the program caught the signal and ended by itself; the
    // signal's default action would count as a crash.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    // isSymLink is true for a link whose target is gone as well, so this shows that the link
    // itself was removed and not just the terminal behind it.
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestBoardSim::programRejectsBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << QByteArray("unknown option --frobnicate");
    QTest::newRow("delay without a number") << QStringList{"--delay"} << QByteArray("--delay needs a value");
    QTest::newRow("delay not a number") << QStringList{"--delay", "soon"}
                                        << QByteArray("--delay needs a whole number from 0 to 60000 (milliseconds)");
    // The -5 has to be taken as the value of --delay and refused for its range, not reported as an
    // unknown option.
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"}
                                    << QByteArray("--delay needs a whole number from 0 to 60000 (milliseconds)");
    QTest::newRow("delay of a fraction") << QStringList{"--delay", "2.5"}
                                         << QByteArray("--delay needs a whole number from 0 to 60000 (milliseconds)");
    QTest::newRow("negative split gap") << QStringList{"--split-gap", "-1"}
                                        << QByteArray("--split-gap needs a whole number from 0 to 60000 (milliseconds)");
    // A reply has 9 bytes, so 8 is the largest first piece that still leaves something to split
    // off.
    QTest::newRow("split of a whole reply") << QStringList{"--split", "9"}
                                            << QByteArray("--split needs a whole number from 1 to 8 (bytes)");
    QTest::newRow("split of nothing") << QStringList{"--split", "0"} << QByteArray("--split needs a whole number from 1 to 8 (bytes)");
    QTest::newRow("too many extra bytes") << QStringList{"--extra", "4097"}
                                          << QByteArray("--extra needs a whole number from 0 to 4096 (bytes)");
    QTest::newRow("negative stop-after") << QStringList{"--stop-after", "-1"}
                                         << QByteArray("--stop-after needs a whole number from 0 to 4294967295 (requests)");
    QTest::newRow("baud too slow") << QStringList{"--paced", "--baud", "49"}
                                   << QByteArray("--baud needs a whole number from 50 to 4000000 (baud)");
    QTest::newRow("load above full torque") << QStringList{"--load", "2"}
                                            << QByteArray("--load needs a number from 0 to 1 (fraction of full-current torque)");
    QTest::newRow("negative load") << QStringList{"--load", "-1"}
                                   << QByteArray("--load needs a number from 0 to 1 (fraction of full-current torque)");
    // NaN compares false with both limits, so a check for below 0 or above 1 would let it through;
    // it has to be refused explicitly.
    QTest::newRow("load not a number") << QStringList{"--load", "nan"}
                                       << QByteArray("--load needs a number from 0 to 1 (fraction of full-current torque)");
    QTest::newRow("ambient too hot") << QStringList{"--ambient", "301"}
                                     << QByteArray("--ambient needs a number from -60 to 300 (degrees Celsius)");
    QTest::newRow("link without a path") << QStringList{"--link"} << QByteArray("--link needs a path");
}

void TestBoardSim::programRejectsBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    QProcess sim;
    sim.start(QStringLiteral(BOARD_SIM_PATH), arguments);
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 2);
    // Standard output is where a caller reads the port's path, so errors go to standard error
    // alone.
    QVERIFY(sim.readAllStandardOutput().isEmpty());
    const QByteArray err = sim.readAllStandardError();
    QVERIFY2(err.startsWith("kvxq74-board-sim: " + message), err.constData());
}

void TestBoardSim::programHelpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("--help") << "--help" << QByteArray("Usage: kvxq74-board-sim [OPTION...]\n");
    // The version macro must be a string literal, as it is joined to its neighbours at compile
    // time.
    QTest::newRow("--version") << "--version" << QByteArray("kvxq74-board-sim " EVALQ74_VERSION "\n");
}

void TestBoardSim::programHelpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, out);
    QProcess sim;
    sim.start(QStringLiteral(BOARD_SIM_PATH), {option});
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
    // Compares only the beginning, so the help text can grow below its usage line.
    QVERIFY(sim.readAllStandardOutput().startsWith(out));
    QVERIFY(sim.readAllStandardError().isEmpty());
}

// QProcess and the waits that run the event loop need a QCoreApplication, which this main creates
// without needing a display.
QTEST_GUILESS_MAIN(TestBoardSim)
#include "tst_board_sim.moc"
