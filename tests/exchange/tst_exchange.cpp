// Datagram bytes and the board exchanges, over real pseudo-terminals with the simulated board.
#include "link/board_error.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "link/traffic.h"
#include "sim/pty_board.h"

#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::platform;

// Declaring Datagram to Qt's meta-type system lets it be a test column, so addColumn<Datagram> can
// store it in a QVariant and QFETCH can take it out again.
Q_DECLARE_METATYPE(Datagram)

namespace {

// Each value is cut to its low eight bits, and a list shorter than the datagram leaves the
// remaining bytes zero. The index is not checked, so a list must not be longer than the datagram.
Datagram Bytes(std::initializer_list<int> values)
{
    Datagram d{};
    std::size_t i = 0;
    for (int v : values)
        d[i++] = static_cast<std::uint8_t>(v);
    return d;
}

// The host side: the component opened at the board's settings and the link, which takes the
// component's received bytes itself; each event is recorded after the link handled it.
struct Host {
    // The link is built in the initialiser list, before the body connects the recording lambda. Qt
    // calls same-thread slots in connection order, which is why the lambda sees the state the link
    // left behind.
    explicit Host(const std::string &path, BoardLink::TickFunction tick = TickCountMs)
        : link(comm, PumpPendingEvents, std::move(tick))
    {
        comm.SetDeviceName(QString::fromStdString(path));
        comm.SetBaudRate(cbr115200);
        comm.SetFlowControl(fcNone);
        comm.SetMonitorEvents({evRxChar});
        QObject::connect(&comm, &TCustomComm32::OnRxChar, &comm, [this](std::int32_t count) {
            counts.push_back(count);
            // Runs after the count is stored, so a handler that looks at counts.size() already
            // finds the current event included.
            if (onRx)
                onRx(count);
            // Pushed once per event like the count, so readyAfter[i] tells whether the link was
            // free after the event with counts[i].
            readyAfter.push_back(link.ReplyReady());
        });
        // Opening comes last, so the settings and the recording handler are in place before the
        // first byte can arrive.
        comm.Open();
    }

    // Declared ahead of link because link is constructed from it. Members are destroyed in reverse
    // order, so the component also outlives the link.
    TComm32 comm;
    BoardLink link;
    std::vector<std::int32_t> counts;
    std::vector<bool> readyAfter;
    // Optional hook for a test, and may stay empty. It runs inside the emission of OnRxChar, so
    // what it does happens while the component is still signalling.
    std::function<void(std::int32_t)> onRx;
};

// Ticks read through the real clock, remembering the first and the last reading of a wait.
struct TickRecorder {
    // Empty until the clock is first read. A test can reset it to start measuring a new wait from
    // the next reading.
    std::optional<std::uint32_t> first;
    std::uint32_t last = 0;
    BoardLink::TickFunction Source()
    {
        // The function keeps a pointer to this recorder, so the recorder must outlive the link
        // that uses it. The tests declare it before the Host for that reason.
        return [this] {
            last = TickCountMs();
            if (!first)
                first = last;
            return last;
        };
    }
    // Gives 0 when the clock was never read, so a wait that did not consult the clock cannot pass
    // a lower-bound check.
    std::uint32_t Span() const { return first ? ElapsedMs(*first, last) : 0; }
};

// A pump on a made-up clock: each call advances it by step ms and may run an action.
struct FakeTime {
    std::uint32_t now = 0;
    // The clock moves by this much per pump and by nothing else. Reading the time or asking to
    // idle leaves it where it is, which makes the number of pumps in a wait exact.
    std::uint32_t step = 1;
    int pumps = 0;
    // The instants up to which the link asked to sleep, stored as absolute ticks (now plus the
    // allowed wait), so a test can compare them with the end of the wait.
    std::vector<std::uint32_t> idleEnds;
    std::function<void(int)> onPump;
};

// The three functions refer to t, and the link works on comm, so both must outlive the returned
// link. The idle function notes the request and returns at once without sleeping.
std::unique_ptr<BoardLink> FakeLink(TCustomComm32 &comm, FakeTime &t)
{
    return std::make_unique<BoardLink>(
        comm,
        [&t] {
            // Counted before the action runs, so the first pump is number 1 and the action already
            // sees the advanced clock.
            ++t.pumps;
            t.now += t.step;
            if (t.onPump)
                t.onPump(t.pumps);
        },
        [&t] { return t.now; },
        [&t](std::uint32_t maxWait) { t.idleEnds.push_back(t.now + maxWait); });
}

} // namespace

