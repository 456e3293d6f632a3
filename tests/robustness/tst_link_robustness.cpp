// The link after the board failed to answer a poll, over a pseudo-terminal with the simulated
// board: the reply of the user operation that follows belongs to that operation alone.
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "session/board_session.h"
#include "sim/pty_board.h"
#include "status/polling_cycle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <memory>

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::status;

class TestLinkRobustness : public QObject
{
    Q_OBJECT

private slots:
    void operationAfterGivenUpPoll_data();
    void operationAfterGivenUpPoll();
};

void TestLinkRobustness::operationAfterGivenUpPoll_data()
{
    QTest::addColumn<bool>("lateReplyComes");
    // The board hung on the poll and recovered: nothing of the poll comes any more.
    QTest::newRow("poll reply lost") << false;
    // The poll reply comes late, after the give-up, still before the operation's request.
    QTest::newRow("poll reply late") << true;
}

void TestLinkRobustness::operationAfterGivenUpPoll()
{
    QFETCH(bool, lateReplyComes);
    PtyBoard board;
    evalq74::session::BoardSession session({});
    TComm32 &comm = session.Comm();
    BoardLink &link = session.Link();
    session.Open(QString::fromStdString(board.SlavePath()));
    QVERIFY(comm.Enabled());

    int pollReplies = 0;
    QObject::connect(&link, &BoardLink::pollReplyTaken, &link, [&pollReplies] { ++pollReplies; });
    link.MarkFree();
    link.ResumeTracking();

    // A poll request as the timer sends it, to a board that has stopped answering.
    BoardFaults silent;
    silent.NeverAnswer = true;
    board.SetFaults(silent);
    QCOMPARE(int(link.ActualParameterIndex()), int(ParamFluxTrim));
    link.SendPollRequest();
    // No tick runs here to take bytes held for it: the monitor hands them over.
    comm.HoldRxForTick(false);
    QTRY_COMPARE(board.ReceivedCount(), std::size_t{1});
    // More than 500 ms later the tick gives it up: the link is free again.
    QCOMPARE(DecidePollTick(link.TrackingEnabled(), link.ReplyReady(), 0, PollGiveUpMs + 1), PollTickAction::GiveUp);
    link.GiveUpReply();
    board.SetFaults({});
    if (lateReplyComes) {
        board.Inject(std::vector<std::uint8_t>(DatagramSize, 0x11));
        QTRY_COMPARE(pollReplies, 1);
    }
    const int pollRepliesBefore = pollReplies;

    // The user reads CHOPCONF's TBL before the next tick.
    constexpr std::uint8_t tbl = 162;
    board.SetParameter(tbl, 3);
    link.SuspendTracking();
    QVERIFY(link.SendCommand(1, cmdReadParameter, tbl, 0, 0, true, true));

    QCOMPARE(pollReplies, pollRepliesBefore);
    QCOMPARE(DatagramLongValue(link.RxData()), 3);
    comm.Close();
}

QTEST_MAIN(TestLinkRobustness)
#include "tst_link_robustness.moc"
