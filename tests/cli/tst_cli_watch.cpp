// evalq74-cli watch on the simulated board: one line per pass answered, in each format, and how a
// lost port, a board falling silent and a reader that stalls end it or do not.
#include "tests/cli/cli_fixture.h"

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace cli;

class TestCliWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void watchWritesOneLinePerPassAnswered_data();
    void watchWritesOneLinePerPassAnswered();
    void watchOfALostPortWritesItsLinesAndFails();
    void watchOfABoardFallingSilentWritesItsLinesAndFails();
    void aStalledReaderIsNoSilentBoard();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliWatch::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCliWatch::watchWritesOneLinePerPassAnswered_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("passParameter");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("line");

    // The board's status values are pinned: loadWatch 65535 (unsigned), fluxTrim 17, MSTEP
    // 0x0300 (PHU red, PHV green), flags 0x81 (STST and the loadWatch flag), LW_TST high.
    QTest::newRow("csv") << QStringList{} << 206 << QByteArray("seconds,loadWatch,fluxTrim\n") << QByteArray(",65535,17\n");
    QTest::newRow("csv with status") << QStringList{"--status"} << 207
                                     << QByteArray("seconds,loadWatch,fluxTrim,MSTEP,PHU,PHV,STST,OL,S2G,OTPW,OT,LW,LW_TST\n")
                                     << QByteArray(",65535,17,768,1,0,1,0,0,0,0,1,1\n");
    QTest::newRow("load log") << QStringList{"--format", "log"} << 206 << QByteArray("loadWatch; fluxTrim\r\n")
                              << QByteArray("65535;17\r\n");
}

void TestCliWatch::watchWritesOneLinePerPassAnswered()
{
    QFETCH(QStringList, options);
    QFETCH(int, passParameter);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, line);

    // Replies come late, so a request is nearly always outstanding when the watch ends: its
    // reply must still be taken and written.
    BoardFaults faults;
    faults.ReplyDelayMs = 4;
    PtyBoard board(faults);
    board.SetParameter(206, 65535);
    board.SetParameter(180, 17);
    board.SetParameter(182, 0x0300);
    board.SetParameter(208, 0x81);
    board.SetParameter(207, 1);

    const CliResult watch = RunCli(QStringList{"watch", Dev(board), "--seconds", "0.6"} + options);
    QCOMPARE(watch.exitCode, 0);
    QCOMPARE(watch.err, QByteArray());

    const std::size_t passes = CountReads(board.ReceivedCommands(), static_cast<std::uint8_t>(passParameter));
    QVERIFY2(passes > 10, qPrintable(QString::number(passes)));
    if (options.contains("log")) {
        QCOMPARE(watch.out, header + line.repeated(static_cast<qsizetype>(passes)));
        return;
    }
    QList<QByteArray> lines = watch.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(static_cast<std::size_t>(lines.size()), passes + 2);
    // The start as ISO 8601 UTC in a comment, then a header that is the same on every run.
    static const QRegularExpression iso(R"(^# started \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    const QByteArray comment = lines.takeFirst();
    QVERIFY2(iso.match(QString::fromLatin1(comment)).hasMatch(), comment.constData());
    QCOMPARE(lines.takeFirst() + '\n', header);
    double previous = 0.0;
    for (const QByteArray& text : lines) {
        const qsizetype comma = text.indexOf(',');
        bool ok = false;
        const double seconds = text.left(comma).toDouble(&ok);
        QVERIFY2(ok && seconds >= previous && seconds < 5.0, text.constData());
        previous = seconds;
        QCOMPARE(text.mid(comma) + '\n', line);
    }
}

void TestCliWatch::watchOfALostPortWritesItsLinesAndFails()
{
    PtyBoard board;
    board.SetParameter(206, 512);
    board.SetParameter(180, 17);

    QProcess process;
    process.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board), "--format", "log"});
    QVERIFY(process.waitForStarted());
    // Fewer lines than one block of the log's buffer: none of them is out before the end.
    QVERIFY(LiveWindow::WaitUntil([&] { return CountReads(board.ReceivedCommands(), 206) > 50; }, 30000));
    board.Stop();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
             "evalq74-cli: " + Dev(board) + ": The link to the board was lost.\n");
    // Every answered pass is a line; the last request may have gone unanswered.
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray header("loadWatch; fluxTrim\r\n");
    QVERIFY2(out.startsWith(header), out.left(80).constData());
    const QByteArray lines = out.mid(header.size());
    const auto passes = static_cast<qsizetype>(CountReads(board.ReceivedCommands(), 206));
    const qsizetype answered = lines.size() / 8;
    QVERIFY2(answered == passes || answered == passes - 1, qPrintable(QStringLiteral("%1 of %2").arg(answered).arg(passes)));
    QCOMPARE(lines, QByteArray("512;17\r\n").repeated(answered));
}

void TestCliWatch::watchOfABoardFallingSilentWritesItsLinesAndFails()
{
    BoardFaults faults;
    faults.StopAfterRequests = 100;
    PtyBoard board(faults);
    board.SetParameter(206, 512);
    board.SetParameter(180, 17);

    const CliResult watch = RunCli({"watch", Dev(board), "--seconds", "20", "--format", "log"});
    QCOMPARE(watch.exitStatus, QProcess::NormalExit);
    QCOMPARE(watch.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(watch.err), "evalq74-cli: " + Dev(board) + ": The board does not respond!\n");
    // The 100 answered requests were 50 passes; after them only fluxTrim is asked, again after
    // each give-up.
    QCOMPARE(watch.out, QByteArray("loadWatch; fluxTrim\r\n") + QByteArray("512;17\r\n").repeated(50));
    const std::vector<CommandDatagram> commands = board.ReceivedCommands();
    QVERIFY2(commands.size() > 101, qPrintable(QString::number(commands.size())));
    for (std::size_t i = 100; i < commands.size(); ++i)
        QCOMPARE(int(commands[i][2]), 180);
}

void TestCliWatch::aStalledReaderIsNoSilentBoard()
{
    PtyBoard board;
    int pipeEnds[2];
    QCOMPARE(::pipe2(pipeEnds, O_CLOEXEC), 0);
    // One page: a few hundred lines fill it, long before the stall ends.
    QVERIFY(::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096) > 0);
    QProcess process;
    const int writeEnd = pipeEnds[1];
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    process.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board), "--seconds", "4"});
    QVERIFY(process.waitForStarted());
    ::close(pipeEnds[1]);

    // Longer than the silence limit, and the watch goes on polling all the while.
    QTest::qSleep(1000);
    const std::size_t before = CountReads(board.ReceivedCommands(), 206);
    QTest::qSleep(2000);
    const std::size_t during = CountReads(board.ReceivedCommands(), 206) - before;
    QVERIFY2(during > 700, qPrintable(QString::number(during)));

    QByteArray out;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    ::close(pipeEnds[0]);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(static_cast<std::size_t>(out.count('\n')), CountReads(board.ReceivedCommands(), 206) + 2);
}

QTEST_MAIN(TestCliWatch)
#include "tst_cli_watch.moc"