// Qt Test runs the private slots as tests. A slot with the suffix _data fills the table for the
// test of the same name, which then runs once for each row.
class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void commandBytes_data();
    void commandBytes();
    void replyDecodings_data();
    void replyDecodings();

    void replyWaitBound_data();
    void replyWaitBound();
    void suspendBound_data();
    void suspendBound();

    void exchangeOverPty_data();
    void exchangeOverPty();
    void replyInTwoPieces();
    void eighteenBytesWaiting();
    void noReply_data();
    void noReply();
    void lateReplyTakenWhenItComes();
    void boardFallsSilentAfterRequests();
    void suspendWithPollOutstanding_data();
    void suspendWithPollOutstanding();
    void pollReplyGoesToPolling();
    void closeWhileRepliesStream_data();
    void closeWhileRepliesStream();
    void boardUnpluggedDuringWait();
    void countWithoutBytesTakesNothing_data();
    void countWithoutBytesTakesNothing();
    void exchangeInsideWaitRefused_data();
    void exchangeInsideWaitRefused();
    void trafficHeard_data();
    void trafficHeard();
    void trafficRingKeepsTheLast();
};

// The expected bytes are address, command, type, a zero, the value with its high byte first, and
// the sum of those eight bytes modulo 256. For the first row, 01 + 06 + B4 gives BB.
void TestExchange::commandBytes_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("wire");

    QTest::newRow("read fluxTrim") << 1 << int(cmdReadParameter) << 180 << 0
                                   << "01 06 B4 00 00 00 00 00 BB";
    QTest::newRow("write TBL 2") << 1 << int(cmdWriteParameter) << 162 << 2
                                 << "01 05 A2 00 00 00 00 02 AA";
    // -1000 is FFFFFC18 in 32 bits. The eight bytes add up to 788, which is 0x314, so the checksum
    // byte is 14.
    QTest::newRow("negative value, two's complement") << 1 << int(cmdRotate) << 0 << -1000
                                                      << "01 01 00 00 FF FF FC 18 14";
    // 131000 is 0x0001FFB8. The sum 1 + 5 + 4 + 1 + 255 + 184 is 450, or 0x1C2, of which C2
    // remains.
    QTest::newRow("checksum wraps modulo 256") << 1 << int(cmdWriteParameter) << 4 << 131000
                                               << "01 05 04 00 00 01 FF B8 C2";
    QTest::newRow("rotate -500") << 1 << int(cmdRotate) << 0 << -500
                                 << "01 01 00 00 FF FF FE 0C 0A";
    QTest::newRow("relative move -1") << 1 << int(cmdMove) << 1 << -1
                                      << "01 04 01 00 FF FF FF FF 02";
    QTest::newRow("LWT -64") << 1 << int(cmdWriteParameter) << 174 << -64
                             << "01 05 AE 00 FF FF FF C0 71";
    QTest::newRow("list with no selection writes -1") << 1 << int(cmdWriteParameter) << 162 << -1
                                                      << "01 05 A2 00 FF FF FF FF A4";
    QTest::newRow("most negative value") << 1 << int(cmdMove) << 0 << int(INT32_MIN)
                                         << "01 04 00 00 80 00 00 00 85";
    QTest::newRow("clock select 500 kHz") << 1 << int(cmdClockSelect) << 0 << 5
                                          << "01 41 00 00 00 00 00 05 47";
    // The checksum 04 is 01 + 03, so it too is made from the cut address byte and not from 0x0301.
    QTest::newRow("only the address's low byte is sent") << 0x0301 << int(cmdStop) << 0 << 0
                                                         << "01 03 00 00 00 00 00 00 04";
}

void TestExchange::commandBytes()
{
    QFETCH(int, address);
    QFETCH(int, command);
    QFETCH(int, type);
    QFETCH(int, value);
    QFETCH(QString, wire);

    // The cast to 16 bits keeps 0x0301 whole, so cutting the address to its low byte is left to
    // BuildCommandDatagram and is really tested here.
    const auto datagram = BuildCommandDatagram(static_cast<std::uint16_t>(address),
                                               static_cast<std::uint8_t>(command),
                                               static_cast<std::uint8_t>(type), 0, value);
    QCOMPARE(QString::fromStdString(FormatDatagram(datagram)), wire);
    QVERIFY(HasValidChecksum(datagram));
    // Reads the value back from the built bytes, which shows that encoder and decoder agree on
    // byte order and sign.
    QCOMPARE(DatagramLongValue(datagram), value);
}

// The byte value comes from index 7, the word from indexes 6 and 7, and the long from 4 to 7, high
// byte first. Byte and word are unsigned, the long is signed.
void TestExchange::replyDecodings_data()
{
    QTest::addColumn<Datagram>("reply");
    QTest::addColumn<int>("byteValue");
    QTest::addColumn<int>("wordValue");
    QTest::addColumn<int>("longValue");

    QTest::newRow("small value") << Bytes({2, 1, 100, 6, 0, 0, 0, 0x10, 0x7D}) << 0x10 << 0x10 << 0x10;
    QTest::newRow("word uses byte 6 high") << Bytes({2, 1, 100, 6, 0, 0, 0x03, 0x00, 0}) << 0 << 768 << 768;
    QTest::newRow("bytes 4 and 5 only reach the long") << Bytes({2, 1, 100, 6, 0x12, 0x34, 0x56, 0x78, 0})
                                                        << 0x78 << 0x5678 << 0x12345678;
    // The same four bytes give 192 as a byte, 65472 as a word and -64 as a long, so a caller
    // expecting a negative number has to use the long.
    QTest::newRow("LWT -64 reads back") << Bytes({2, 1, 100, 6, 0xFF, 0xFF, 0xFF, 0xC0, 0})
                                        << 0xC0 << 0xFFC0 << -64;
    QTest::newRow("most negative") << Bytes({2, 1, 100, 6, 0x80, 0, 0, 0, 0}) << 0 << 0 << int(INT32_MIN);
    // The decoders look at the value bytes alone: 01 02 gives 258 although the other bytes make no
    // sense as a header or checksum.
    QTest::newRow("wrong header and checksum still decode") << Bytes({0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 1, 2, 0xEE})
                                                             << 2 << 258 << 258;
}

