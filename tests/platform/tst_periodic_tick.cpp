// The periodic tick: what its descriptor shows and what Take returns across start, stop and
// periods left untaken, and where resting, waking and skipping put the next expiry.
#include "platform/periodic_tick.h"

#include <QTest>

#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>

using evalq74::platform::PeriodicTick;
using namespace std::chrono_literals;

namespace {

/// True when the descriptor is readable within boundMs (0: right now).
bool Readable(const PeriodicTick& tick, int boundMs)
{
    pollfd fd{tick.Handle(), POLLIN, 0};
    return ::poll(&fd, 1, boundMs) == 1 && (fd.revents & POLLIN);
}

void SleepMs(long ms)
{
    timespec span{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&span, &span) != 0) {
    }
}

// Generous: only a machine that stalls for seconds would miss it.
constexpr int kBoundMs = 10000;

std::int64_t NowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// When the descriptor is armed to expire next, on the monotonic clock (ns), and its interval.
/// The kernel tells the time left; the clock is read on both sides of that, so the expiry is
/// known to within `slack` whatever the machine's load.
struct Armed {
    std::int64_t at = 0;
    std::int64_t slack = 0;
    std::int64_t interval = 0;
};

std::optional<Armed> ArmedAt(const PeriodicTick& tick)
{
    for (int attempt = 0;; ++attempt) {
        itimerspec left{};
        const std::int64_t before = NowNs();
        if (::timerfd_gettime(tick.Handle(), &left) != 0)
            return std::nullopt;
        const std::int64_t after = NowNs();
        const std::int64_t remaining = std::int64_t(left.it_value.tv_sec) * 1000000000 + left.it_value.tv_nsec;
        if (remaining == 0)
            return std::nullopt;
        // A read interrupted by the scheduler is taken again; a narrow one gives the phase.
        if (after - before > 200000 && attempt < 100)
            continue;
        return Armed{before + remaining, after - before,
                     std::int64_t(left.it_interval.tv_sec) * 1000000000 + left.it_interval.tv_nsec};
    }
}

/// How far t lies from the nearest point of the grid through origin with the given period.
std::int64_t OffGrid(std::int64_t t, std::int64_t origin, std::int64_t period)
{
    const std::int64_t phase = ((t - origin) % period + period) % period;
    return std::min(phase, period - phase);
}

} // namespace

class TestPeriodicTick : public QObject {
    Q_OBJECT
private slots:
    void createdStopped();
    void startRejectsPeriod_data();
    void startRejectsPeriod();
    void expiryMakesDescriptorReadable();
    void nothingToTakeBeforeThePeriodEnds();
    void untakenPeriodsAreCounted();
    void stopDiscardsAnUntakenExpiry();
    void restartsAfterStop();
    void restingGivesNoExpiry();
    void resumeTicksOnTheGridOfStart();
    void resumeCountsEvenWhenNotResting();
    void refusedAfterAResumeSinceSeen_data();
    void refusedAfterAResumeSinceSeen();
    void wakeComesOnceAtTheFirstGridPointAfterWakeIn();
    void skipLeavesOutThePeriodsThenTicksEveryPeriod();
    void resumeEndsASkipAtTheNextGridPoint();
    void stopWhileRestingStaysStopped();
};

void TestPeriodicTick::createdStopped()
{
    PeriodicTick tick;
    QVERIFY(tick.Handle() >= 0);
    QVERIFY(!tick.Running());
    QCOMPARE(tick.Take(), std::uint64_t{0});
    QVERIFY(!Readable(tick, 0));
}

void TestPeriodicTick::startRejectsPeriod_data()
{
    QTest::addColumn<qint64>("periodUs");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("negative") << qint64(-1000);
}

void TestPeriodicTick::startRejectsPeriod()
{
    QFETCH(qint64, periodUs);
    PeriodicTick tick;
    QCOMPARE(tick.Start(std::chrono::microseconds(periodUs)), std::make_error_code(std::errc::invalid_argument));
    QVERIFY(!tick.Running());
    QVERIFY(!Readable(tick, 0));
}

