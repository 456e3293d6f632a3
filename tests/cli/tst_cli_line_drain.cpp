// The drain of every evalq74-cli open: a late reply meant for a watch that was killed is not taken
// as the next tool's.
#include "tests/cli/cli_fixture.h"

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace cli;

class TestCliLineDrain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void aLateReplyOfAKilledWatchIsNotTaken();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliLineDrain::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCliLineDrain::aLateReplyOfAKilledWatchIsNotTaken()
{
    BoardFaults faults;
    faults.ReplyDelayMs = 200;
    PtyBoard board(faults);
    board.SetParameter(140, 6);
    board.SetParameter(188, 37);
    board.SetParameter(174, -5);
    const CliResult clean = RunCli({"read", Dev(board)});
    QCOMPARE(clean.exitCode, 0);

    for (int attempt = 0; attempt < 2; ++attempt) {
        QProcess watch;
        watch.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board)});
        QVERIFY(watch.waitForStarted());
        const std::size_t sent = board.ReceivedCount();
        QVERIFY(LiveWindow::WaitUntil([&] { return board.ReceivedCount() > sent + 1; }, 10000));
        // Killed with its last request unanswered: the reply comes after the next tool opened the port.
        watch.kill();
        QVERIFY(watch.waitForFinished(5000));
        const CliResult read = RunCli({"read", Dev(board)});
        QCOMPARE(read.err, QByteArray());
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.out, clean.out);
    }
}

QTEST_MAIN(TestCliLineDrain)
#include "tst_cli_line_drain.moc"
