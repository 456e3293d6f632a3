// The simulated board: its parameter store, motion and live status on a clock passed in,
// and the stand-alone program on a pseudo-terminal.
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "session/board_session.h"
#include "sim/board_engine.h"

#include <QtTest>

#include <csignal>
#include <cstring>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace evalq74::link;
using namespace evalq74::sim;

namespace {

constexpr std::uint8_t RegisterFieldParameters[] = {160, 161, 140, 162, 167, 184, 185, 186, 187,
                                                    188, 168, 169, 170, 171, 172, 173, 174, 189,
                                                    6,   175, 176, 177, 178, 179, 183, 4,   5};

// One command to the engine at a given tick, as the wire would carry it.
struct Board {
    BoardEngine engine{0};
    std::uint32_t now = 0;

    ReplyDatagram Send(std::uint8_t command, std::uint8_t type, std::int32_t value)
    {
        return engine.Handle(BuildCommandDatagram(1, command, type, 0, value), now);
    }
    std::int32_t Read(std::uint8_t parameter)
    {
        return DatagramLongValue(Send(cmdReadParameter, parameter, 0));
    }
    void Write(std::uint8_t parameter, std::int32_t value) { Send(cmdWriteParameter, parameter, value); }
    void Run(std::uint32_t ms)
    {
        now += ms;
        engine.Advance(now);
    }
};

// The board program started with arguments; Path() waits for the device path it prints.
struct BoardProgram {
    QProcess process;

    explicit BoardProgram(QStringList arguments)
    {
        arguments << QStringLiteral("--exit-with-parent");
        process.start(QStringLiteral(BOARD_SIM_PATH), arguments);
    }
    ~BoardProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
            process.waitForFinished(10000);
        }
    }
    QString Path()
    {
        if (!process.waitForStarted())
            return {};
        for (int i = 0; i < 100 && !process.canReadLine(); ++i)
            process.waitForReadyRead(100);
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    // Stops it as a user would; true when it ended normally with status 0.
    bool Stop()
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }
};

// The tool's side of a link: reads and writes parameters over the real serial path.
struct Host {
    TComm32 comm;
    BoardLink board{comm};

    explicit Host(const QString &device)
    {
        comm.SetDeviceName(device);
        comm.SetBaudRate(cbr115200);
        comm.SetMonitorEvents({evRxChar});
        comm.Open();
    }
    bool Send(std::uint8_t command, std::uint8_t type, std::int32_t value)
    {
        return board.SendCommand(1, command, type, 0, value, true, true);
    }
    int Flags()
    {
        Send(cmdReadParameter, 208, 0);
        return DatagramByteValue(board.RxData());
    }
};

