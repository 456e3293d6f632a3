// The polling cycle's 1 ms tick as the event loop delivers it: on the creating thread, in the pumps
// that the link's waits use, one tick for periods missed while busy, none after a stop; resting
// until resumed (from any thread, even after the timer is gone), waking once, skipping.
#include "status/tick_timer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <time.h>

#include <functional>
#include <memory>
#include <thread>

using namespace evalq74::status;

namespace {

/// Keeps the thread busy without handling events, as a long handler would.
void BlockMs(long ms)
{
    timespec span{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&span, &span) != 0) {
    }
}

// Generous: only a machine that stalls for seconds would miss it.
constexpr int kBoundMs = 10000;

} // namespace

class TestTickTimer : public QObject {
    Q_OBJECT
private slots:
    void startsStopped();
    void intervalIsAtLeastOne_data();
    void intervalIsAtLeastOne();
    void ticksOnTheCreatingThread();
    void ticksInsideTheLinkWaitsPump();
    void periodsMissedWhileBusyMakeOneTick();
    void noTickAfterStop();
    void restartsAfterStop();
    void resumerFromAnotherThreadWakesARestingTimer();
    void resumerIsSafeAfterTheTimerIsGone();
    void restRefused_data();
    void restRefused();
    void wakeInTicksOnceThenRests();
    void skipTicksAgainAfterTheSkippedPeriods();
    void stopWhileRestingStaysStopped();
};

void TestTickTimer::startsStopped()
{
    TickTimer timer;
    QCOMPARE(timer.interval(), 1);
    QVERIFY(!timer.isActive());
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    QTest::qWait(20);
    QCOMPARE(ticks.count(), 0);
}

void TestTickTimer::intervalIsAtLeastOne_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    QTest::newRow("1 ms") << 1 << 1;
    QTest::newRow("7 ms") << 7 << 7;
    QTest::newRow("0 ms") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
}

void TestTickTimer::intervalIsAtLeastOne()
{
    QFETCH(int, requested);
    QFETCH(int, expected);
    TickTimer timer;
    timer.setInterval(requested);
    QCOMPARE(timer.interval(), expected);
    QVERIFY(!timer.isActive());
}

void TestTickTimer::ticksOnTheCreatingThread()
{
    TickTimer timer;
    QThread* seen = nullptr;
    connect(&timer, &TickTimer::timeout, this, [&seen] { seen = QThread::currentThread(); });
    timer.start();
    QVERIFY(timer.isActive());
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    QVERIFY(ticks.wait(kBoundMs));
    QCOMPARE(seen, QThread::currentThread());
}

void TestTickTimer::ticksInsideTheLinkWaitsPump()
{
    // The reply waits pump with user input excluded; ticks must still come there.
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    const QDeadlineTimer bound(kBoundMs);
    while (ticks.count() < 3 && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    QVERIFY(ticks.count() >= 3);
}

void TestTickTimer::periodsMissedWhileBusyMakeOneTick()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    BlockMs(20);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCOMPARE(ticks.count(), 1);
}

void TestTickTimer::noTickAfterStop()
{
    // A period that ended while the thread was busy does not tick once the timer is stopped.
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    BlockMs(5);
    timer.stop();
    QVERIFY(!timer.isActive());
    QTest::qWait(20);
    QCOMPARE(ticks.count(), 0);
}

void TestTickTimer::restartsAfterStop()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    QVERIFY(ticks.wait(kBoundMs));
    timer.stop();
    ticks.clear();
    timer.start();
    QVERIFY(timer.isActive());
    QVERIFY(ticks.wait(kBoundMs));
}