void TestExchange::replyDecodings()
{
    QFETCH(Datagram, reply);
    QFETCH(int, byteValue);
    QFETCH(int, wordValue);
    QFETCH(int, longValue);
    // The casts to int make both sides of QCOMPARE the same type, and a failure prints a number
    // instead of a character.
    QCOMPARE(int(DatagramByteValue(reply)), byteValue);
    QCOMPARE(int(DatagramWordValue(reply)), wordValue);
    QCOMPARE(DatagramLongValue(reply), longValue);
}

void TestExchange::replyWaitBound_data()
{
    QTest::addColumn<std::uint32_t>("start");
    QTest::addColumn<std::uint32_t>("step");
    QTest::addColumn<bool>("raise");
    QTest::addColumn<std::uint32_t>("endsAt");

    // The wait ends at the first check at which more than 1200 ms have passed.
    QTest::newRow("1 ms pumps, raising") << 0u << 1u << true << 1201u;
    QTest::newRow("1 ms pumps, quiet") << 0u << 1u << false << 1201u;
    // 171 pumps reach 1197 ms, which is still within the bound. The 172nd reaches 1204, the first
    // check beyond 1200.
    QTest::newRow("7 ms pumps overshoot to the next check") << 0u << 7u << true << 1204u;
    // The start lies 512 ms before the 32-bit wrap, so the wait ends at tick 689. The unsigned
    // addition in the expected value wraps in the same way.
    QTest::newRow("tick wraps during the wait") << 0xFFFFFE00u << 1u << true << 0xFFFFFE00u + 1201u;
}

void TestExchange::replyWaitBound()
{
    QFETCH(std::uint32_t, start);
    QFETCH(std::uint32_t, step);
    QFETCH(bool, raise);
    QFETCH(std::uint32_t, endsAt);

    // No port is open: the command goes nowhere and the wait runs out.
    TComm32 closed;
    FakeTime t;
    t.now = start;
    t.step = step;
    auto link = FakeLink(closed, t);
    // Starting from a link marked free gives the ReplyReady check at the end its meaning: it is
    // the unanswered send that leaves the link busy.
    link->MarkFree();

    bool raised = false;
    // Starts as true so that the quiet rows pass only if the call really returned false.
    bool result = true;
    try {
        result = link->SendCommand(1, cmdReadParameter, 162, 0, 0, true, raise);
    } catch (const BoardError &e) {
        raised = true;
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The board does not respond!"));
    }
    QCOMPARE(raised, raise);
    if (!raise)
        QVERIFY(!result);
    // With the made-up clock the end is exact, so a wait that stops one check early or late fails
    // here.
    QCOMPARE(t.now, endsAt);
    QVERIFY(!link->ReplyReady());
    // Never asked to sleep past the first instant the bound is exceeded.
    for (const auto end : t.idleEnds)
        QVERIFY(ElapsedMs(start, end) <= 1201u);
}

void TestExchange::suspendBound_data()
{
    QTest::addColumn<bool>("readyBefore");
    QTest::addColumn<int>("replyAtPump");
    QTest::addColumn<std::uint32_t>("start");
    QTest::addColumn<int>("pumps");
    QTest::addColumn<bool>("asyncFlagAfter");

    // Also a poll the tick gave up no longer claims the operation's next reply.
    QTest::newRow("link free: two pumps, no wait") << true << 0 << 0u << 2 << false;
    // At 1 ms a pump, the 501st is the first to pass 500 ms, and one further pump makes 502. In
    // the same way, a link freed at the tenth pump gives 11.
    QTest::newRow("after start-up: gives up past 500 ms") << false << 0 << 0u << 502 << false;
    // The start is 256 ms before the wrap, so the clock passes zero about halfway through the
    // wait.
    QTest::newRow("give-up across a tick wrap") << false << 0 << 0xFFFFFF00u << 502 << false;
    QTest::newRow("link freed at the tenth pump") << false << 10 << 0u << 11 << false;
}