// A client of the board's control socket.
struct ControlClient {
    int fd = -1;
    explicit ControlClient(const QString &path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::memcpy(address.sun_path, bytes.constData(), std::min<std::size_t>(bytes.size() + 1, sizeof address.sun_path - 1));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~ControlClient()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Sends text and collects the answers until `lines` lines came or 5 s passed.
    QList<QByteArray> Ask(const QByteArray &text, int lines)
    {
        if (fd < 0 || ::send(fd, text.constData(), text.size(), MSG_NOSIGNAL) != text.size())
            return {};
        QByteArray answers;
        QElapsedTimer clock;
        clock.start();
        while (answers.count('\n') < lines && clock.elapsed() < 5000) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const auto n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            answers.append(buffer, n);
        }
        QList<QByteArray> result = answers.split('\n');
        result.removeLast();
        return result;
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
    void programHelpListsEveryControlCommand();
    void programTakesControlCommands_data();
    void programTakesControlCommands();
    void programRunsAScenario();
    void programRejectsBadScenario();
    void oneBoardPerLink();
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
    QCOMPARE(b.Read(180), b.Read(6));
}

void TestBoardSim::rejectedCommands_data()
{
    QTest::addColumn<Datagram>("command");
    QTest::addColumn<int>("status");

    auto bad = BuildCommandDatagram(1, cmdWriteParameter, 162, 0, 3);
    bad[8] ^= 0x01;
    QTest::newRow("wrong checksum") << bad << int(BoardEngine::StatusWrongChecksum);
    QTest::newRow("unknown command") << BuildCommandDatagram(1, 99, 0, 0, 0) << int(BoardEngine::StatusInvalidCommand);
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

    QTest::newRow("absolute with ramps") << 2000 << 5000 << 0 << QList<int>{10000} << QList<int>{10000};
    QTest::newRow("absolute backwards past zero") << 3000 << 20000 << 0 << QList<int>{-777} << QList<int>{-777};
    QTest::newRow("relative steps add up") << 1500 << 8000 << 1 << QList<int>{500, -1, 300} << QList<int>{500, 499, 799};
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
        b.Run(5);
        QVERIFY(b.engine.InMotion());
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
    QCOMPARE(b.Read(208) & 0x80, 0);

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

    QTest::newRow("full steps move a quarter period") << 0 << 0 << 1 << 256;
    QTest::newRow("256 microsteps: one count each") << 8 << 0 << 3 << 3;
    QTest::newRow("16 microsteps, a full period wraps") << 4 << 0 << 64 << 0;
    QTest::newRow("16 microsteps, half a fullstep") << 4 << 0 << 8 << 128;
    QTest::newRow("reverse chopper direction counts down") << 4 << 1 << 8 << 1024 - 128;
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
    const int before = b.Read(182);
    b.Send(cmdMove, 1, distance);
    b.Run(10000);
    QCOMPARE(b.engine.Position(), distance);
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
    b.Run(100);
    QCOMPARE(b.Read(180), 24);
    b.Send(cmdDriverEnable, 0, 0);
    b.Run(10);
    QCOMPARE(b.Read(180), 0);
}

void TestBoardSim::loadWatchFallsWithLoadRisesWithSpeed()
{
    auto loadWatchAt = [](double load, int velocity) {
        Board b;
        BoardConditions c;
        c.Load = load;
        b.engine.SetConditions(c);
        b.Write(172, 0); // fixed current, so only load and speed count
        b.Write(5, 0);
        b.Send(cmdRotate, 0, velocity);
        b.Run(2000);
        const int lw = b.Read(206);
        [&] { QVERIFY(lw >= 0 && lw <= 1023); }();
        return lw;
    };
    QCOMPARE(loadWatchAt(0.2, 0), 0);
    QVERIFY(loadWatchAt(0.1, 3200) > loadWatchAt(0.3, 3200));
    QVERIFY(loadWatchAt(0.3, 3200) > loadWatchAt(0.5, 3200));
    QVERIFY(loadWatchAt(0.2, 6400) > loadWatchAt(0.2, 1600));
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
        QCOMPARE(b.Read(208) & 0x80, 0);
        b.Send(cmdStop, 0, 0);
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
    QTest::newRow("hot: overtemperature shuts down") << 200.0 << false << 0 << false << 0x06 << true;
    QTest::newRow("short to ground trips") << 25.0 << true << 0 << false << 0x08 << true;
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
    b.Run(60000);
    QCOMPARE(b.Read(208) & 0x2E, flags);
    QCOMPARE(b.engine.DriverShutDown(), shutDown);
    if (!shutDown)
        return;
    QCOMPARE(b.Read(180), 0);
    // The status reset (driver off, then on) clears the latched faults once their cause is gone.
    c.AmbientCelsius = 25.0;
    c.ShortToGround = false;
    b.engine.SetConditions(c);
    b.Run(60000);
    QVERIFY(b.engine.DriverShutDown());
    b.Send(cmdDriverEnable, 0, 0);
    b.Send(cmdDriverEnable, 0, 1);
    b.Run(100);
    QVERIFY(!b.engine.DriverShutDown());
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
    c.Load = 3.0;
    b.engine.SetConditions(c);
    b.Run(2000);
    QCOMPARE(b.Read(208) & 0x01, 1);
    QCOMPARE(b.Read(207), 1);
}

void TestBoardSim::statusOverride()
{
    Board b;
    b.engine.SetParameter(182, 0x0200);
    b.engine.SetParameter(208, 0x50);
    b.Run(1000);
    QCOMPARE(b.Read(182), 0x0200);
    QCOMPARE(b.Read(208), 0x50);
    b.engine.ClearStatusOverrides();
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
    const QString link = QDir::temp().filePath(QStringLiteral("kvxq74-sim-%1").arg(QCoreApplication::applicationPid()));
    QFile::remove(link);
    QProcess sim;
    const auto previous = std::signal(SIGINT, startedIgnoringInterrupt ? SIG_IGN : SIG_DFL);
    sim.start(QStringLiteral(BOARD_SIM_PATH), {QStringLiteral("--link"), link, QStringLiteral("--split"), QStringLiteral("4"),
                                            QStringLiteral("--exit-with-parent")});
    const bool started = sim.waitForStarted();
    std::signal(SIGINT, previous);
    QVERIFY(started);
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
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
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
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"}
                                    << QByteArray("--delay needs a whole number from 0 to 60000 (milliseconds)");
    QTest::newRow("delay of a fraction") << QStringList{"--delay", "2.5"}
                                         << QByteArray("--delay needs a whole number from 0 to 60000 (milliseconds)");
    QTest::newRow("negative split gap") << QStringList{"--split-gap", "-1"}
                                        << QByteArray("--split-gap needs a whole number from 0 to 60000 (milliseconds)");
    QTest::newRow("split of a whole reply") << QStringList{"--split", "9"}
                                            << QByteArray("--split needs a whole number from 1 to 8 (bytes)");
    QTest::newRow("split of nothing") << QStringList{"--split", "0"} << QByteArray("--split needs a whole number from 1 to 8 (bytes)");
    QTest::newRow("too many extra bytes") << QStringList{"--extra", "4097"}
                                          << QByteArray("--extra needs a whole number from 0 to 4096 (bytes)");
    QTest::newRow("negative stop-after") << QStringList{"--stop-after", "-1"}
                                         << QByteArray("--stop-after needs a whole number from 0 to 4294967295 (requests)");
    QTest::newRow("baud too slow") << QStringList{"--paced", "--baud", "49"}
                                   << QByteArray("--baud needs a whole number from 50 to 4000000 (baud)");
    QTest::newRow("load above twice full torque") << QStringList{"--load", "2.5"}
                                            << QByteArray("--load needs a number from 0 to 2 (fraction of full-current torque)");
    QTest::newRow("negative load") << QStringList{"--load", "-1"}
                                   << QByteArray("--load needs a number from 0 to 2 (fraction of full-current torque)");
    QTest::newRow("load not a number") << QStringList{"--load", "nan"}
                                       << QByteArray("--load needs a number from 0 to 2 (fraction of full-current torque)");
    QTest::newRow("no sense resistor") << QStringList{"--rsense", "0"}
                                       << QByteArray("--rsense needs a number from 0.01 to 10 (ohms)");
    QTest::newRow("seed of a fraction") << QStringList{"--seed", "1.5"}
                                        << QByteArray("--seed needs a whole number from 0 to 4294967295 (noise seed)");
    QTest::newRow("control without a path") << QStringList{"--control"} << QByteArray("--control needs a path");
    QTest::newRow("scenario that is missing") << QStringList{"--scenario", "/nonexistent/steps"}
                                              << QByteArray("cannot read scenario /nonexistent/steps: No such file");
    QTest::newRow("scenario that is a folder") << QStringList{"--scenario", "/"}
                                               << QByteArray("cannot read scenario /: not a regular file");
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
    QVERIFY(sim.readAllStandardOutput().isEmpty());
    const QByteArray err = sim.readAllStandardError();
    QVERIFY2(err.startsWith("kvxq74-board-sim: " + message), err.constData());
}

void TestBoardSim::programHelpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("--help") << "--help" << QByteArray("Usage: kvxq74-board-sim [OPTION...]\n");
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
    QVERIFY(sim.readAllStandardOutput().startsWith(out));
    QVERIFY(sim.readAllStandardError().isEmpty());
}

