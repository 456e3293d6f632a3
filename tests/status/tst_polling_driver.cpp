// The polling driver of a board session over a real pseudo-terminal with the simulated board,
// as evalq74-cli watch runs it: a silent board costs the tick a few looks per give-up instead of one a period,
// the same parameter is asked again after each give-up, and a reply that arrives while the tick
// sleeps wakes it, so the polling goes on before the give-up would have come.
#include "link/board_error.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "platform/tick_counter.h"
#include "session/board_session.h"
#include "sim/pty_board.h"
#include "status/polling_driver.h"
#include "status/tick_timer.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <algorithm>
#include <vector>

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::status;
using namespace evalq74::platform;

using evalq74::status::PollingDriver;

namespace {

template <typename Done>
bool WaitUntil(Done done, int timeoutMs = 10000)
{
    return evalq74::test::WaitUntil(done, timeoutMs);
}

std::vector<int> ReadTypes(const PtyBoard &board)
{
    std::vector<int> types;
    for (const CommandDatagram &command : board.ReceivedCommands())
        if (command[1] == cmdReadParameter)
            types.push_back(command[2]);
    return types;
}

/// The board's port opened in a board session, as the tool opens it. Each tick that left a poll
/// request out, or gave one up, is recorded with the milliseconds since that request.
struct PolledBoard {
    explicit PolledBoard(const BoardFaults &faults)
        : board(faults)
        , session([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const LinkLostError &) {
                ++linkLostErrors;
            } catch (...) {
                ++otherErrors;
            }
        })
        , comm(session.Comm())
        , link(session.Link())
        , driver(session.Polling())
    {
        // Connected after the driver's own connection: this looks at what the tick left.
        QObject::connect(&driver.Timer(), &TickTimer::timeout, &driver, [this] {
            const std::uint32_t waited = ElapsedMs(driver.TimeStamp(), TickCountMs());
            if (!link.ReplyReady() || waited > PollGiveUpMs)
                ticksWhileAwaited.push_back(waited);
        });
        QObject::connect(&driver, &PollingDriver::pollReplyDecoded, &driver,
                         [this](const PollReplyEffect &effect) {
                             replies.push_back(effect.Handled);
                             effects.push_back(effect);
                         });
        session.Open(QString::fromStdString(board.SlavePath()));
        link.MarkFree();
        link.ResumeTracking();
        driver.Start();
    }

    PtyBoard board;
    evalq74::session::BoardSession session;
    TComm32 &comm;
    BoardLink &link;
    PollingDriver &driver;
    std::vector<std::uint32_t> ticksWhileAwaited;
    std::vector<int> replies;
    std::vector<PollReplyEffect> effects;
    int linkLostErrors = 0;
    int otherErrors = 0;
};

} // namespace

class TestPollingDriver : public QObject {
    Q_OBJECT
private slots:
    void silentBoardIsAskedAgainAfterEachGiveUpWithoutTickingMeanwhile();
    void replyArrivingWhileTheTickSleepsWakesIt();
    void replyInPiecesIsTakenWhenWhole();
    void replyWithoutPollIsNoPollReply();
    void portLostUnderThePollingReachesTheSink();
};

void TestPollingDriver::silentBoardIsAskedAgainAfterEachGiveUpWithoutTickingMeanwhile()
{
    BoardFaults silent;
    silent.NeverAnswer = true;
    PolledBoard polled(silent);
    QVERIFY(polled.comm.Enabled());
    QVERIFY(WaitUntil([&] { return polled.board.ReceivedCount() >= 3; }, 5000));
    QCOMPARE(ReadTypes(polled.board), (std::vector<int>{180, 180, 180}));
    QVERIFY(polled.replies.empty());

    // Between two requests the tick looks for the reply for LateReplyMs at most, then sleeps
    // until its one-shot wake at the give-up: a few dozen ticks over two give-ups, where a
    // tick every period would be a thousand.
    const std::size_t ticks = polled.ticksWhileAwaited.size();
    QVERIFY2(ticks < 100, qPrintable(QString::number(ticks)));
    const auto gaveUpAt = std::count_if(polled.ticksWhileAwaited.begin(), polled.ticksWhileAwaited.end(),
                                        [](std::uint32_t waited) { return waited > PollGiveUpMs; });
    QVERIFY(gaveUpAt >= 2);
    // While it sleeps the monitor watches the line itself.
    QVERIFY(WaitUntil([&] { return polled.driver.Timer().resting() && !polled.comm.HoldingRxForTick(); }));
    QCOMPARE(polled.linkLostErrors + polled.otherErrors, 0);
}