void TestExchange::suspendBound()
{
    QFETCH(bool, readyBefore);
    QFETCH(int, replyAtPump);
    QFETCH(std::uint32_t, start);
    QFETCH(int, pumps);
    QFETCH(bool, asyncFlagAfter);

    TComm32 closed;
    FakeTime t;
    t.now = start;
    auto link = FakeLink(closed, t);
    // Tracking is switched on first, so finding it off after the suspend shows that
    // SuspendTracking did it.
    link->ResumeTracking();
    // A poll request out, or one the tick gave up already.
    link->SendPollRequest();
    if (readyBefore)
        link->GiveUpReply();
    // Pumps are numbered from 1, so a row with replyAtPump 0 never frees the link from here.
    t.onPump = [&](int pump) {
        // The link freed as by the poll reply (whose taking the tests over a line show).
        if (pump == replyAtPump)
            link->GiveUpReply();
    };

    link->SuspendTracking();
    QVERIFY(!link->TrackingEnabled());
    // The link has to be free afterwards in every row, whether it was free before, was freed
    // during the wait or had its reply given up.
    QVERIFY(link->ReplyReady());
    QCOMPARE(t.pumps, pumps);
    QCOMPARE(link->WaitForAsyncReply(), asyncFlagAfter && readyBefore);
    for (const auto end : t.idleEnds)
        QVERIFY(ElapsedMs(start, end) <= 501u);

    // Giving up a reply must not prevent tracking from being switched on again.
    link->ResumeTracking();
    QVERIFY(link->TrackingEnabled());
    QCOMPARE(int(link->ActualParameterIndex()), 180);
}

void TestExchange::exchangeOverPty_data()
{
    QTest::addColumn<BoardFaults>("faults");

    QTest::newRow("whole reply") << BoardFaults{};
    BoardFaults split;
    // The one object is changed between rows. That is fine because newRow's << stores a copy, so
    // earlier rows keep their own setting.
    split.SplitAfterBytes = 5;
    QTest::newRow("5 + 4 bytes") << split;
    split.SplitAfterBytes = 1;
    QTest::newRow("1 + 8 bytes") << split;
    split.SplitAfterBytes = 8;
    QTest::newRow("8 + 1 bytes") << split;
    BoardFaults corrupt;
    corrupt.CorruptReplies = true;
    QTest::newRow("wrong address and checksum accepted") << corrupt;
    BoardFaults late;
    late.ReplyDelayMs = 300;
    QTest::newRow("300 ms late, within the wait") << late;
    BoardFaults paced;
    paced.PaceAtWireRate = true;
    QTest::newRow("paced at 115200 baud") << paced;
}

void TestExchange::exchangeOverPty()
{
    QFETCH(BoardFaults, faults);
    PtyBoard board(faults);
    Host host(board.SlavePath());
    // Stops here if the terminal did not open. Otherwise the failure would show up later as a
    // reply timeout.
    QVERIFY(host.comm.Enabled());

    board.SetParameter(162, 3);
    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 162, 0, 0, true, true));
    QVERIFY(host.link.ReplyReady());
    QCOMPARE(int(DatagramByteValue(host.link.RxData())), 3);
    // In the corrupt row the checksum must really be wrong. Without this check the row would also
    // pass with a board that sent sound replies.
    QCOMPARE(int(host.link.RxData()[8] == DatagramChecksum(host.link.RxData())), faults.CorruptReplies ? 0 : 1);

    // SendCommand returns after the board's reply to the write, so the board's own copy of the
    // parameter can be read straight away.
    QVERIFY(host.link.SendCommand(1, cmdWriteParameter, 174, 0, -64, true, true));
    QCOMPARE(board.Parameter(174), -64);
    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 174, 0, 0, true, true));
    QCOMPARE(DatagramLongValue(host.link.RxData()), -64);

    // The list is in the order the board received it. Three entries for three calls show that
    // nothing was sent twice.
    const auto received = board.ReceivedCommands();
    QCOMPARE(received.size(), std::size_t{3});
    QCOMPARE(received[0], BuildCommandDatagram(1, cmdReadParameter, 162, 0, 0));
    QCOMPARE(received[1], BuildCommandDatagram(1, cmdWriteParameter, 174, 0, -64));
}

void TestExchange::replyInTwoPieces()
{
    BoardFaults faults;
    faults.SplitAfterBytes = 5;
    faults.SplitGapMs = 200;
    PtyBoard board(faults);
    Host host(board.SlavePath());
    // Taken before any exchange, to have something to compare with while the reply is still
    // incomplete.
    const Datagram before = host.link.RxData();
    std::vector<Datagram> seen;
    // The hook runs after the link has handled the event, so each stored datagram is what the link
    // held at that moment.
    host.onRx = [&](std::int32_t) { seen.push_back(host.link.RxData()); };

    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 6, 0, 0, true, true));
    QCOMPARE(DatagramLongValue(host.link.RxData()), board.Parameter(6));

    // The first piece is seen, left queued and changes nothing; the second completes the reply.
    QVERIFY(host.counts.size() >= 2);
    // The count is the number of bytes waiting, not of those newly arrived. The first five stay
    // queued, so the four that follow raise it to 9.
    QCOMPARE(host.counts.front(), 5);
    QCOMPARE(host.counts.back(), 9);
    // Goes over all events but the last, which is the one that completes the reply. Writing i + 1
    // < size avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < host.counts.size(); ++i) {
        QVERIFY(!host.readyAfter[i]);
        QCOMPARE(seen[i], before);
    }
    QCOMPARE(DatagramLongValue(seen.back()), board.Parameter(6));
    QVERIFY(host.readyAfter.back());
}