void TestBoardSim::programHelpListsEveryControlCommand()
{
    QProcess sim;
    sim.start(QStringLiteral(BOARD_SIM_PATH), {QStringLiteral("--help")});
    QVERIFY(sim.waitForFinished(10000));
    const QByteArray help = sim.readAllStandardOutput();
    for (const char *command : {"  load F ", "  load ramp F1 F2 T ", "  ambient C ", "  open-load on|off ",
                                "  short-to-ground on|off ", "  stall ", "  release ", "--control PATH",
                                "--scenario FILE", "--seed N", "--rsense OHMS"})
        QVERIFY2(help.contains(command), command);
}

void TestBoardSim::programTakesControlCommands_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("Unix socket, answered") << false;
    QTest::newRow("FIFO, logged") << true;
}

void TestBoardSim::programTakesControlCommands()
{
    QFETCH(bool, fifo);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString control = dir.filePath(QStringLiteral("control"));
    if (fifo)
        QCOMPARE(::mkfifo(control.toLocal8Bit().constData(), 0600), 0);
    BoardProgram sim({QStringLiteral("--control"), control, QStringLiteral("--load"), QStringLiteral("0.1")});
    const QString device = sim.Path();
    QVERIFY(device.startsWith(QStringLiteral("/dev/pts/")));

    Host host(device);
    QVERIFY(host.comm.Enabled());
    QVERIFY(host.Send(cmdWriteParameter, 162, 3));
    QVERIFY(host.Send(cmdWriteParameter, 5, 0));
    QVERIFY(host.Send(cmdRotate, 0, 3200));
    QTest::qWait(100);
    QCOMPARE(host.Flags() & 0x01, 0);

    // Garbage, a value out of range, an overlong line and a blank line around a real command.
    const QByteArray lines = "frobnicate\nload 7\n" + QByteArray(2000, 'x') + "\n\nstall\n";
    if (fifo) {
        QFile writer(control);
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(writer.write(lines), lines.size());
    } else {
        ControlClient client(control);
        const QList<QByteArray> answers = client.Ask(lines, 4);
        QCOMPARE(answers.size(), 4);
        QVERIFY2(answers[0].startsWith("error: unknown command \"frobnicate\""), answers[0].constData());
        QVERIFY2(answers[1].startsWith("error: load needs a number from 0 to 2"), answers[1].constData());
        QCOMPARE(answers[2], QByteArray("error: line longer than 1024 bytes"));
        QCOMPARE(answers[3], QByteArray("ok"));
    }
    // The jam shows over the link, the registers and the open port untouched.
    QTRY_COMPARE_WITH_TIMEOUT(host.Flags() & 0x01, 1, 5000);
    QVERIFY(host.Send(cmdReadParameter, 162, 0));
    QCOMPARE(int(DatagramByteValue(host.board.RxData())), 3);
    if (fifo) {
        QFile writer(control);
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QVERIFY(writer.write("release\n") == 8);
    } else {
        QCOMPARE(ControlClient(control).Ask("release\n", 1), QList<QByteArray>{"ok"});
    }
    QTRY_COMPARE_WITH_TIMEOUT(host.Flags() & 0x01, 0, 5000);
    host.comm.Close();

    QVERIFY(sim.Stop());
    const QByteArray log = sim.process.readAllStandardError();
    QVERIFY2(log.contains("kvxq74-board-sim: control: unknown command \"frobnicate\""), log.constData());
    QVERIFY(log.contains("kvxq74-board-sim: control: line longer than 1024 bytes\n"));
    QVERIFY(log.contains("kvxq74-board-sim: control: stall\n"));
    // A socket the board made is gone with it; a FIFO it was given stays.
    QCOMPARE(QFileInfo::exists(control), fifo);
}

