// The load chart as a part of its own, on bare widgets with no window or board: the register
// bars it is handed, a chart nobody sees, a span chart that moves on with the clock and the
// picture it gives. Time is the chart's own clock, set by the test.
#include "app/form_controls.h"
#include "app/load_chart.h"
#include "status/graph_painter.h"
#include "status/graph_span_painter.h"

#include <QAction>
#include <QDateTime>
#include <QImage>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace evalq74::status;
using namespace evalq74::app;

using evalq74::app::ChartBars;
using evalq74::app::LoadChart;

Q_DECLARE_METATYPE(ChartBars)

namespace {

/// The chart's widgets at their places in the window, and a chart on them with samples that
/// draw both lines.
struct ChartFixture {
    ChartFixture()
    {
        graph.setGeometry(8, 8, GraphWidth, GraphHeight);
        scale.setGeometry(447, 8, 54, GraphHeight);
        fluxTrimName.setGeometry(499, 165, 17, 73);
        loadWatchName.setGeometry(514, 176, 17, 64);
        QObject::connect(&graph, &PaintBox::paintRequested, &graph, [this] { chart.PaintGraph(bars); });
        chart.SetClock([this] { return now; });
        chart.AddViewMenu(menuBar, nullptr);
        chart.CreateBitmap();
        for (quint16 i = 0; i < 60; ++i)
            chart.AddSample(1000u + i, quint16(300 + 7 * i), quint8(i % 32));
    }

    /// Chooses span (an index into GraphSpanChoicesMs) as its menu item does.
    void ShowSpan(int span)
    {
        chart.SpanItems()[std::size_t(span)]->setChecked(true);
        chart.ChooseSpanItem(chart.SpanItems()[std::size_t(span)]);
    }

    /// Pauses as the menu item does.
    void Pause()
    {
        chart.PauseItem()->setChecked(true);
        chart.FollowPauseItem();
    }

    /// What a whole render of the chart's histories with bars gives.
    QImage Expected() const
    {
        QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
        RenderLoadGraph(image, {chart.LWLine(), chart.FTLine(), chart.TimeStep(), bars.CurrentScale,
                                bars.CurrentMinIndex, bars.FTMin, bars.FTMax});
        return image;
    }

    /// The chart's clock: the newest sample's tick at first.
    quint32 now = 1059;
    QWidget client;
    QMenuBar menuBar{&client};
    PaintBox graph{&client};
    PaintBox scale{&client};
    QWidget fluxTrimName{&client};
    QWidget loadWatchName{&client};
    /// The bars the next paint hands over.
    ChartBars bars{.CurrentScale = 20, .CurrentMinIndex = 0, .FTMin = 2, .FTMax = 1};
    LoadChart chart{graph, scale, fluxTrimName, loadWatchName};
};

/// Column x shows no line: a gap.
bool EmptyColumn(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == LoadWatchColor.rgb() || image.pixel(x, y) == FluxTrimColor.rgb())
            return false;
    return true;
}

} // namespace

class TstLoadChart : public QObject
{
    Q_OBJECT

private slots:
    void barsShowFromTheNextPaint_data();
    void barsShowFromTheNextPaint();
    void unseenChartRendersOnceShown();
    void spanChartFollowsTheClock_data();
    void spanChartFollowsTheClock();
    void columnClockRestsWhenNothingMoves_data();
    void columnClockRestsWhenNothingMoves();
    void toolTipSaysWhatIsUnderThePointer_data();
    void toolTipSaysWhatIsUnderThePointer();
    void pictureWithoutMarkNamesSpanAndTime_data();
    void pictureWithoutMarkNamesSpanAndTime();
};

void TstLoadChart::barsShowFromTheNextPaint_data()
{
    QTest::addColumn<ChartBars>("changed");
    QTest::newRow("CS") << ChartBars{31, 0, 2, 1};
    QTest::newRow("FTIMIN index") << ChartBars{20, 1, 2, 1};
    QTest::newRow("FTMIN") << ChartBars{20, 0, 9, 1};
    QTest::newRow("FTMAX") << ChartBars{20, 0, 2, 15};
}

