// The polling cycle's 1 ms tick as the event loop delivers it: on the creating thread, in the pumps
// that the link's waits use, one tick for periods missed while busy, none after a stop.
#include "status/tick_timer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <time.h>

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
};

void TestTickTimer::startsStopped()
{
    TTickTimer timer;
    QCOMPARE(timer.interval(), 1);
    QVERIFY(!timer.isActive());
    QSignalSpy ticks(&timer, &TTickTimer::timeout);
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
    TTickTimer timer;
    timer.setInterval(requested);
    QCOMPARE(timer.interval(), expected);
    QVERIFY(!timer.isActive());
}

void TestTickTimer::ticksOnTheCreatingThread()
{
    TTickTimer timer;
    QThread* seen = nullptr;
    connect(&timer, &TTickTimer::timeout, this, [&seen] { seen = QThread::currentThread(); });
    timer.start();
    QVERIFY(timer.isActive());
    QSignalSpy ticks(&timer, &TTickTimer::timeout);
    QVERIFY(ticks.wait(kBoundMs));
    QCOMPARE(seen, QThread::currentThread());
}

void TestTickTimer::ticksInsideTheLinkWaitsPump()
{
    // The reply waits pump with user input excluded; ticks must still come there.
    TTickTimer timer;
    QSignalSpy ticks(&timer, &TTickTimer::timeout);
    timer.start();
    const QDeadlineTimer bound(kBoundMs);
    while (ticks.count() < 3 && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    QVERIFY(ticks.count() >= 3);
}

void TestTickTimer::periodsMissedWhileBusyMakeOneTick()
{
    TTickTimer timer;
    QSignalSpy ticks(&timer, &TTickTimer::timeout);
    timer.start();
    BlockMs(20);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCOMPARE(ticks.count(), 1);
}

void TestTickTimer::noTickAfterStop()
{
    // A period that ended while the thread was busy does not tick once the timer is stopped.
    TTickTimer timer;
    QSignalSpy ticks(&timer, &TTickTimer::timeout);
    timer.start();
    BlockMs(5);
    timer.stop();
    QVERIFY(!timer.isActive());
    QTest::qWait(20);
    QCOMPARE(ticks.count(), 0);
}

void TestTickTimer::restartsAfterStop()
{
    TTickTimer timer;
    QSignalSpy ticks(&timer, &TTickTimer::timeout);
    timer.start();
    QVERIFY(ticks.wait(kBoundMs));
    timer.stop();
    ticks.clear();
    timer.start();
    QVERIFY(timer.isActive());
    QVERIFY(ticks.wait(kBoundMs));
}

QTEST_GUILESS_MAIN(TestTickTimer)
#include "tst_tick_timer.moc"
