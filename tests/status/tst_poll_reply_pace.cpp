// How many tick periods a poll request lets pass before it looks for its reply: learnt from the
// requests that skip nothing and whose replies were seen coming in parts, the smallest of the
// last few, probed again every so often.
#include "status/poll_reply_pace.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using namespace evalq74::status;

namespace {

/// The reply to the last request, seen in parts by the ticks before, taken `periods` after it.
void TakeInParts(PollReplyPace &pace, unsigned periods)
{
    pace.PartOfReplySeen();
    pace.ReplyTaken(periods);
}

/// Sends count requests and takes each reply after `periods` periods; what the last send returned.
unsigned Requests(PollReplyPace &pace, int count, unsigned periods)
{
    unsigned looked = 0;
    for (int i = 0; i < count; ++i) {
        looked = pace.RequestSent();
        TakeInParts(pace, periods);
    }
    return looked;
}

/// A pace that has learnt that replies take two periods; the next request is the first to skip.
void LearnTwo(PollReplyPace &pace)
{
    for (std::size_t i = 0; i < PollReplyPace::CountsKept; ++i) {
        QCOMPARE(pace.RequestSent(), 1u);
        TakeInParts(pace, 2);
    }
}

} // namespace

class TestPollReplyPace : public QObject {
    Q_OBJECT

private slots:
    void startsSkippingNothing();
    void skipsOnceEveryKeptCountIsHigher();
    void everyProbeEveryThRequestSkipsNothing();
    void aQuickProbeEndsTheSkipAtOnce();
    void skippingRequestsTeachNothing_data();
    void skippingRequestsTeachNothing();
    void repliesWithoutTheirRequestTeachNothing();
    void aLateWholeReplyCountsAsQuick();
    void resetForgets();
    void countsAreClamped();
    void periodsBetween_data();
    void periodsBetween();
};

void TestPollReplyPace::startsSkippingNothing()
{
    PollReplyPace pace;
    for (int i = 0; i < 20; ++i)
        QCOMPARE(pace.RequestSent(), 1u);
}

void TestPollReplyPace::skipsOnceEveryKeptCountIsHigher()
{
    // The smallest of the last CountsKept counts: one quick reply among them keeps it at 1.
    PollReplyPace pace;
    for (std::size_t i = 0; i + 1 < PollReplyPace::CountsKept; ++i) {
        QCOMPARE(pace.RequestSent(), 1u);
        TakeInParts(pace, 2);
    }
    QCOMPARE(pace.RequestSent(), 1u);
    TakeInParts(pace, 1);
    for (std::size_t i = 0; i + 1 < PollReplyPace::CountsKept; ++i) {
        QCOMPARE(pace.RequestSent(), 1u);
        TakeInParts(pace, 2);
    }
    QCOMPARE(pace.RequestSent(), 1u);
    TakeInParts(pace, 2);
    QCOMPARE(pace.RequestSent(), 2u);
}

void TestPollReplyPace::everyProbeEveryThRequestSkipsNothing()
{
    PollReplyPace pace;
    LearnTwo(pace);
    // Replies still at two periods: the probes find nothing quicker and the skip goes on.
    for (int round = 0; round < 3; ++round) {
        for (unsigned i = 1; i < PollReplyPace::ProbeEvery; ++i) {
            QCOMPARE(pace.RequestSent(), 2u);
            TakeInParts(pace, 2);
        }
        QCOMPARE(pace.RequestSent(), 1u);
        TakeInParts(pace, 2);
    }
    QCOMPARE(pace.RequestSent(), 2u);
}

void TestPollReplyPace::aQuickProbeEndsTheSkipAtOnce()
{
    PollReplyPace pace;
    LearnTwo(pace);
    QCOMPARE(Requests(pace, PollReplyPace::ProbeEvery - 1, 2), 2u);
    QCOMPARE(pace.RequestSent(), 1u);
    TakeInParts(pace, 1);
    // The board got quicker: the very next request skips nothing, and neither do later ones.
    QCOMPARE(Requests(pace, 20, 1), 1u);
}

void TestPollReplyPace::skippingRequestsTeachNothing_data()
{
    QTest::addColumn<uint>("takenAt");
    // A request that skipped to its first look only says the reply came no later.
    QTest::newRow("reply at its first look") << 2u;
    QTest::newRow("reply later still") << 5u;
    QTest::newRow("count below its first look") << 1u;
}

void TestPollReplyPace::skippingRequestsTeachNothing()
{
    QFETCH(uint, takenAt);
    PollReplyPace pace;
    LearnTwo(pace);
    // Seven skipping requests a round; none of them moves the estimate either way.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(Requests(pace, PollReplyPace::ProbeEvery - 1, takenAt), 2u);
        QCOMPARE(pace.RequestSent(), 1u);
        TakeInParts(pace, 2);
    }
    QCOMPARE(pace.RequestSent(), 2u);
}