void TstLoadChart::barsShowFromTheNextPaint()
{
    QFETCH(ChartBars, changed);
    ChartFixture f;
    f.graph.grab();
    QCOMPARE(*f.chart.Bitmap(), f.Expected());
    const QImage before = *f.chart.Bitmap();

    // A register read or written changes the bars and nothing else: no sample, no repaint
    // asked for; the next paint (an expose) shows them.
    f.bars = changed;
    const QImage painted = f.graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(*f.chart.Bitmap() != before);
    QCOMPARE(*f.chart.Bitmap(), f.Expected());
    QCOMPARE(painted, f.Expected());
}

void TstLoadChart::unseenChartRendersOnceShown()
{
    ChartFixture f;
    const QImage blank = *f.chart.Bitmap();
    // Nobody sees the chart: its samples are not rendered until it is painted.
    f.chart.ShowUnshownSamples(f.bars);
    QVERIFY(!f.chart.HasUnshownSamples());
    QVERIFY(!f.chart.Rendered());
    QCOMPARE(*f.chart.Bitmap(), blank);

    f.client.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.client));
    // On the screen a new sample is rendered at once, not at the paint that follows.
    QVERIFY(f.chart.AddSample(2000, 1000, 31));
    QVERIFY(!f.chart.Rendered());
    f.chart.ShowUnshownSamples(f.bars);
    QVERIFY(f.chart.Rendered());
    QCOMPARE(*f.chart.Bitmap(), f.Expected());
}

void TstLoadChart::spanChartFollowsTheClock_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("lastSampleX");
    QTest::addColumn<int>("readoutX");
    QTest::addColumn<QString>("readout");
    QTest::addColumn<int>("wakeInMs");

    // 60 samples from tick 1000 to 1059 (loadWatch 300 + 7 i, fluxTrim i % 32), then 10 s
    // without one. -1: no sample left on the chart, or no wake.
    // 5 s, 11.49 ms a column: the samples left the chart; the oldest column ended 4.97 s ago.
    QTest::newRow("5 s") << 1 << -1 << 0 << "4.97 s ago\nno samples" << -1;
    // 20 s, 45.98 ms a column: the samples' two columns moved 217 columns left, the second one
    // (samples 46 to 59) ended at 91 ms, 9.96 s ago; the next column opens at 10 069 ms.
    QTest::newRow("20 s") << 2 << 217 << 217 << "9.96 s ago, 14 samples\nloadWatch 622..713\nfluxTrim 14..27" << 10;
    // 5 min, 689.66 ms a column: all samples in one column, now 14 columns back; the next
    // opens at 10 345 ms.
    QTest::newRow("5 min") << 4 << 420 << 420 << "9.37 s ago, 60 samples\nloadWatch 300..713\nfluxTrim 0..31" << 286;
}

void TstLoadChart::spanChartFollowsTheClock()
{
    QFETCH(int, span);
    QFETCH(int, lastSampleX);
    QFETCH(int, readoutX);
    QFETCH(QString, readout);
    QFETCH(int, wakeInMs);

    ChartFixture f;
    f.ShowSpan(span);
    f.client.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.client));
    QTRY_VERIFY(f.chart.Rendered());
    QVERIFY(!EmptyColumn(*f.chart.Bitmap(), GraphWidth - 1));
    QVERIFY(f.chart.ColumnClock().isActive());

    // 10 s pass without a sample: the column clock wakes and the chart scrolls on to the present.
    f.now += 10'000;
    QTRY_VERIFY(EmptyColumn(*f.chart.Bitmap(), GraphWidth - 1));
    const QImage chart = *f.chart.Bitmap();
    for (int x = lastSampleX + 1; x < GraphWidth; ++x)
        QVERIFY2(EmptyColumn(chart, x), qPrintable(QStringLiteral("column %1").arg(x)));
    if (lastSampleX >= 0)
        QVERIFY(!EmptyColumn(chart, lastSampleX));
    // The readout names the column drawn there, and the newest is now.
    QCOMPARE(f.chart.Readout(readoutX, f.chart.Now()), readout);
    QCOMPARE(f.chart.Readout(GraphWidth - 1, f.chart.Now()), QStringLiteral("0 ms ago\nno samples"));
    // The screen shows what was rendered.
    QCOMPARE(f.graph.grab().toImage().convertToFormat(QImage::Format_RGB32), chart);
    QCOMPARE(f.chart.ColumnClock().isActive(), wakeInMs >= 0);
    if (wakeInMs >= 0)
        QCOMPARE(f.chart.ColumnClock().interval(), wakeInMs);
}