void TestPeriodicTick::expiryMakesDescriptorReadable()
{
    PeriodicTick tick;
    QVERIFY(!tick.Start(1ms));
    QVERIFY(tick.Running());
    QVERIFY(Readable(tick, kBoundMs));
    QVERIFY(tick.Take() >= 1);
}

void TestPeriodicTick::nothingToTakeBeforeThePeriodEnds()
{
    PeriodicTick tick;
    QVERIFY(!tick.Start(1h));
    QVERIFY(tick.Running());
    QCOMPARE(tick.Take(), std::uint64_t{0});
    QVERIFY(!Readable(tick, 0));
}

void TestPeriodicTick::untakenPeriodsAreCounted()
{
    // Periods that pass untaken add up in one Take; the caller decides what one tick means.
    PeriodicTick tick;
    QVERIFY(!tick.Start(1ms));
    SleepMs(20);
    QVERIFY(tick.Take() >= 10);
}

void TestPeriodicTick::stopDiscardsAnUntakenExpiry()
{
    PeriodicTick tick;
    QVERIFY(!tick.Start(1ms));
    SleepMs(5);
    QVERIFY(Readable(tick, 0));
    tick.Stop();
    QVERIFY(!tick.Running());
    QVERIFY(!Readable(tick, 0));
    QCOMPARE(tick.Take(), std::uint64_t{0});
    // Stopped means stopped: no period ends any more.
    SleepMs(5);
    QVERIFY(!Readable(tick, 0));
}

void TestPeriodicTick::restartsAfterStop()
{
    PeriodicTick tick;
    QVERIFY(!tick.Start(1h));
    tick.Stop();
    QVERIFY(!tick.Start(1ms));
    QVERIFY(tick.Running());
    QVERIFY(Readable(tick, kBoundMs));
    QVERIFY(tick.Take() >= 1);
}

void TestPeriodicTick::restingGivesNoExpiry()
{
    PeriodicTick tick;
    QVERIFY(!tick.Start(1ms));
    // An expiry that came before the rest is discarded with it.
    SleepMs(5);
    QVERIFY(Readable(tick, 0));
    QVERIFY(tick.RestUnlessResumedSince(tick.Resumes(), std::nullopt));
    QVERIFY(tick.Running());
    QVERIFY(tick.Resting());
    QVERIFY(!ArmedAt(tick));
    QVERIFY(!Readable(tick, 0));
    QCOMPARE(tick.Take(), std::uint64_t{0});
    // Twenty periods pass without one.
    QVERIFY(!Readable(tick, 20));
    QCOMPARE(tick.Take(), std::uint64_t{0});
    QVERIFY(tick.Resting());
}

void TestPeriodicTick::resumeTicksOnTheGridOfStart()
{
    // A rest of 3.5 periods: a resume that counted from its own moment, or ticked at once,
    // would be about half a period off the grid.
    constexpr std::int64_t period = 40'000'000;
    PeriodicTick tick;
    QVERIFY(!tick.Start(40ms));
    const std::optional<Armed> first = ArmedAt(tick);
    QVERIFY(first);
    QCOMPARE(first->interval, period);
    QVERIFY(tick.RestUnlessResumedSince(tick.Resumes(), std::nullopt));
    SleepMs(140);
    const std::int64_t resumedAfter = NowNs();
    tick.Resume();
    const std::int64_t resumedBefore = NowNs();
    QVERIFY(!tick.Resting());

    const std::optional<Armed> next = ArmedAt(tick);
    QVERIFY(next);
    QCOMPARE(next->interval, period);
    const std::int64_t slack = first->slack + next->slack;
    QVERIFY2(OffGrid(next->at, first->at, period) <= slack,
             qPrintable(QString("%1 ns off the grid").arg(OffGrid(next->at, first->at, period))));
    // The next point of the grid, not a later one.
    QVERIFY(next->at + slack > resumedAfter);
    QVERIFY(next->at - slack <= resumedBefore + period);

    QVERIFY(Readable(tick, kBoundMs));
    QVERIFY(tick.Take() >= 1);
    // And every period from there on.
    QVERIFY(Readable(tick, kBoundMs));
    QVERIFY(tick.Take() >= 1);
}