void TestExchange::eighteenBytesWaiting()
{
    BoardFaults faults;
    faults.ExtraBytes = 9;
    PtyBoard board(faults);
    Host host(board.SlavePath());

    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 6, 0, 0, true, true));
    // The reply and the nine extra bytes have to arrive as a single event of 18, which is the case
    // this test is about.
    QCOMPARE(host.counts, std::vector<std::int32_t>{18});
    // Only the first nine bytes became the reply; the rest waits in the queue.
    QCOMPARE(int(host.link.RxData()[0]), int(BoardEngine::ReplyAddress));
    QVERIFY(HasValidChecksum(host.link.RxData()));
    QCOMPARE(host.comm.InQueCount(), 9);

    // The purge before the next send discards them: the next reply is the board's own again.
    board.SetParameter(162, 1);
    // If the nine old bytes were still at the front of the queue, they would be taken as the
    // answer to this read.
    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 162, 0, 0, true, true));
    QCOMPARE(int(host.link.RxData()[0]), int(BoardEngine::ReplyAddress));
    QCOMPARE(int(host.link.RxData()[3]), int(cmdReadParameter));
    QCOMPARE(int(DatagramByteValue(host.link.RxData())), 1);
}

void TestExchange::noReply_data()
{
    QTest::addColumn<bool>("raise");
    QTest::newRow("user operation raises") << true;
    QTest::newRow("quiet wait returns false") << false;
}

void TestExchange::noReply()
{
    QFETCH(bool, raise);
    BoardFaults faults;
    faults.NeverAnswer = true;
    PtyBoard board(faults);
    TickRecorder ticks;
    // The link reads its time through the recorder, so the span below is measured on the same
    // readings the wait itself was decided by.
    Host host(board.SlavePath(), ticks.Source());

    bool raised = false;
    bool result = true;
    try {
        result = host.link.SendCommand(1, cmdReadParameter, 162, 0, 0, true, raise);
    } catch (const BoardError &e) {
        raised = true;
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The board does not respond!"));
    }
    QCOMPARE(raised, raise);
    // A throw skips the assignment and leaves result true, while the quiet call must return false.
    // In both rows the expected result therefore equals raise.
    QCOMPARE(result, raise);
    QVERIFY(!host.link.ReplyReady());
    QVERIFY(ticks.Span() > BoardLink::ReplyTimeoutMs);
    // One command for the whole wait: an unanswered request is not repeated.
    QCOMPARE(board.ReceivedCount(), std::size_t{1});
    // The port stays open for the next operation.
    QVERIFY(host.comm.Enabled());
}

void TestExchange::lateReplyTakenWhenItComes()
{
    BoardFaults faults;
    // 100 ms longer than the link waits, so the reply comes after SendCommand has thrown.
    faults.ReplyDelayMs = 1300;
    PtyBoard board(faults);
    Host host(board.SlavePath());
    board.SetParameter(167, 9);

    QVERIFY_THROWS_EXCEPTION(BoardError, host.link.SendCommand(1, cmdReadParameter, 167, 0, 0, true, true));
    QVERIFY(!host.link.ReplyReady());
    // The reply still arrives and is read in when it comes, freeing the link.
    QTRY_VERIFY_WITH_TIMEOUT(host.link.ReplyReady(), 5000);
    // No command is sent between the timeout and this point. A new send purges the receive queue
    // and could throw the late reply away.
    QCOMPARE(int(DatagramByteValue(host.link.RxData())), 9);
    QCOMPARE(host.counts.back(), 9);
}

void TestExchange::boardFallsSilentAfterRequests()
{
    PtyBoard board;
    Host host(board.SlavePath());
    // Kept so that the third write can ask for the other value: 1 - rndtf turns 0 into 1 and 1
    // into 0. An unchanged parameter then proves that the write was not applied.
    const auto rndtf = board.Parameter(184);
    BoardFaults faults;
    faults.StopAfterRequests = 2;
    board.SetFaults(faults);

    // A CHOPCONF write that times out on its third field.
    QVERIFY(host.link.SendCommand(1, cmdWriteParameter, 162, 0, 3, true, true));
    QVERIFY(host.link.SendCommand(1, cmdWriteParameter, 167, 0, 7, true, true));
    QVERIFY_THROWS_EXCEPTION(BoardError, host.link.SendCommand(1, cmdWriteParameter, 184, 0, 1 - rndtf, true, true));
    QCOMPARE(board.Parameter(162), 3);
    QCOMPARE(board.Parameter(167), 7);
    QCOMPARE(board.Parameter(184), rndtf);
    // The third command reached the board but got no answer: three received, two replies sent. The
    // two earlier writes stay in force, as nothing is rolled back.
    QCOMPARE(board.ReceivedCount(), std::size_t{3});
    QCOMPARE(board.RepliesSent(), std::size_t{2});
}

