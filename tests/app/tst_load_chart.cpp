// The load chart as a part of its own, on bare widgets with no window or board: the register
// bars it is handed, and a chart nobody sees.
#include "app/form_controls.h"
#include "app/load_chart.h"
#include "status/graph_painter.h"

#include <QImage>
#include <QTest>
#include <QWidget>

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
        QObject::connect(&graph, &TPaintBox::OnPaint, &graph, [this] { chart.PaintGraph(bars); });
        chart.CreateBitmap();
        for (quint16 i = 0; i < 60; ++i)
            chart.AddSample(1000u + i, quint16(300 + 7 * i), quint8(i % 32));
    }

    /// What a whole render of the chart's histories with bars gives.
    QImage Expected() const
    {
        QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
        RenderLoadGraph(image, {chart.LWLine(), chart.FTLine(), chart.TimeStep(), bars.CurrentScale,
                                bars.CurrentMinIndex, bars.FTMin, bars.FTMax});
        return image;
    }

    QWidget client;
    TPaintBox graph{&client};
    TPaintBox scale{&client};
    QWidget fluxTrimName{&client};
    QWidget loadWatchName{&client};
    /// The bars the next paint hands over.
    ChartBars bars{.CurrentScale = 20, .CurrentMinIndex = 0, .FTMin = 2, .FTMax = 1};
    LoadChart chart{graph, scale, fluxTrimName, loadWatchName};
};

} // namespace

class TstLoadChart : public QObject
{
    Q_OBJECT

private slots:
    void barsShowFromTheNextPaint_data();
    void barsShowFromTheNextPaint();
    void unseenChartRendersOnceShown();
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

QTEST_MAIN(TstLoadChart)
#include "tst_load_chart.moc"