void TestPeriodicTick::resumeCountsEvenWhenNotResting()
{
    PeriodicTick tick;
    QCOMPARE(tick.Resumes(), std::uint64_t{0});
    tick.Resume();
    QCOMPARE(tick.Resumes(), std::uint64_t{1});
    // A stopped tick is not started by it.
    QVERIFY(!tick.Running());
    QVERIFY(!ArmedAt(tick));

    QVERIFY(!tick.Start(1h));
    const std::optional<Armed> before = ArmedAt(tick);
    QVERIFY(before);
    tick.Resume();
    QCOMPARE(tick.Resumes(), std::uint64_t{2});
    // A running tick keeps its next expiry.
    const std::optional<Armed> after = ArmedAt(tick);
    QVERIFY(after);
    QVERIFY(std::llabs(after->at - before->at) <= before->slack + after->slack);
}

void TestPeriodicTick::refusedAfterAResumeSinceSeen_data()
{
    QTest::addColumn<bool>("skip");
    QTest::newRow("rest") << false;
    QTest::newRow("skip") << true;
}

void TestPeriodicTick::refusedAfterAResumeSinceSeen()
{
    // A wake-up that came between reading Resumes and deciding to rest must not be lost.
    QFETCH(bool, skip);
    PeriodicTick tick;
    auto rest = [&](std::uint64_t seen) {
        return skip ? tick.SkipUnlessResumedSince(seen, 5) : tick.RestUnlessResumedSince(seen, std::nullopt);
    };
    // Not while stopped.
    QVERIFY(!rest(tick.Resumes()));
    QVERIFY(!tick.Resting());

    QVERIFY(!tick.Start(1ms));
    const std::uint64_t seen = tick.Resumes();
    tick.Resume();
    QVERIFY(!rest(seen));
    QVERIFY(!tick.Resting());
    const std::optional<Armed> armed = ArmedAt(tick);
    QVERIFY(armed);
    QCOMPARE(armed->interval, std::int64_t{1'000'000});
    QVERIFY(armed->at - armed->slack <= NowNs() + 1'000'000);
    QVERIFY(Readable(tick, kBoundMs));
    // With the count seen now it is taken.
    QVERIFY(rest(tick.Resumes()));
    QVERIFY(tick.Resting());
}

void TestPeriodicTick::wakeComesOnceAtTheFirstGridPointAfterWakeIn()
{
    constexpr std::int64_t period = 10'000'000;
    PeriodicTick tick;
    QVERIFY(!tick.Start(10ms));
    const std::optional<Armed> first = ArmedAt(tick);
    QVERIFY(first);
    // 25 ms: between the second and the third point of the grid from now.
    const std::int64_t askedAfter = NowNs();
    QVERIFY(tick.RestUnlessResumedSince(tick.Resumes(), 25ms));
    const std::int64_t askedBefore = NowNs();
    QVERIFY(tick.Resting());
    const std::optional<Armed> wake = ArmedAt(tick);
    QVERIFY(wake);
    QCOMPARE(wake->interval, std::int64_t{0});
    const std::int64_t slack = first->slack + wake->slack;
    QVERIFY(OffGrid(wake->at, first->at, period) <= slack);
    QVERIFY2(wake->at + slack >= askedAfter + 25'000'000, "the wake came before wakeIn");
    QVERIFY2(wake->at - slack < askedBefore + 25'000'000 + period, "the wake skipped a point of the grid");
    QVERIFY(!Readable(tick, 0));

    QVERIFY(Readable(tick, kBoundMs));
    QCOMPARE(tick.Take(), std::uint64_t{1});
    // One tick, then rest again: nothing is armed and nothing comes.
    QVERIFY(tick.Resting());
    QVERIFY(!ArmedAt(tick));
    QVERIFY(!Readable(tick, 40));
    // A resume from there ticks every period again.
    tick.Resume();
    QVERIFY(!tick.Resting());
    QVERIFY(Readable(tick, kBoundMs));
    QVERIFY(tick.Take() >= 1);
    QVERIFY(Readable(tick, kBoundMs));
}