void TestPollReplyPace::repliesWithoutTheirRequestTeachNothing()
{
    // A reply taken twice, or with no request out, is not a count.
    PollReplyPace pace;
    for (int i = 0; i < 4; ++i)
        TakeInParts(pace, 3);
    QCOMPARE(pace.RequestSent(), 1u);
    TakeInParts(pace, 3);
    for (int i = 0; i < 5; ++i)
        TakeInParts(pace, 3);
    QCOMPARE(pace.RequestSent(), 1u);
}

void TestPollReplyPace::aLateWholeReplyCountsAsQuick()
{
    // A reply that came whole, however late, may have been a busy moment: no skip follows.
    PollReplyPace pace;
    for (std::size_t i = 0; i < PollReplyPace::CountsKept; ++i) {
        QCOMPARE(pace.RequestSent(), 1u);
        pace.ReplyTaken(3);
    }
    QCOMPARE(pace.RequestSent(), 1u);
    pace.ReplyTaken(3);
    // A part seen before a request belongs to the one before: the new one's reply came whole.
    for (std::size_t i = 0; i < PollReplyPace::CountsKept; ++i) {
        pace.PartOfReplySeen();
        QCOMPARE(pace.RequestSent(), 1u);
        pace.ReplyTaken(3);
    }
    QCOMPARE(pace.RequestSent(), 1u);
    pace.ReplyTaken(1);

    // Once skipping, a probe whose late reply came whole ends the skip.
    LearnTwo(pace);
    QCOMPARE(Requests(pace, PollReplyPace::ProbeEvery - 1, 2), 2u);
    QCOMPARE(pace.RequestSent(), 1u);
    pace.ReplyTaken(2);
    QCOMPARE(pace.RequestSent(), 1u);
}

void TestPollReplyPace::resetForgets()
{
    PollReplyPace pace;
    LearnTwo(pace);
    QCOMPARE(pace.RequestSent(), 2u);
    TakeInParts(pace, 2);
    pace.Reset();
    // Nothing learnt, and a fresh count of requests to the next probe.
    QCOMPARE(Requests(pace, int(PollReplyPace::CountsKept) - 1, 2), 1u);
    QCOMPARE(pace.RequestSent(), 1u);
    TakeInParts(pace, 2);
    QCOMPARE(Requests(pace, PollReplyPace::ProbeEvery - 1, 2), 2u);
    QCOMPARE(pace.RequestSent(), 1u);
}

void TestPollReplyPace::countsAreClamped()
{
    PollReplyPace pace;
    QCOMPARE(Requests(pace, int(PollReplyPace::CountsKept), 0), 1u);
    QCOMPARE(pace.RequestSent(), 1u);
    TakeInParts(pace, 0);
    QCOMPARE(Requests(pace, int(PollReplyPace::CountsKept), 100000), 1u);
    QCOMPARE(pace.RequestSent(), PollReplyPace::MostPeriods);
}

void TestPollReplyPace::periodsBetween_data()
{
    QTest::addColumn<qint64>("elapsedUs");
    QTest::addColumn<qint64>("periodUs");
    QTest::addColumn<uint>("periods");

    QTest::newRow("taken with the request") << qint64(0) << qint64(1000) << 1u;
    QTest::newRow("taken before it") << qint64(-3000) << qint64(1000) << 1u;
    QTest::newRow("a fraction of a period") << qint64(300) << qint64(1000) << 1u;
    QTest::newRow("one period") << qint64(1000) << qint64(1000) << 1u;
    QTest::newRow("1.49 periods") << qint64(1490) << qint64(1000) << 1u;
    QTest::newRow("1.5 periods round up") << qint64(1500) << qint64(1000) << 2u;
    QTest::newRow("two periods, taken late") << qint64(2080) << qint64(1000) << 2u;
    QTest::newRow("2.6 periods") << qint64(2600) << qint64(1000) << 3u;
    QTest::newRow("7 ms periods") << qint64(21000) << qint64(7000) << 3u;
    QTest::newRow("at the cap") << qint64(100000) << qint64(1000) << 100u;
    QTest::newRow("beyond the cap") << qint64(250000000) << qint64(1000) << 100u;
    QTest::newRow("zero period") << qint64(5000) << qint64(0) << 1u;
    QTest::newRow("negative period") << qint64(5000) << qint64(-1000) << 1u;
}

void TestPollReplyPace::periodsBetween()
{
    QFETCH(qint64, elapsedUs);
    QFETCH(qint64, periodUs);
    QFETCH(uint, periods);
    const auto sent = std::chrono::steady_clock::now();
    const auto taken = sent + std::chrono::microseconds(elapsedUs);
    QCOMPARE(PollReplyPace::PeriodsBetween(sent, taken, std::chrono::microseconds(periodUs)), periods);
}

QTEST_GUILESS_MAIN(TestPollReplyPace)
#include "tst_poll_reply_pace.moc"