void TestExchange::suspendWithPollOutstanding_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("pollReplies");
    QTest::newRow("poll reply arrives") << true << 1;
    QTest::newRow("board silent: given up") << false << 0;
}

void TestExchange::suspendWithPollOutstanding()
{
    QFETCH(bool, answers);
    QFETCH(int, pollReplies);
    BoardFaults faults;
    // Long enough for the poll to be still unanswered when SuspendTracking starts, and well within
    // its 500 ms limit.
    faults.ReplyDelayMs = 100;
    faults.NeverAnswer = !answers;
    PtyBoard board(faults);
    TickRecorder ticks;
    Host host(board.SlavePath(), ticks.Source());
    int polls = 0;
    QObject::connect(&host.link, &BoardLink::pollReplyTaken, &host.link, [&] { ++polls; });

    host.link.ResumeTracking();
    host.link.SendPollRequest();
    QVERIFY(!host.link.ReplyReady());
    QVERIFY(host.link.WaitForAsyncReply());

    // Drops the readings made so far, so the span covers only the suspend's own wait.
    ticks.first.reset();
    host.link.SuspendTracking();
    QVERIFY(!host.link.TrackingEnabled());
    QVERIFY(host.link.ReplyReady());
    QVERIFY(!host.link.WaitForAsyncReply());
    // A reply that comes during the suspend is still handed on as a poll reply. One that was given
    // up emits no signal.
    QCOMPARE(polls, pollReplies);
    if (!answers)
        QVERIFY(ticks.Span() > BoardLink::SuspendTimeoutMs);
}

void TestExchange::pollReplyGoesToPolling()
{
    PtyBoard board;
    Host host(board.SlavePath());
    std::vector<Datagram> polled;
    QObject::connect(&host.link, &BoardLink::pollReplyTaken, &host.link, [&] {
        // The flag has to be cleared before the signal goes out, so a slot that looks at the link
        // does not find the poll still pending. A failure here returns from the lambda early and
        // leaves polled empty.
        QVERIFY(!host.link.WaitForAsyncReply());
        polled.push_back(host.link.RxData());
    });

    host.link.MovePollTo(6);
    host.link.SendPollRequest();
    QTRY_VERIFY(host.link.ReplyReady());
    QCOMPARE(polled.size(), std::size_t{1});
    QCOMPARE(DatagramLongValue(polled[0]), board.Parameter(6));

    // A reply that no poll asked for frees the link and is not handed to the polling.
    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 6, 0, 0, true, true));
    QCOMPARE(polled.size(), std::size_t{1});
}

void TestExchange::closeWhileRepliesStream_data()
{
    QTest::addColumn<bool>("fromHandler");
    QTest::newRow("close between pumps") << false;
    QTest::newRow("close inside the received-bytes handler") << true;
}

void TestExchange::closeWhileRepliesStream()
{
    QFETCH(bool, fromHandler);
    PtyBoard board;
    Host host(board.SlavePath());
    QVERIFY(host.comm.Enabled());
    if (fromHandler) {
        host.onRx = [&](std::int32_t) {
            // The count was stored before this hook ran, so the port closes inside the fifth
            // event, while OnRxChar is still being emitted.
            if (host.counts.size() == 5)
                host.comm.Close();
        };
    }

    // Unsolicited replies keep streaming while polls go out without waiting.
    const auto reply = BuildReplyDatagram(2, 1, 100, 6, 42);
    // 2000 replies of nine bytes make 18000 bytes per burst, so there is plenty still to deliver
    // when the port closes.
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < 2000; ++i)
        burst.insert(burst.end(), reply.begin(), reply.end());
    board.Inject(burst);
    host.link.MovePollTo(206);
    // Stops early once the handler has closed the port. SendPollRequest does not wait, so the
    // requests go out while the replies stream in.
    for (int i = 0; i < 50 && host.comm.Enabled(); ++i) {
        host.link.SendPollRequest();
        board.Inject(burst);
        PumpPendingEvents();
    }
    if (!fromHandler) {
        // At least five events must have been handled before the close, so that it really
        // interrupts a running stream.
        QTRY_VERIFY(host.counts.size() >= 5);
        host.comm.Close();
    }
    QTRY_VERIFY(!host.comm.Enabled());

    // Nothing arrives after the close, and the link simply times out on a closed port.
    const auto seen = host.counts.size();
    // Keeps the event loop running for 50 ms, which gives an event already queued at the close the
    // chance to show up.
    QTest::qWait(50);
    QCOMPARE(host.counts.size(), seen);
    QVERIFY_THROWS_EXCEPTION(BoardError, host.link.SendCommand(1, cmdReadParameter, 6, 0, 0, true, true));
}