void TestPollingDriver::replyArrivingWhileTheTickSleepsWakesIt()
{
    BoardFaults silent;
    silent.NeverAnswer = true;
    PolledBoard polled(silent);
    QVERIFY(WaitUntil([&] { return polled.board.ReceivedCount() >= 1; }, 5000));
    QVERIFY(WaitUntil([&] { return polled.driver.Timer().resting() && !polled.comm.HoldingRxForTick(); }));
    const std::uint32_t askedAt = polled.driver.TimeStamp();

    // The board answers again: first the reply still owed, then every request.
    polled.board.SetFaults({});
    const ReplyDatagram owed = BuildReplyDatagram(2, 1, 100, cmdReadParameter, 17);
    polled.board.Inject(std::vector<std::uint8_t>(owed.begin(), owed.end()));
    QVERIFY(WaitUntil([&] { return polled.board.ReceivedCount() >= 2; }, 5000));
    // The reply was taken as 180's and the next request, 206, went out on the wake it gave the
    // tick, not on the give-up tick 500 ms after the request.
    QCOMPARE(polled.replies, std::vector<int>{180});
    QCOMPARE(ReadTypes(polled.board), (std::vector<int>{180, 206}));
    QVERIFY2(ElapsedMs(askedAt, polled.driver.TimeStamp()) < PollGiveUpMs,
             qPrintable(QString::number(ElapsedMs(askedAt, polled.driver.TimeStamp()))));

    // The polling runs on as before, the tick taking the replies again.
    QVERIFY(WaitUntil([&] { return polled.replies.size() >= 20; }));
    QVERIFY(polled.comm.HoldingRxForTick());
    const std::vector<int> types = ReadTypes(polled.board);
    for (std::size_t i = 0; i < types.size(); ++i)
        QCOMPARE(types[i], i % 2 == 0 ? 180 : 206);
}

void TestPollingDriver::replyInPiecesIsTakenWhenWhole()
{
    BoardFaults silent;
    silent.NeverAnswer = true;
    PolledBoard polled(silent);
    // The request for 180 is out, and the board leaves it to the test to answer.
    QVERIFY(WaitUntil([&] { return polled.board.ReceivedCount() >= 1; }, 5000));
    const std::vector<std::uint8_t> reply{0x02, 0x01, 0x64, 0x06, 0x00, 0x00, 0x00, 0x1D, 0x86};

    // Eight bytes are no reply: nothing is decoded, and no other request goes out meanwhile.
    polled.board.Inject({reply.begin(), reply.begin() + 8});
    QVERIFY(WaitUntil([&] { return polled.comm.InQueCount() == 8; }, 1000));
    WaitUntil([] { return false; }, 50);
    QVERIFY(polled.effects.empty());
    QCOMPARE(ReadTypes(polled.board), std::vector<int>{180});

    // The ninth makes it whole: 180's value is taken and the cycle asks for loadWatch next.
    polled.board.Inject({reply.back()});
    QVERIFY(WaitUntil([&] { return polled.board.ReceivedCount() >= 2; }, 1000));
    QCOMPARE(polled.effects.size(), std::size_t{1});
    QCOMPARE(int(polled.effects[0].Handled), 180);
    QCOMPARE(int(polled.effects[0].Value), 29);
    QCOMPARE(int(polled.effects[0].Next), 206);
    QCOMPARE(ReadTypes(polled.board), (std::vector<int>{180, 206}));
    QCOMPARE(polled.comm.InQueCount(), 0);
}

void TestPollingDriver::replyWithoutPollIsNoPollReply()
{
    PolledBoard polled({});
    QVERIFY(WaitUntil([&] { return polled.effects.size() >= 3; }));
    // Polling held (as an operation holds it), with its last reply in.
    polled.link.SuspendTracking();
    const std::size_t effects = polled.effects.size();
    const int next = polled.effects.back().Next;
    polled.board.ClearReceived();

    // A reply nobody asked for by polling is read off the line and decodes to no poll reply.
    const std::vector<std::uint8_t> stray{0x02, 0x01, 0x64, 0x06, 0x00, 0x00, 0x01, 0x11, 0x7F};
    polled.board.Inject(stray);
    QVERIFY(WaitUntil([&] { return std::equal(stray.begin(), stray.end(), polled.link.RxData().begin()); }, 1000));
    WaitUntil([] { return false; }, 20);
    QCOMPARE(polled.comm.InQueCount(), 0);
    QCOMPARE(polled.effects.size(), effects);
    QCOMPARE(polled.board.ReceivedCount(), std::size_t{0});

    // The cycle goes on where it stood.
    polled.link.ResumeTracking();
    QVERIFY(WaitUntil([&] { return polled.board.ReceivedCount() >= 1; }, 1000));
    QCOMPARE(ReadTypes(polled.board).front(), next);
}

void TestPollingDriver::portLostUnderThePollingReachesTheSink()
{
    PolledBoard polled({});
    QVERIFY(WaitUntil([&] { return polled.replies.size() >= 10; }));
    QCOMPARE(polled.linkLostErrors + polled.otherErrors, 0);

    // The device goes away with the polling on: the next request the tick would send finds the
    // link lost, and that error goes to the session's sink, not into the event dispatch. Once
    // the owner ends the polling, as the window's port life does, the tick stops for good (no
    // port, no polling) and nothing more is told.
    polled.comm.DeviceGone();
    QVERIFY(WaitUntil([&] { return polled.linkLostErrors > 0; }, 3000));
    QCOMPARE(polled.otherErrors, 0);
    polled.link.AbandonTracking();
    const int told = polled.linkLostErrors;
    QVERIFY(WaitUntil([&] { return !polled.driver.Timer().isActive(); }, 3000));
    QTest::qWait(50);
    QCOMPARE(polled.linkLostErrors, told);
}

QTEST_GUILESS_MAIN(TestPollingDriver)
#include "tst_polling_driver.moc"
