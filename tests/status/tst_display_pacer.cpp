// The display pacer and the status values it shows: what changed is shown once a frame.
#include "status/display_pacer.h"
#include "status/status_display.h"

#include <QElapsedTimer>
#include <QTest>

#include <limits>
#include <utility>
#include <vector>

using namespace evalq74::status;

class TestDisplayPacer : public QObject {
    Q_OBJECT

private slots:
    void frameInterval_data();
    void frameInterval();
    void marksWithinAFrameShowOnce();
    void showsNoFasterThanTheScreen();
    void statusValuesShowOnlyWhatChanged();
};

void TestDisplayPacer::frameInterval_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<qint64>("ns");

    QTest::newRow("60 Hz") << 60.0 << qint64{16'666'666};
    QTest::newRow("50 Hz") << 50.0 << qint64{20'000'000};
    QTest::newRow("144 Hz: no faster than 60") << 144.0 << qint64{16'666'666};
    QTest::newRow("unknown (0)") << 0.0 << qint64{16'666'666};
    QTest::newRow("negative") << -1.0 << qint64{16'666'666};
    QTest::newRow("implausibly fast") << 100000.0 << qint64{16'666'666};
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64{16'666'666};
}

void TestDisplayPacer::frameInterval()
{
    QFETCH(double, hz);
    QFETCH(qint64, ns);
    QCOMPARE(qint64(DisplayFrameInterval(hz).count()), ns);
}

void TestDisplayPacer::marksWithinAFrameShowOnce()
{
    int shows = 0;
    DisplayPacer pacer([&] { ++shows; }, [] { return 60.0; });
    QVERIFY(!pacer.Pending());
    for (int i = 0; i < 50; ++i)
        pacer.Mark();
    QVERIFY(pacer.Pending());
    QCOMPARE(shows, 0); // shown from the event loop, not inside Mark
    QTRY_COMPARE(shows, 1);
    QVERIFY(!pacer.Pending());
    // Nothing marked, nothing shown.
    QTest::qWait(60);
    QCOMPARE(shows, 1);
}

void TestDisplayPacer::showsNoFasterThanTheScreen()
{
    // A mark right after a show waits for the next frame; a mark that comes later shows at once.
    std::vector<qint64> at;
    QElapsedTimer clock;
    clock.start();
    DisplayPacer pacer([&] { at.push_back(clock.nsecsElapsed()); }, [] { return 50.0; }); // 20 ms frames
    pacer.Mark();
    QTRY_COMPARE(at.size(), std::size_t{1});
    // Marks every millisecond for 200 ms: about ten shows, never two within a frame.
    QElapsedTimer marking;
    marking.start();
    while (marking.elapsed() < 200) {
        pacer.Mark();
        QTest::qWait(1);
    }
    QTRY_VERIFY(!pacer.Pending());
    QVERIFY2(at.size() >= 3 && at.size() <= 12, qPrintable(QString::number(at.size())));
    for (std::size_t i = 1; i < at.size(); ++i)
        QVERIFY2(at[i] - at[i - 1] >= 19'000'000, qPrintable(QString::number(at[i] - at[i - 1])));
}

void TestDisplayPacer::statusValuesShowOnlyWhatChanged()
{
    std::array<int, StatusElementCount> initial{};
    initial[ShowPhaseU] = 7;
    StatusDisplayValues values(initial);
    QVERIFY(!values.Waiting());

    std::vector<std::pair<int, int>> shown;
    auto record = [&](StatusElement e, int v) { shown.emplace_back(int(e), v); };

    // The value already shown waits for nothing.
    QCOMPARE(values.Set(ShowPhaseU, 7), false);
    QCOMPARE(values.Set(ShowFluxTrim, 0), false);
    values.ShowWaiting(record);
    QVERIFY(shown.empty());

    // Several decodes between two frames: the newest value is shown once, in element order.
    QCOMPARE(values.Set(ShowLwTestPin, 3), true);
    values.Set(ShowLoadWatch, 100);
    values.Set(ShowLoadWatch, 512);
    values.ShowWaiting(record);
    QCOMPARE(shown, (std::vector<std::pair<int, int>>{{ShowLoadWatch, 512}, {ShowLwTestPin, 3}}));
    QVERIFY(!values.Waiting());

    // A change and its undoing within one frame leave the screen as it is.
    shown.clear();
    values.Set(ShowLoadWatch, 9);
    QVERIFY(values.Waiting());
    QCOMPARE(values.Set(ShowLoadWatch, 512), false);
    values.ShowWaiting(record);
    QVERIFY(shown.empty());
    QCOMPARE(values.Latest(ShowLoadWatch), 512);
}

QTEST_MAIN(TestDisplayPacer)
#include "tst_display_pacer.moc"