void TestExchange::boardUnpluggedDuringWait()
{
    BoardFaults faults;
    faults.ReplyDelayMs = 400;
    PtyBoard board(faults);
    Host host(board.SlavePath());
    // The timer can fire only because the link handles events while it waits. It stops the board
    // 300 ms before the reply would be due.
    QTimer::singleShot(100, [&] { board.Stop(); });

    QVERIFY_THROWS_EXCEPTION(BoardError, host.link.SendCommand(1, cmdReadParameter, 6, 0, 0, true, true));
    // Shows that the timer did fire during the wait and that the timeout was not caused by
    // something else.
    QVERIFY(!board.IsRunning());
    QVERIFY(!host.link.ReplyReady());
}

void TestExchange::countWithoutBytesTakesNothing_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("waiting");
    QTest::newRow("port closed") << false << 0;
    QTest::newRow("nothing waiting") << true << 0;
    QTest::newRow("a partial reply waiting") << true << 5;
}

void TestExchange::countWithoutBytesTakesNothing()
{
    QFETCH(bool, open);
    QFETCH(int, waiting);
    PtyBoard board;
    Host host(board.SlavePath());
    board.SetParameter(6, 77);
    // A completed exchange gives the link a known reply of 77, so any later change to RxData would
    // be noticed.
    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 6, 0, 0, true, true));
    const Datagram before = host.link.RxData();
    QCOMPARE(DatagramLongValue(before), 77);
    // A poll request the board leaves unanswered, its reply not held for a tick.
    BoardFaults silent;
    silent.NeverAnswer = true;
    board.SetFaults(silent);
    host.link.SendPollRequest();
    host.comm.HoldRxForTick(false);
    if (!open)
        host.comm.Close();
    if (waiting > 0) {
        board.Inject(std::vector<std::uint8_t>(static_cast<std::size_t>(waiting), 0x11));
        // Waits until the five bytes are in the queue, so the event emitted below meets a partial
        // reply and not an empty queue.
        QTRY_COMPARE(host.comm.InQueCount(), waiting);
    }
    int polls = 0;
    QObject::connect(&host.link, &BoardLink::pollReplyTaken, &host.link, [&] { ++polls; });

    // A count that no longer matches the queue (the port went away, or a stale event) is no reply.
    emit host.comm.OnRxChar(9);
    // The event claims nine bytes while the queue holds none or five. The link must go by what it
    // can actually read and keep waiting for the poll reply.
    QVERIFY(!host.link.ReplyReady());
    QCOMPARE(host.link.RxData(), before);
    QVERIFY(host.link.WaitForAsyncReply());
    QCOMPARE(polls, 0);
    // The partial bytes must stay queued, since the rest of the reply may still follow.
    QCOMPARE(host.comm.InQueCount(), waiting);
}

void TestExchange::exchangeInsideWaitRefused_data()
{
    // What waits: a user's read, or SuspendTracking for a poll reply; what an event handled in
    // that wait then tries to start.
    QTest::addColumn<bool>("outerSuspends");
    QTest::addColumn<QString>("inner");
    // Two outer waits with three inner attempts each give six rows.
    for (const bool suspends : {false, true}) {
        const char *outer = suspends ? "SuspendTracking" : "a read's wait";
        for (const char *inner : {"read", "poll", "suspend"})
            QTest::addRow("%s inside %s", inner, outer) << suspends << QString::fromLatin1(inner);
    }
}

void TestExchange::exchangeInsideWaitRefused()
{
    QFETCH(bool, outerSuspends);
    QFETCH(QString, inner);

    BoardFaults slow;
    // The reply takes 60 ms and the timer fires after 10, so the inner attempt falls inside the
    // outer wait.
    slow.ReplyDelayMs = 60;
    PtyBoard board(slow);
    Host host(board.SlavePath());
    board.SetParameter(162, 3);
    board.SetParameter(180, 5);

    bool waiting = false;
    bool refused = false;
    QTimer::singleShot(10, [&] {
        waiting = host.link.Waiting();
        // A suspend that went ahead would clear it.
        host.link.ResumeTracking();
        // The refusal is caught inside the handler because an exception must not travel through
        // Qt's event dispatch. The inner "poll" is a send that neither waits nor raises.
        try {
            if (inner == QLatin1String("suspend"))
                host.link.SuspendTracking();
            else
                host.link.SendCommand(1, cmdReadParameter, 161, 0, 0, inner == QLatin1String("read"), inner == QLatin1String("read"));
        } catch (const std::logic_error &) {
            refused = true;
        }
    });
    if (outerSuspends) {
        // Sent without waiting, so a reply is outstanding and SuspendTracking has something to
        // wait for.
        host.link.SendCommand(1, cmdReadParameter, 180, 0, 0, false, false);
        host.link.SuspendTracking();
    } else {
        QVERIFY(host.link.SendCommand(1, cmdReadParameter, 162, 0, 0, true, true));
    }

    QVERIFY(waiting);
    QVERIFY(refused);
    QVERIFY(!host.link.Waiting());
    // The refused one sent nothing and left the link alone: the wait ended on its own reply.
    QCOMPARE(board.ReceivedCount(), std::size_t{1});
    QVERIFY(host.link.ReplyReady());
    // The value tells whose reply ended the wait: 5 is parameter 180 for the suspend, 3 is
    // parameter 162 for the read.
    QCOMPARE(int(DatagramByteValue(host.link.RxData())), outerSuspends ? 5 : 3);
    // The outer suspend must clear tracking before its wait and not after it, or the
    // ResumeTracking made during the wait would be lost.
    QVERIFY(host.link.TrackingEnabled());
}