void TstLoadChart::columnClockRestsWhenNothingMoves_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("hiddenAgain");
    QTest::addColumn<bool>("running");

    QTest::newRow("a live span on the screen") << 2 << true << false << false << true;
    QTest::newRow("every sample moves per sample only") << 0 << true << false << false << false;
    QTest::newRow("paused") << 2 << true << true << false << false;
    QTest::newRow("never shown") << 2 << false << false << false << false;
    QTest::newRow("hidden after being shown") << 2 << true << false << true << false;
}

void TstLoadChart::columnClockRestsWhenNothingMoves()
{
    QFETCH(int, span);
    QFETCH(bool, shown);
    QFETCH(bool, paused);
    QFETCH(bool, hiddenAgain);
    QFETCH(bool, running);

    ChartFixture f;
    f.ShowSpan(span);
    if (shown) {
        f.client.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.client));
        QTRY_VERIFY(f.chart.Rendered());
    }
    if (paused) {
        f.Pause();
        QTRY_VERIFY(f.chart.Rendered());
    }
    if (hiddenAgain)
        f.client.hide();
    const QImage before = *f.chart.Bitmap();
    f.now += 10'000;
    // A clock set before the chart went out of sight wakes once and then rests.
    QTRY_COMPARE(f.chart.ColumnClock().isActive(), running);
    QTest::qWait(50);
    QCOMPARE(f.chart.ColumnClock().isActive(), running);
    // With no clock the chart stays as it was.
    if (!running)
        QCOMPARE(*f.chart.Bitmap(), before);
}

void TstLoadChart::toolTipSaysWhatIsUnderThePointer_data()
{
    // The fixture's bars: CS 20 with 1/2 CS (rows 77 to 147), FTMIN 2 and FTMAX 1 (rows 197 to
    // 211); column 10 holds loadWatch 363 (row 146) and fluxTrim 9 (row 154), its neighbours
    // 356 and 370 (rows 147, 144), 8 and 10 (rows 161, 147).
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QStringList>("lines");
    const QString readout10 = QStringLiteral("50 ms ago\nloadWatch 363\nfluxTrim 9");
    QTest::newRow("current bar") << QPoint(423, 100)
                                 << QStringList{"Orange bar: the current range, from the current scale CS 20",
                                                "down to the minimum current FTIMIN sets, 10 (1/2 CS); red scale"};
    QTest::newRow("loadWatch window bar") << QPoint(430, 205)
                                          << QStringList{"Light blue bar: the loadWatch window FTMIN and FTMAX set,",
                                                         "loadWatch 64 to 128 (32 x FTMIN to 32 x (FTMIN + FTMAX + 1)); blue scale"};
    QTest::newRow("both lines, then the readout") << QPoint(10, 147)
                                                  << QStringList{"Blue line: loadWatch, the chip's load value (0 to 1023, blue scale)",
                                                                 "Red line: fluxTrim, the chip's current value (0 to 31, red scale)", readout10};
    QTest::newRow("off the lines: the readout") << QPoint(10, 30) << QStringList{readout10};
    QTest::newRow("nothing drawn") << QPoint(300, 30) << QStringList{};
}

