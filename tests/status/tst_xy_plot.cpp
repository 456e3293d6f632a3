// The tuning plot's axes and mapping on small tables: round ticks that hold the data, their
// texts, pixels and back, the point under the pointer; and a painted plot whose runs land
// where the mapping says.
#include "status/xy_plot.h"
#include "status/xy_plot_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace evalq74::status;

class TestXyPlot : public QObject {
    Q_OBJECT
private slots:
    void roundTicks_data();
    void roundTicks();
    void tickText_data();
    void tickText();
    void mappingRoundTrip();
    void nearestPoint();
    void paintedRunsLieOnTheirMapping();
};

void TestXyPlot::roundTicks_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("velocities 1000..11000") << 1000.0 << 11000.0 << 6 << QList<double>{0, 2000, 4000, 6000, 8000, 10000, 12000};
    QTest::newRow("exact ends") << 0.0 << 100.0 << 5 << QList<double>{0, 20, 40, 60, 80, 100};
    QTest::newRow("LWT -30..30 around 0") << -30.0 << 30.0 << 6 << QList<double>{-30, -20, -10, 0, 10, 20, 30};
    QTest::newRow("loadWatch 412..431") << 412.3 << 431.0 << 4 << QList<double>{410, 420, 430, 440};
    QTest::newRow("tenths, no 0.30000000000000004") << 0.12 << 0.38 << 3 << QList<double>{0.1, 0.2, 0.3, 0.4};
    QTest::newRow("one value widened") << 500.0 << 500.0 << 4 << QList<double>{200, 400, 600, 800};
    QTest::newRow("one zero widened") << 0.0 << 0.0 << 4 << QList<double>{-0.5, 0, 0.5};
    QTest::newRow("ends swapped") << 10.0 << 0.0 << 2 << QList<double>{0, 5, 10};
    QTest::newRow("one interval") << 0.5 << 1.5 << 1 << QList<double>{0, 2};
    QTest::newRow("not numbers") << std::nan("") << 1.0 << 4 << QList<double>{0, 1};
}

// Every tick a round step apart, ticks holding the data, and no more intervals than asked for.
void TestXyPlot::roundTicks()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, maxTicks);
    QFETCH(QList<double>, values);
    const AxisTicks ticks = RoundTicks(minimum, maximum, maxTicks);
    QCOMPARE(QList<double>(ticks.Values.begin(), ticks.Values.end()), values);
    QCOMPARE(ticks.Low, values.front());
    QCOMPARE(ticks.High, values.back());
    QVERIFY(int(ticks.Values.size()) - 1 <= maxTicks);
    if (std::isfinite(minimum))
        QVERIFY(ticks.Low <= std::min(minimum, maximum) && ticks.High >= std::max(minimum, maximum));
}

void TestXyPlot::tickText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 2000.0 << 1000.0 << "2000";
    QTest::newRow("negative") << -20.0 << 10.0 << "-20";
    QTest::newRow("tenths") << 0.30000000000000004 << 0.1 << "0.3";
    QTest::newRow("hundredths") << 0.05 << 0.05 << "0.05";
    QTest::newRow("no minus zero") << -1e-17 << 0.2 << "0.0";
}

void TestXyPlot::tickText()
{
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(TickText(value, step)), text);
}

void TestXyPlot::mappingRoundTrip()
{
    // A y axis: its low end at the bottom pixel.
    const AxisMapping y(0, 1000, 200, 10);
    QCOMPARE(y.ToPixel(0), 200.0);
    QCOMPARE(y.ToPixel(1000), 10.0);
    QCOMPARE(y.ToPixel(500), 105.0);
    QCOMPARE(y.ToValue(105), 500.0);
    // An empty span neither divides by zero nor collapses every value onto one pixel.
    const AxisMapping flat(5, 5, 0, 100);
    QVERIFY(std::isfinite(flat.ToPixel(7)));
    QVERIFY(flat.ToPixel(5) != flat.ToPixel(6));
}

void TestXyPlot::nearestPoint()
{
    const std::vector<XyPoint> points{{1000, 1, 1, 1, 0}, {2000, 1, 1, 1, 0}, {3000, 1, 1, 1, 0}};
    const AxisMapping x(0, 4000, 0, 400);
    QCOMPARE(NearestPoint(points, x, 190, 30), std::optional<std::size_t>(1));
    QCOMPARE(NearestPoint(points, x, 249, 100), std::optional<std::size_t>(1));
    QCOMPARE(NearestPoint(points, x, 251, 100), std::optional<std::size_t>(2));
    // Between points and out of reach of both: nothing is under the pointer.
    QCOMPARE(NearestPoint(points, x, 150, 20), std::nullopt);
    QCOMPARE(NearestPoint({}, x, 100, 1000), std::nullopt);
}

// The mean's point of each run is painted in its colour where the frame's mapping puts it, and
// the ticks of the frame hold every run's band.
void TestXyPlot::paintedRunsLieOnTheirMapping()
{
    XyPlotView view;
    view.XTitle = QStringLiteral("velocity (pps)");
    view.Series.push_back({{{1100, 300, 250, 350, 0}, {2900, 500, 480, 520, 0.5}}, QColor(0, 77, 185), "sweep"});
    view.Series.push_back({{{2000, 700, 690, 910, 1}}, QColor(214, 95, 0), "saved.csv"});
    QImage image(480, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Sans"), 8));
    const XyPlotFrame frame = LayOutXyPlot(image.size(), painter.fontMetrics(), view);
    PaintXyPlot(painter, frame, view);
    painter.end();

    QVERIFY(frame.Y.Low <= 250 && frame.Y.High >= 910);
    QVERIFY(frame.X.Low <= 1100 && frame.X.High >= 2900);
    QCOMPARE(frame.Flag.Low, 0.0);
    QCOMPARE(frame.Flag.High, 100.0);
    QVERIFY(frame.Area.width() > 300 && frame.Area.height() > 150);
    for (const XyPlotSeries& series : view.Series) {
        for (const XyPoint& p : series.Points) {
            const QPoint at(qRound(frame.XMap().ToPixel(p.X)), qRound(frame.YMap().ToPixel(p.Mean)));
            const QColor painted = image.pixelColor(at);
            QVERIFY2(std::abs(painted.red() - series.Colour.red()) < 40 && std::abs(painted.blue() - series.Colour.blue()) < 40,
                     qPrintable(QStringLiteral("%1 at %2,%3 is %4").arg(series.Name).arg(at.x()).arg(at.y()).arg(painted.name())));
        }
    }
}

QTEST_MAIN(TestXyPlot)
#include "tst_xy_plot.moc"