void TestTickTimer::resumerFromAnotherThreadWakesARestingTimer()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    QVERIFY(ticks.wait(kBoundMs));
    const std::uint64_t seen = timer.resumes();
    QVERIFY(timer.restUnlessResumedSince(seen, std::nullopt));
    QVERIFY(timer.resting());
    QVERIFY(timer.isActive());
    ticks.clear();
    QTest::qWait(30);
    QCOMPARE(ticks.count(), 0);

    const std::function<void()> resume = timer.resumer();
    QVERIFY(resume);
    std::thread other(resume);
    other.join();
    QCOMPARE(timer.resumes(), seen + 1);
    QVERIFY(!timer.resting());
    QVERIFY(ticks.wait(kBoundMs));
    // Every period again, not one tick.
    QVERIFY(ticks.wait(kBoundMs));
}

void TestTickTimer::resumerIsSafeAfterTheTimerIsGone()
{
    // The serial monitor may wake the tick while the window that owns it goes away.
    std::function<void()> resume;
    {
        auto timer = std::make_unique<TickTimer>();
        timer->start();
        QVERIFY(timer->restUnlessResumedSince(timer->resumes(), std::nullopt));
        resume = timer->resumer();
        QVERIFY(resume);
    }
    // A resumer that reached into the gone timer is a use after free (the sanitizer build
    // stops there).
    resume();
    std::thread other(resume);
    other.join();
}

void TestTickTimer::restRefused_data()
{
    QTest::addColumn<bool>("skip");
    QTest::newRow("rest") << false;
    QTest::newRow("skip") << true;
}

void TestTickTimer::restRefused()
{
    QFETCH(bool, skip);
    TickTimer timer;
    auto rest = [&](std::uint64_t seen) {
        return skip ? timer.skipUnlessResumedSince(seen, 1000) : timer.restUnlessResumedSince(seen, std::nullopt);
    };
    // A stopped timer does not rest.
    QVERIFY(!rest(timer.resumes()));
    QVERIFY(!timer.resting());
    QVERIFY(!timer.isActive());

    // Nor one resumed after the count was read: that resume would otherwise be lost.
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    const std::uint64_t seen = timer.resumes();
    timer.resume();
    QCOMPARE(timer.resumes(), seen + 1);
    QVERIFY(!rest(seen));
    QVERIFY(!timer.resting());
    QVERIFY(ticks.wait(kBoundMs));
    QVERIFY(ticks.wait(kBoundMs));
}

void TestTickTimer::wakeInTicksOnceThenRests()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    QVERIFY(ticks.wait(kBoundMs));
    QVERIFY(timer.restUnlessResumedSince(timer.resumes(), std::chrono::milliseconds(20)));
    ticks.clear();
    QVERIFY(ticks.wait(kBoundMs));
    QTest::qWait(50);
    QCOMPARE(ticks.count(), 1);
    QVERIFY(timer.resting());
    timer.resume();
    QVERIFY(ticks.wait(kBoundMs));
    QVERIFY(!timer.resting());
}

void TestTickTimer::skipTicksAgainAfterTheSkippedPeriods()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    QVERIFY(ticks.wait(kBoundMs));
    // One period skips nothing.
    QVERIFY(!timer.skipUnlessResumedSince(timer.resumes(), 1));
    QVERIFY(!timer.resting());
    QVERIFY(timer.skipUnlessResumedSince(timer.resumes(), 3));
    QVERIFY(timer.resting());
    ticks.clear();
    QVERIFY(ticks.wait(kBoundMs));
    QVERIFY(!timer.resting());
    QVERIFY(ticks.wait(kBoundMs));
}

void TestTickTimer::stopWhileRestingStaysStopped()
{
    TickTimer timer;
    QSignalSpy ticks(&timer, &TickTimer::timeout);
    timer.start();
    QVERIFY(timer.restUnlessResumedSince(timer.resumes(), std::chrono::milliseconds(5)));
    timer.stop();
    QVERIFY(!timer.resting());
    QVERIFY(!timer.isActive());
    timer.resumer()();
    QTest::qWait(30);
    QCOMPARE(ticks.count(), 0);
    QVERIFY(!timer.isActive());
}

QTEST_GUILESS_MAIN(TestTickTimer)
#include "tst_tick_timer.moc"
