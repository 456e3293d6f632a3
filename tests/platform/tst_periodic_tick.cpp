// The periodic tick: what its descriptor shows and what Take returns across start, stop and
// periods left untaken.
#include "platform/periodic_tick.h"

#include <QTest>

#include <poll.h>
#include <time.h>

#include <chrono>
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

QTEST_GUILESS_MAIN(TestPeriodicTick)
#include "tst_periodic_tick.moc"