void TestPeriodicTick::skipLeavesOutThePeriodsThenTicksEveryPeriod()
{
    constexpr std::int64_t period = 20'000'000;
    PeriodicTick tick;
    QVERIFY(!tick.Start(20ms));
    const std::optional<Armed> first = ArmedAt(tick);
    QVERIFY(first);
    // Fewer than two periods skip nothing.
    QVERIFY(!tick.SkipUnlessResumedSince(tick.Resumes(), 1));
    QVERIFY(!tick.SkipUnlessResumedSince(tick.Resumes(), 0));
    QVERIFY(!tick.Resting());

    const std::int64_t askedAfter = NowNs();
    QVERIFY(tick.SkipUnlessResumedSince(tick.Resumes(), 3));
    const std::int64_t askedBefore = NowNs();
    QVERIFY(tick.Resting());
    QVERIFY(!Readable(tick, 0));
    const std::optional<Armed> next = ArmedAt(tick);
    QVERIFY(next);
    QCOMPARE(next->interval, period);
    const std::int64_t slack = first->slack + next->slack;
    QVERIFY(OffGrid(next->at, first->at, period) <= slack);
    // The third point of the grid from the period now running: two are left out.
    QVERIFY2(next->at + slack > askedAfter + 2 * period, "fewer than two ticks were skipped");
    QVERIFY2(next->at - slack <= askedBefore + 3 * period, "more than two ticks were skipped");

    QVERIFY(Readable(tick, kBoundMs));
    QCOMPARE(tick.Take(), std::uint64_t{1});
    // The tick that ends the skip ends the rest: every period again, on the same grid.
    QVERIFY(!tick.Resting());
    const std::optional<Armed> after = ArmedAt(tick);
    QVERIFY(after);
    QCOMPARE(after->interval, period);
    QVERIFY(OffGrid(after->at, first->at, period) <= first->slack + after->slack);
    QVERIFY(Readable(tick, kBoundMs));
    QVERIFY(tick.Take() >= 1);
    QVERIFY(!tick.Resting());
}

void TestPeriodicTick::resumeEndsASkipAtTheNextGridPoint()
{
    // A reply that comes early wakes the tick that skipped ahead of it.
    constexpr std::int64_t period = 10'000'000;
    PeriodicTick tick;
    QVERIFY(!tick.Start(10ms));
    const std::optional<Armed> first = ArmedAt(tick);
    QVERIFY(first);
    QVERIFY(tick.SkipUnlessResumedSince(tick.Resumes(), 1000));
    const std::int64_t resumedAfter = NowNs();
    tick.Resume();
    const std::int64_t resumedBefore = NowNs();
    QVERIFY(!tick.Resting());
    const std::optional<Armed> next = ArmedAt(tick);
    QVERIFY(next);
    QCOMPARE(next->interval, period);
    const std::int64_t slack = first->slack + next->slack;
    QVERIFY(OffGrid(next->at, first->at, period) <= slack);
    QVERIFY(next->at + slack > resumedAfter);
    QVERIFY(next->at - slack <= resumedBefore + period);
    QVERIFY(Readable(tick, kBoundMs));
    QVERIFY(tick.Take() >= 1);
    QVERIFY(Readable(tick, kBoundMs));
}

void TestPeriodicTick::stopWhileRestingStaysStopped()
{
    PeriodicTick tick;
    QVERIFY(!tick.Start(1ms));
    QVERIFY(tick.RestUnlessResumedSince(tick.Resumes(), 5ms));
    tick.Stop();
    QVERIFY(!tick.Running());
    QVERIFY(!tick.Resting());
    // Neither the wake it had nor a resume brings it back.
    tick.Resume();
    QVERIFY(!tick.Running());
    QVERIFY(!ArmedAt(tick));
    QVERIFY(!Readable(tick, 20));
    QCOMPARE(tick.Take(), std::uint64_t{0});
    // Start does, with no rest left over.
    QVERIFY(!tick.Start(1ms));
    QVERIFY(!tick.Resting());
    QVERIFY(Readable(tick, kBoundMs));
}

QTEST_GUILESS_MAIN(TestPeriodicTick)
#include "tst_periodic_tick.moc"