void TestBoardSim::programRunsAScenario()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString steps = dir.filePath(QStringLiteral("steps"));
    QFile file(steps);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# a normal pass, then a stalled one\n0 load 0.1\n1500ms load 1.9\n4.5s load 0.1\n");
    file.close();
    BoardProgram sim({QStringLiteral("--scenario"), steps});
    const QString device = sim.Path();
    Host host(device);
    QVERIFY(host.comm.Enabled());
    // Straight to speed: crawling up a ramp, the noisy reading could trip the flag by itself.
    QVERIFY(host.Send(cmdWriteParameter, 5, 0));
    QVERIFY(host.Send(cmdRotate, 0, 3200));
    // The stalled pass shows over the link and ends with the last step.
    QTRY_COMPARE_WITH_TIMEOUT(host.Flags() & 0x01, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(host.Flags() & 0x01, 0, 10000);
    host.comm.Close();
    QVERIFY(sim.Stop());
    const QByteArray log = sim.process.readAllStandardError();
    QVERIFY2(log.contains("kvxq74-board-sim: scenario at 0 s: load 0.1\n"
                          "kvxq74-board-sim: scenario at 1.5 s: load 1.9\n"
                          "kvxq74-board-sim: scenario at 4.5 s: load 0.1\n"),
             log.constData());
}