void TestExchange::trafficHeard_data()
{
    QTest::addColumn<BoardFaults>("faults");
    QTest::newRow("sound replies") << BoardFaults{};
    BoardFaults corrupt;
    corrupt.CorruptReplies = true;
    QTest::newRow("corrupt replies recorded as received") << corrupt;
    BoardFaults split;
    split.SplitAfterBytes = 4;
    QTest::newRow("split reply recorded once, whole") << split;
}

void TestExchange::trafficHeard()
{
    QFETCH(BoardFaults, faults);
    PtyBoard board(faults);
    Host host(board.SlavePath());
    const std::uint32_t start = TickCountMs();
    // Room for 64 entries is far more than the six expected, so none can be overwritten.
    TrafficRing ring(64);
    host.link.SetTrafficListener(&ring);
    board.SetParameter(162, 2);

    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 162, 0, 0, true, true));
    // Copied now because the next exchange replaces the datagram held by the link.
    const Datagram readReply = host.link.RxData();
    QVERIFY(host.link.SendCommand(1, cmdWriteParameter, 174, 0, -64, true, true));
    host.link.MovePollTo(206);
    host.link.SendPollRequest();
    QTRY_VERIFY(host.link.ReplyReady());
    const Datagram pollReply = host.link.RxData();

    const std::uint32_t end = TickCountMs();
    std::vector<TrafficEntry> heard;
    // The returned number is how many of the requested entries were already overwritten, here
    // none.
    QCOMPARE(ring.CopySince(0, heard), std::uint64_t{0});
    QCOMPARE(heard.size(), std::size_t{6});
    const auto received = board.ReceivedCommands();
    QCOMPARE(received.size(), std::size_t{3});
    const TrafficDirection expected[] = {TrafficDirection::Request, TrafficDirection::Reply, TrafficDirection::Request,
                                         TrafficDirection::Reply,   TrafficDirection::Request, TrafficDirection::Reply};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        QCOMPARE(heard[i].direction, expected[i]);
        // The first four entries belong to the two waited commands; the last two are the poll
        // request and its reply.
        QCOMPARE(heard[i].poll, i >= 4);
        // Stamped by the link's clock when written or taken, in order.
        QVERIFY(heard[i].tickMs - start <= end - start);
        if (i > 0)
            QVERIFY(heard[i].tickMs - start >= heard[i - 1].tickMs - start);
    }
    QCOMPARE(heard[0].bytes, received[0]);
    QCOMPARE(heard[1].bytes, readReply);
    QCOMPARE(heard[2].bytes, BuildCommandDatagram(1, cmdWriteParameter, 174, 0, -64));
    QCOMPARE(heard[4].bytes, received[2]);
    QCOMPARE(heard[5].bytes, pollReply);
    // A corrupted reply must appear in the record with its wrong checksum, not repaired or left
    // out.
    QCOMPARE(HasValidChecksum(heard[5].bytes), !faults.CorruptReplies);

    // Nobody listening: nothing more is recorded.
    host.link.SetTrafficListener(nullptr);
    // The exchange itself must work without a listener, while the ring's total stays at six.
    QVERIFY(host.link.SendCommand(1, cmdReadParameter, 162, 0, 0, true, true));
    QCOMPARE(ring.Recorded(), std::uint64_t{6});
}

void TestExchange::trafficRingKeepsTheLast()
{
    // Five records go into three places, and each carries its own number as its tick, so the ticks
    // read back show which ones survived.
    TrafficRing ring(3);
    for (std::uint32_t i = 0; i < 5; ++i)
        ring.Record({i, TrafficDirection::Request, false, BuildCommandDatagram(1, cmdReadParameter, 0, 0, std::int32_t(i))});
    std::vector<TrafficEntry> seen;
    // Positions 0 and 1 were overwritten; 2..4 are there, oldest first.
    QCOMPARE(ring.CopySince(0, seen), std::uint64_t{2});
    QCOMPARE(seen.size(), std::size_t{3});
    for (std::size_t i = 0; i < seen.size(); ++i)
        QCOMPARE(seen[i].tickMs, std::uint32_t(i + 2));
    seen.clear();
    // Position 4 is the newest record and still present, so one entry comes back and none is
    // reported lost.
    QCOMPARE(ring.CopySince(4, seen), std::uint64_t{0});
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].tickMs, 4u);
    seen.clear();
    // Asking from the total recorded so far is the normal state of a reader that is up to date: no
    // entries and no loss.
    QCOMPARE(ring.CopySince(ring.Recorded(), seen), std::uint64_t{0});
    QVERIFY(seen.empty());
}

// Provides a QCoreApplication, so timers and events work without a display. The moc file is
// included below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