void TstLoadChart::toolTipSaysWhatIsUnderThePointer()
{
    QFETCH(QPoint, at);
    QFETCH(QStringList, lines);
    ChartFixture f;
    f.graph.grab();
    QCOMPARE(f.chart.ToolTip(at, f.now), lines.join(u'\n'));
    // The names of the lines say the same as the lines.
    QVERIFY(f.loadWatchName.toolTip().startsWith(QStringLiteral("Blue line: loadWatch")));
    QVERIFY(f.fluxTrimName.toolTip().startsWith(QStringLiteral("Red line: fluxTrim")));
}

void TstLoadChart::pictureWithoutMarkNamesSpanAndTime_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("newestAgeS");

    // Paused 3 s after the last sample (tick 1059), saved 10 s later. Every sample: the newest
    // column with a readout is sample 58's (tick 1058), 13 s before the picture; a span's newest
    // column is the pause's moment.
    QTest::newRow("every sample") << 0 << "Every sample" << 13;
    QTest::newRow("20 s") << 2 << "Span 20 s" << 10;
}

void TstLoadChart::pictureWithoutMarkNamesSpanAndTime()
{
    QFETCH(int, span);
    QFETCH(QString, name);
    QFETCH(int, newestAgeS);

    ChartFixture f;
    f.ShowSpan(span);
    f.client.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.client));
    f.now += 3'000;
    f.Pause();
    f.now += 10'000;
    f.graph.grab();
    const QImage marked = *f.chart.Bitmap();

    const QImage picture = f.chart.Picture().convertToFormat(QImage::Format_RGB32);
    // From the chart's corner to the names' far edges, and a strip below.
    const QRect area = f.graph.geometry() | f.scale.geometry() | f.fluxTrimName.geometry() | f.loadWatchName.geometry();
    QCOMPARE(picture.width(), area.width());
    QVERIFY(picture.height() > area.height() + 10);
    // The chart is the frozen one as it renders without the mark.
    QImage unmarked(GraphWidth, GraphHeight, QImage::Format_RGB32);
    const FrozenGraph& frozen = f.chart.Frozen();
    const LoadGraphView view{frozen.LoadWatchLine, frozen.FluxTrimLine, frozen.TimeStep, f.bars.CurrentScale,
                             f.bars.CurrentMinIndex, f.bars.FTMin, f.bars.FTMax};
    if (span == 0)
        RenderLoadGraph(unmarked, view);
    else
        RenderSpanGraph(unmarked, view, frozen.Spans.Span(std::size_t(span)));
    QCOMPARE(picture.copy(QRect(QPoint(0, 0), f.graph.size())), unmarked);
    QVERIFY(marked != unmarked);
    // A span froze with its gap: 3 s are the newest 65 columns.
    if (span != 0)
        QVERIFY(EmptyColumn(unmarked, GraphWidth - 1) && !EmptyColumn(unmarked, GraphWidth - 1 - 65));

    // The strip holds the caption's text: some of its rows differ from its background.
    const QRgb background = picture.pixel(0, picture.height() - 1);
    int textRows = 0;
    for (int y = area.height(); y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != background) {
                ++textRows;
                break;
            }
    QVERIFY(textRows >= 5);
    const QRegularExpressionMatch caption =
        QRegularExpression(QStringLiteral("^%1, newest (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)$").arg(name))
            .match(f.chart.PictureCaption());
    QVERIFY2(caption.hasMatch(), qPrintable(f.chart.PictureCaption()));
    const QDateTime newest = QDateTime::fromString(caption.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const qint64 age = newest.secsTo(QDateTime::currentDateTime());
    QVERIFY2(age >= newestAgeS - 1 && age <= newestAgeS + 2, qPrintable(caption.captured(1)));
}

QTEST_MAIN(TstLoadChart)
#include "tst_load_chart.moc"