void TestBoardSim::programRejectsBadScenario()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString steps = dir.filePath(QStringLiteral("steps"));
    QFile file(steps);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0 load 0.3\n2s spin faster\n");
    file.close();
    QProcess sim;
    sim.start(QStringLiteral(BOARD_SIM_PATH), {QStringLiteral("--scenario"), steps});
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(sim.readAllStandardOutput().isEmpty());
    const QByteArray err = sim.readAllStandardError();
    QVERIFY2(err.startsWith("kvxq74-board-sim: scenario " + steps.toLocal8Bit() + ", line 2: unknown command \"spin\""),
             err.constData());
}

void TestBoardSim::oneBoardPerLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("board"));
    BoardProgram first({QStringLiteral("--link"), link});
    const QString firstDevice = first.Path();
    QCOMPARE(QFileInfo(link).symLinkTarget(), firstDevice);

    // A second board refuses the link and leaves it to the first.
    QProcess second;
    second.start(QStringLiteral(BOARD_SIM_PATH), {QStringLiteral("--link"), link});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 2);
    QVERIFY(second.readAllStandardOutput().isEmpty());
    const QByteArray err = second.readAllStandardError();
    const QByteArray expected = "kvxq74-board-sim: " + link.toLocal8Bit() + " is in use: held by another running board (process "
                                + QByteArray::number(first.process.processId()) + ")\n";
    QVERIFY2(err.startsWith(expected), err.constData());
    QCOMPARE(QFileInfo(link).symLinkTarget(), firstDevice);
    {
        Host host(link);
        QVERIFY(host.comm.Enabled());
        QVERIFY(host.Send(cmdReadParameter, 162, 0));
        host.comm.Close();
    }

    // A link that is no longer its own stays when the first board ends; its lock goes.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    QVERIFY(first.Stop());
    QCOMPARE(QFileInfo(link).symLinkTarget(), QStringLiteral("/dev/null"));
    QVERIFY(!QFileInfo::exists(link + QStringLiteral(".lock")));

    // With no board running, the stale link is taken over, and removed at the end.
    BoardProgram third({QStringLiteral("--link"), link});
    const QString thirdDevice = third.Path();
    QCOMPARE(QFileInfo(link).symLinkTarget(), thirdDevice);
    QVERIFY(third.Stop());
    QVERIFY(!QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestBoardSim)
#include "tst_board_sim.moc"
