// evalq74-cli watch ended by Ctrl+C, SIGTERM and SIGHUP: every line taken is written, with the
// status a script tells them apart by.
#include "tests/cli/cli_fixture.h"

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace cli;

class TestCliWatchStops : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void watchEndsCleanlyOnStopSignals_data();
    void watchEndsCleanlyOnStopSignals();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliWatchStops::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCliWatchStops::watchEndsCleanlyOnStopSignals_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    // A script tells Ctrl+C from the end of --seconds; a hang-up ends it as SIGTERM does.
    QTest::newRow("Ctrl+C") << SIGINT << 130;
    QTest::newRow("SIGTERM") << SIGTERM << 0;
    QTest::newRow("SIGHUP") << SIGHUP << 0;
}

void TestCliWatchStops::watchEndsCleanlyOnStopSignals()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    PtyBoard board;
    board.SetParameter(206, 512);
    board.SetParameter(180, 17);

    QProcess process;
    process.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board), "--format", "log"});
    QVERIFY(process.waitForStarted());
    // More lines (8 bytes each) than one 8 KB block of the log's buffer: full blocks go out on
    // the way, and the end must hand over the partial block that is left.
    QVERIFY(LiveWindow::WaitUntil([&] { return CountReads(board.ReceivedCommands(), 206) > 1500; }, 30000));
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const std::size_t passes = CountReads(board.ReceivedCommands(), 206);
    QCOMPARE(process.readAllStandardOutput(),
             QByteArray("loadWatch; fluxTrim\r\n") + QByteArray("512;17\r\n").repeated(static_cast<qsizetype>(passes)));
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

QTEST_MAIN(TestCliWatchStops)
#include "tst_cli_watch_stops.moc"
