#include "status/graph_painter.h"
#include "status/graph_readout.h"
#include "status/graph_span_painter.h"
#include "status/load_graph.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

using namespace evalq74::status;

Q_DECLARE_METATYPE(GraphBarSettings)

namespace {

/// The chart's fields as the main window holds them.
struct GraphFixture {
    // Zero-filled, so a new fixture is a chart that has seen no sample. The first Add lands in
    // entry 1, which leaves a zero in entry 0 as the point the lines start from.
    std::array<std::uint16_t, GraphHistoryLength> LWLine{};
    std::array<std::uint8_t, GraphHistoryLength> FTLine{};
    // Index of the newest sample. It equals the number of samples added up to 435 and then stays
    // there while the entries move down.
    std::uint32_t TimeStep = 0;
    // CurrentScale and CurrentMinIndex set the bar in columns 420 to 426; FTMin and FTMax set the
    // one in columns 427 to 433.
    std::uint32_t CurrentScale = 0;
    std::uint32_t CurrentMinIndex = 0;
    std::uint32_t FTMin = 0;
    std::uint32_t FTMax = 0;
    QImage Bitmap{GraphWidth, GraphHeight, QImage::Format_RGB32};

    void Add(std::uint16_t loadWatch, std::uint8_t fluxTrim)
    {
        AppendGraphSample(LWLine, FTLine, TimeStep, loadWatch, fluxTrim);
    }

    // Returns a reference to the fixture's one Bitmap, so the next Render changes what an earlier
    // result shows. A test must finish its checks on one picture, or copy it, before it renders
    // again.
    const QImage &Render()
    {
        RenderLoadGraph(Bitmap, {LWLine, FTLine, TimeStep, CurrentScale, CurrentMinIndex, FTMin, FTMax});
        return Bitmap;
    }
};

QColor At(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Counts exact colour matches, over the whole image when column is negative and in that one column
// otherwise.
int CountPixels(const QImage &image, QColor color, int column = -1)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((column < 0 || x == column) && image.pixel(x, y) == color.rgb())
                ++count;
    return count;
}

/// Rows of one column that hold the given colour.
std::vector<int> RowsOf(const QImage &image, int x, QColor color)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == color.rgb())
            rows.push_back(y);
    return rows;
}

/// The plain stepping line, one pixel a step and every step checked against the image: what
/// DrawLineExcludingEnd must draw, however it gets there.
void ReferenceLine(QImage &image, int x0, int y0, int x1, int y1, QColor color)
{
    // Worked out in long long, as the ends may lie tens of thousands of rows off the image and the
    // doubled error term must not overflow.
    const long long dx = std::llabs(0LL + x1 - x0);
    const long long dy = std::llabs(0LL + y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    // The sign of err decides which axis moves. From (2, 5) to (3, 15), dx is 1, dy is 10 and err
    // starts at -9: rows 5 to 10 are drawn in column 2, then x steps and rows 11 to 14 follow in
    // column 3.
    long long err = dx - dy;
    long long x = x0;
    long long y = y0;
    // The longer axis takes one step per pass, so stopping at max(dx, dy) leaves out the end
    // point, and a line of zero length draws nothing.
    for (long long k = 0; k < std::max(dx, dy); ++k) {
        // Points off the image are skipped but still stepped through. Moving the start to the
        // image's edge instead could change the rounding and so the visible pixels.
        if (x >= 0 && x < image.width() && y >= 0 && y < image.height())
            image.setPixel(int(x), int(y), color.rgb());
        const long long e2 = 2 * err;
        // Both tests use the same e2, taken before err changes, so one pass can step in x and y
        // together, as a diagonal needs.
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

class TestLoadGraph : public QObject {
    Q_OBJECT

private slots:
    void appendAndScroll();
    void barRows_data();
    void barRows();
    void barPixels_data();
    void barPixels();
    void gridOverBars();
    void noLineBeforeSecondSample_data();
    void noLineBeforeSecondSample();
    void secondSampleStartsAtTheZeroEntry();
    void lineRows_data();
    void lineRows();
    void chartScrollsAfter436thSample();
    void outOfRangeIsClipped();
    void lineExcludesEndPoint_data();
    void lineExcludesEndPoint();
    void lineMatchesPlainStepping_data();
    void lineMatchesPlainStepping();
    void wildValuesDrawTheVisiblePart();
    void imageOfAnotherDepth();
    void framesMatchAFullRender_data();
    void framesMatchAFullRender();
    void framesAfterOtherDrawing();
    void scale_data();
    void scale();
    void partsUnderThePointerAreWhatIsDrawnThere_data();
    void partsUnderThePointerAreWhatIsDrawnThere();
    void partTexts();
};

void TestLoadGraph::appendAndScroll()
{
    GraphFixture graph;
    // 435 samples fill entries 1 to 435 exactly, the most that fits without scrolling. The
    // fluxTrim values wrap at 256, so only the small ones are compared.
    for (int k = 1; k <= 435; ++k)
        graph.Add(static_cast<std::uint16_t>(1000 + k), static_cast<std::uint8_t>(k));
    QCOMPARE(graph.TimeStep, 435u);
    QCOMPARE(graph.LWLine[0], std::uint16_t{0});
    QCOMPARE(graph.FTLine[0], std::uint8_t{0});
    QCOMPARE(graph.LWLine[1], std::uint16_t{1001});
    QCOMPARE(graph.LWLine[435], std::uint16_t{1435});

    // The 436th sample finds the history full: the zero entry drops out, 1001 moves to entry 0 and
    // the new value takes entry 435, while TimeStep stays put.
    graph.Add(2436, 36);
    QCOMPARE(graph.TimeStep, 435u);
    QCOMPARE(graph.LWLine[0], std::uint16_t{1001});
    QCOMPARE(graph.FTLine[0], std::uint8_t{1});
    QCOMPARE(graph.LWLine[434], std::uint16_t{1435});
    QCOMPARE(graph.LWLine[435], std::uint16_t{2436});
    QCOMPARE(graph.FTLine[435], std::uint8_t{36});

    graph.Add(2437, 37);
    QCOMPARE(graph.LWLine[0], std::uint16_t{1002});
    QCOMPARE(graph.FTLine[0], std::uint8_t{2});
    QCOMPARE(graph.LWLine[435], std::uint16_t{2437});

    // A corrupt index is pulled back into the history rather than written past its end.
    graph.TimeStep = 9999;
    // The array ends at index 435, so an index of 9999 must be limited before the write. The
    // sample then lands in the last entry.
    graph.Add(7, 7);
    QCOMPARE(graph.TimeStep, 435u);
    QCOMPARE(graph.LWLine[435], std::uint16_t{7});
}

void TestLoadGraph::barRows_data()
{
    QTest::addColumn<bool>("currentBar");
    QTest::addColumn<uint>("a");
    QTest::addColumn<uint>("b");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");

    // The current bar's rows fit 217 - 7 * current, from the full CS at the top to its half or
    // quarter, rounded down, at the bottom. Half of 31 is 15, giving 217 - 105 = 112; a quarter is
    // 7, giving 217 - 49 = 168.
    QTest::newRow("CS 31, 1/2 CS") << true << 31u << 0u << 0 << 112;
    QTest::newRow("CS 31, 1/4 CS") << true << 31u << 1u << 0 << 168;
    QTest::newRow("CS 0 is empty") << true << 0u << 0u << 217 << 217;
    QTest::newRow("CS 10, 1/2 CS") << true << 10u << 0u << 147 << 182;
    // Equal top and bottom mean an empty bar, since Bottom is the first row below it. An index of
    // all ones must give that too, rather than a bar of arbitrary length.
    QTest::newRow("CS 31, no selection (index all ones) is empty") << true << 31u << 0xFFFFFFFFu << 0 << 0;
    QTest::newRow("CS 31, index 40 leaves no current") << true << 31u << 40u << 0 << 217;
    // In these three cases the bottom is 225 - 7 * FTMIN and the top 225 - 7 * (FTMIN + FTMAX +
    // 1). For 2 and 1 that is 225 - 14 = 211 and 225 - 28 = 197.
    QTest::newRow("FTMIN 0, FTMAX 0") << false << 0u << 0u << 218 << 225;
    QTest::newRow("FTMIN 2, FTMAX 1") << false << 2u << 1u << 197 << 211;
    QTest::newRow("FTMIN 15, FTMAX 15") << false << 15u << 15u << 7 << 120;
}

void TestLoadGraph::barRows()
{
    QFETCH(bool, currentBar);
    QFETCH(uint, a);
    QFETCH(uint, b);
    QFETCH(int, top);
    QFETCH(int, bottom);
    const GraphBarRows rows = currentBar ? CurrentBarRows(a, b) : LoadWatchWindowRows(a, b, GraphHeight);
    QCOMPARE(rows.Top, top);
    QCOMPARE(rows.Bottom, bottom);
}

void TestLoadGraph::barPixels_data()
{
    QTest::addColumn<uint>("cs");
    QTest::addColumn<uint>("minIndex");
    QTest::addColumn<uint>("ftMin");
    QTest::addColumn<uint>("ftMax");
    QTest::addColumn<int>("currentTop");
    QTest::addColumn<int>("currentBottom");
    QTest::addColumn<int>("windowTop");
    QTest::addColumn<int>("windowBottom");

    // CS 0 leaves the current bar empty, but the window bar is still 7 rows high with both
    // settings at zero.
    QTest::newRow("start-up values") << 0u << 0u << 0u << 0u << 217 << 217 << 218 << 225;
    QTest::newRow("CS 31 half, window 2/1") << 31u << 0u << 2u << 1u << 0 << 112 << 197 << 211;
    QTest::newRow("CS 31 quarter, window 15/15") << 31u << 1u << 15u << 15u << 0 << 168 << 7 << 120;
}

void TestLoadGraph::barPixels()
{
    QFETCH(uint, cs);
    QFETCH(uint, minIndex);
    QFETCH(uint, ftMin);
    QFETCH(uint, ftMax);
    QFETCH(int, currentTop);
    QFETCH(int, currentBottom);
    QFETCH(int, windowTop);
    QFETCH(int, windowBottom);

    GraphFixture graph;
    graph.CurrentScale = cs;
    graph.CurrentMinIndex = minIndex;
    graph.FTMin = ftMin;
    graph.FTMax = ftMax;
    // No sample was added, so no line can cover the bars or the grid in the pixels compared below.
    const QImage &image = graph.Render();

    // Every pixel of the right edge: grid on multiples of 7, bars in their columns and rows,
    // white elsewhere (column 434 is the last grid column, 435 lies outside).
    for (int x = 413; x < GraphWidth; ++x) {
        // Starting at column 413 takes in one whole grid cell left of the bars, so a bar that
        // begins too early is noticed.
        for (int y = 0; y < GraphHeight; ++y) {
            // Later choices override earlier ones in the order of painting: background, then bars,
            // then grid. Bar rows run up to but not including the bottom.
            QColor expected = GraphBackgroundColor;
            if (x >= 420 && x <= 426 && y >= currentTop && y < currentBottom)
                expected = GraphCurrentBarColor;
            if (x >= 427 && x <= 433 && y >= windowTop && y < windowBottom)
                expected = GraphWindowBarColor;
            if (x % 7 == 0 || y % 7 == 0)
                expected = GraphGridColor;
            if (At(image, x, y) != expected)
                QFAIL(qPrintable(QString("pixel (%1, %2) is %3, expected %4")
                                     .arg(x).arg(y).arg(At(image, x, y).name(), expected.name())));
        }
    }
}

void TestLoadGraph::gridOverBars()
{
    GraphFixture graph;
    const QImage &image = graph.Render();
    int verticals = 0;
    for (int x = 0; x < GraphWidth; ++x)
        verticals += CountPixels(image, GraphGridColor, x) == GraphHeight ? 1 : 0;
    int horizontals = 0;
    for (int y = 0; y < GraphHeight; ++y) {
        bool full = true;
        for (int x = 0; x < GraphWidth && full; ++x)
            full = image.pixel(x, y) == GraphGridColor.rgb();
        horizontals += full ? 1 : 0;
    }
    // Multiples of 7 from 0 to 434 make 63 columns, and from 0 to 224 make 33 rows. Row 224
    // crosses the window bar, which covers rows 218 to 224 here, so it counts as a full grid row
    // only if the grid is painted over the bars.
    QCOMPARE(verticals, 63);
    QCOMPARE(horizontals, 33);
    QCOMPARE(At(image, 434, 3), GraphGridColor);
    QCOMPARE(At(image, 224, 224), GraphGridColor);
    QCOMPARE(At(image, 433, 3), GraphBackgroundColor);
}

void TestLoadGraph::noLineBeforeSecondSample_data()
{
    QTest::addColumn<int>("samples");
    QTest::newRow("no sample") << 0;
    QTest::newRow("one sample") << 1;
}

void TestLoadGraph::noLineBeforeSecondSample()
{
    QFETCH(int, samples);
    GraphFixture graph;
    // One sample leaves TimeStep at 1. The line ends at entry TimeStep - 1, here entry 0, so there
    // is no segment to draw yet.
    for (int k = 0; k < samples; ++k)
        graph.Add(512, 20);
    const QImage &image = graph.Render();
    QCOMPARE(CountPixels(image, LoadWatchColor), 0);
    QCOMPARE(CountPixels(image, FluxTrimColor), 0);
}

void TestLoadGraph::secondSampleStartsAtTheZeroEntry()
{
    // Each line is checked with the other one kept flat out of its way.
    GraphFixture graph;
    graph.Add(512, 0); // loadWatch row 113, fluxTrim flat at 217
    graph.Add(512, 0);
    const QImage &lwImage = graph.Render();
    // loadWatch from (0, 225), just below the chart, up towards (1, 113), which is not drawn.
    const std::vector<int> lw0 = RowsOf(lwImage, 0, LoadWatchColor);
    // The segment is steep, so its first half stands in column 0 and the rest in column 1. That is
    // why both columns are read.
    const std::vector<int> lw1 = RowsOf(lwImage, 1, LoadWatchColor);
    QVERIFY(!lw0.empty() && !lw1.empty());
    QCOMPARE(lw0.back(), 224);
    QCOMPARE(lw1.front(), 114);
    // Row 217 of column 0 is the fluxTrim line's only pixel, drawn over the loadWatch line.
    QCOMPARE(RowsOf(lwImage, 0, FluxTrimColor), std::vector<int>{217});
    // Rows 224 to 114 are 111 pixels, less the one at row 217 that fluxTrim covers, which leaves
    // 110. The start at row 225 is off the chart and adds nothing.
    QCOMPARE(int(lw0.size() + lw1.size()), 224 - 114 + 1 - 1);

    GraphFixture flux;
    // A loadWatch of 0 maps to row 225, one below the last row, so that line leaves no pixel and
    // cannot disturb the fluxTrim count.
    flux.Add(0, 20); // loadWatch flat below the chart, fluxTrim row 77
    flux.Add(0, 20);
    const QImage &ftImage = flux.Render();
    QCOMPARE(CountPixels(ftImage, LoadWatchColor), 0);
    const std::vector<int> ft0 = RowsOf(ftImage, 0, FluxTrimColor);
    const std::vector<int> ft1 = RowsOf(ftImage, 1, FluxTrimColor);
    QVERIFY(!ft0.empty() && !ft1.empty());
    QCOMPARE(ft0.back(), 217);
    QCOMPARE(ft1.front(), 78);
    // Here the start row 217 is on the chart and is drawn, so the count is the full 140 steps from
    // 217 to 77, with the end row left out.
    QCOMPARE(int(ft0.size() + ft1.size()), 217 - 78 + 1);

    for (int x = 2; x < GraphWidth; ++x) {
        QCOMPARE(CountPixels(lwImage, LoadWatchColor, x), 0);
        QCOMPARE(CountPixels(ftImage, FluxTrimColor, x), 0);
    }
}

void TestLoadGraph::lineRows_data()
{
    QTest::addColumn<int>("loadWatch");
    QTest::addColumn<int>("fluxTrim");
    QTest::addColumn<int>("lwRow");
    QTest::addColumn<int>("ftRow");

    // The rows fit 225 - loadWatch * 225 / 1023, with the quotient rounded down, and 217 - 7 *
    // fluxTrim. For 300 the quotient is 65.98, taken as 65, giving row 160; fluxTrim 5 gives 217 -
    // 35 = 182. The two rows differ in each case, as one line would hide the other.
    QTest::newRow("lw 100, ft 0") << 100 << 0 << 204 << 217;
    QTest::newRow("lw 512, ft 31") << 512 << 31 << 113 << 0;
    QTest::newRow("lw 1023, ft 20") << 1023 << 20 << 0 << 77;
    QTest::newRow("lw 300, ft 5") << 300 << 5 << 160 << 182;
}

void TestLoadGraph::lineRows()
{
    QFETCH(int, loadWatch);
    QFETCH(int, fluxTrim);
    QFETCH(int, lwRow);
    QFETCH(int, ftRow);

    GraphFixture graph;
    for (int k = 0; k < 20; ++k)
        graph.Add(static_cast<std::uint16_t>(loadWatch), static_cast<std::uint8_t>(fluxTrim));
    const QImage &image = graph.Render();

    // Columns 2 to 18 carry flat segments; column 19 = TimeStep - 1 is the excluded end point
    // and column 20, the newest sample, is no part of the line.
    for (int x = 2; x <= 18; ++x) {
        // Comparing the whole list also proves that the colour appears in no other row. Columns 0
        // and 1 are left out because the rise from the zero entry runs through them.
        QCOMPARE(RowsOf(image, x, LoadWatchColor), std::vector<int>{lwRow});
        QCOMPARE(RowsOf(image, x, FluxTrimColor), std::vector<int>{ftRow});
    }
    for (int x = 19; x <= 21; ++x) {
        QCOMPARE(CountPixels(image, LoadWatchColor, x), 0);
        QCOMPARE(CountPixels(image, FluxTrimColor, x), 0);
    }
}

void TestLoadGraph::chartScrollsAfter436thSample()
{
    // The first real sample stands out (rows 204 and 77) from the rest (rows 224 and 0); the
    // two lines never cross in column 0, so neither hides the other.
    GraphFixture graph;
    // This sample sits in entry 1 until the history is full. It shows at column 0 for exactly one
    // step of scrolling, which pins down when the shift happens.
    graph.Add(100, 20);
    for (int k = 2; k <= 435; ++k)
        graph.Add(5, 31);
    const QImage &before = graph.Render();
    // Column 0 still starts at the zero entry: its segment runs from below the chart.
    QVERIFY(RowsOf(before, 0, LoadWatchColor).front() > 210);
    // The full history's last segment ends at column 434 without drawing it.
    QCOMPARE(RowsOf(before, 433, LoadWatchColor), std::vector<int>{224});
    QCOMPARE(CountPixels(before, LoadWatchColor, 434), 0);

    // The zero entry falls out and 100 and 20 move to entry 0. The loadWatch segment now falls
    // from row 204 to 224 and fluxTrim rises from 77 to 0, so those start rows are the topmost and
    // the lowest in column 0.
    graph.Add(5, 31); // the 436th
    const QImage &after = graph.Render();
    QCOMPARE(graph.TimeStep, 435u);
    const std::vector<int> lw0 = RowsOf(after, 0, LoadWatchColor);
    QVERIFY(!lw0.empty());
    QCOMPARE(lw0.front(), 204);
    const std::vector<int> ft0 = RowsOf(after, 0, FluxTrimColor);
    QVERIFY(!ft0.empty());
    QCOMPARE(ft0.back(), 77);

    graph.Add(5, 31); // one more moves the first sample off the chart
    const QImage &later = graph.Render();
    QCOMPARE(RowsOf(later, 0, LoadWatchColor), std::vector<int>{224});
    QCOMPARE(RowsOf(later, 0, FluxTrimColor), std::vector<int>{0});
}

void TestLoadGraph::outOfRangeIsClipped()
{
    GraphFixture graph;
    // The top is 217 - 7 * 40 = -63 and the bottom, from half of 40, is 217 - 140 = 77. Painting
    // has to cut off the part above row 0.
    graph.CurrentScale = 40; // bar from above the top edge down to row 77
    graph.FTMin = 1000;
    graph.FTMax = 1000;
    for (int k = 0; k < 10; ++k)
        graph.Add(65535, 255);
    const QImage &image = graph.Render();
    QCOMPARE(image.size(), QSize(GraphWidth, GraphHeight));
    // 65535 maps to row -14188 and 255 to row -1568, so the flat parts of both lines run far above
    // the chart and leave column 5 without a line pixel.
    QCOMPARE(CountPixels(image, LoadWatchColor, 5), 0);
    QCOMPARE(CountPixels(image, FluxTrimColor, 5), 0);
    // Column 423 and rows 5 and 78 are not multiples of 7, so the grid does not hide what is
    // tested. Row 78 is just below the bar's end at 77.
    QCOMPARE(At(image, 423, 5), GraphCurrentBarColor);
    QCOMPARE(At(image, 423, 78), GraphBackgroundColor);
}

void TestLoadGraph::lineExcludesEndPoint_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("pixels");

    QTest::newRow("flat") << QPoint(2, 5) << QPoint(3, 5) << 1;
    QTest::newRow("steep down") << QPoint(2, 5) << QPoint(3, 15) << 10;
    QTest::newRow("steep up") << QPoint(2, 15) << QPoint(3, 5) << 10;
    QTest::newRow("long flat") << QPoint(0, 0) << QPoint(9, 0) << 9;
    QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(6, 6) << 6;
    QTest::newRow("zero length") << QPoint(4, 4) << QPoint(4, 4) << 0;
    // Ten steps cover rows -5 to 4, of which only 0 to 4 are on the image, hence 5 pixels.
    QTest::newRow("half outside") << QPoint(1, -5) << QPoint(1, 5) << 5;
}

void TestLoadGraph::lineExcludesEndPoint()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, pixels);

    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawLineExcludingEnd(image, from.x(), from.y(), to.x(), to.y(), LoadWatchColor);
    QCOMPARE(CountPixels(image, LoadWatchColor), pixels);
    // Leaving the end out lets the next segment of a chart line start there without drawing that
    // point twice.
    if (image.valid(to))
        QCOMPARE(At(image, to.x(), to.y()), QColor(Qt::white));
    if (pixels > 0 && image.valid(from))
        QCOMPARE(At(image, from.x(), from.y()), LoadWatchColor);
}

void TestLoadGraph::lineMatchesPlainStepping_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");

    // Steep, shallow and diagonal lines in every direction, inside, across and far off the image.
    const QList<QPoint> ends{{0, 0},     {5, 17},     {17, 5},     {-3, 8},      {8, -3},   {29, 29},
                             {1, -14188}, {0, 225},   {3, 30000},  {-400, 7},    {400, 12}, {6, -1568},
                             {19, 19},   {-50, -50},  {12, 13},    {13, 12}};
    // Pairs each point with each of the 16, itself included, for 256 lines. Rows -14188 and -1568
    // are where loadWatch 65535 and fluxTrim 255 land, and 225 is where loadWatch 0 does, so
    // extreme chart segments are among them.
    for (const QPoint &a : ends)
        for (const QPoint &b : ends)
            QTest::newRow(qPrintable(QString("(%1,%2)-(%3,%4)").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())))
                << a << b;
}

void TestLoadGraph::lineMatchesPlainStepping()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    QImage drawn(30, 30, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    // Shares its pixels with drawn until one of them is painted on; the copy Qt then makes keeps
    // the two drawings apart.
    QImage expected = drawn;
    DrawLineExcludingEnd(drawn, from.x(), from.y(), to.x(), to.y(), LoadWatchColor);
    ReferenceLine(expected, from.x(), from.y(), to.x(), to.y(), LoadWatchColor);
    QCOMPARE(drawn, expected);
}

void TestLoadGraph::wildValuesDrawTheVisiblePart()
{
    // Every column jumping between the bottom and far above the top: each segment crosses the
    // whole chart, in the column where it starts (the plain stepping's first half).
    GraphFixture graph;
    // 436 samples scroll the history once, so entry i holds the value of step i: even columns are
    // low, odd ones high, and column 0 starts a rising segment.
    for (int k = 0; k < GraphHistoryLength; ++k)
        graph.Add(k % 2 ? 65535 : 0, k % 2 ? 255 : 0);
    const QImage &image = graph.Render();

    // Rendering the copied fixture leaves graph's own Bitmap alone, so image still shows the
    // lines. TimeStep 0 gives the same picture without them, as the base for the reference.
    GraphFixture bare = graph;
    bare.TimeStep = 0; // background, bars and grid only
    QImage expected = bare.Render().copy();
    // All loadWatch segments go first and the fluxTrim ones after, because fluxTrim must win where
    // they overlap. In column 0 it takes rows 217 to 0 and leaves loadWatch rows 224 to 218,
    // together the 225 rows counted at the end.
    for (int i = 1; i < GraphWidth; ++i)
        ReferenceLine(expected, i - 1, LoadWatchRow(graph.LWLine[i - 1], GraphHeight), i,
                      LoadWatchRow(graph.LWLine[i], GraphHeight), LoadWatchColor);
    for (int i = 1; i < GraphWidth; ++i)
        ReferenceLine(expected, i - 1, FluxTrimRow(graph.FTLine[i - 1]), i, FluxTrimRow(graph.FTLine[i]),
                      FluxTrimColor);
    QCOMPARE(image, expected);
    // The rising segments fill their first column from the bottom row to the top.
    QCOMPARE(CountPixels(image, LoadWatchColor, 0) + CountPixels(image, FluxTrimColor, 0), GraphHeight);
}

void TestLoadGraph::imageOfAnotherDepth()
{
    // A chart handed an 8-bit image gets a 32-bit one back rather than writes past its rows.
    QImage image(GraphWidth, GraphHeight, QImage::Format_Grayscale8);
    image.fill(0);
    std::array<std::uint16_t, GraphHistoryLength> lw{};
    std::array<std::uint8_t, GraphHistoryLength> ft{};
    // Entry 0 is set to 512 as well, so the line is flat at row 113 from column 0 on and column 3
    // is sure to hold it.
    lw.fill(512);
    RenderLoadGraph(image, {lw, ft, 10, 0, 0, 0, 0});
    QCOMPARE(image.depth(), 32);
    QCOMPARE(image.size(), QSize(GraphWidth, GraphHeight));
    QCOMPARE(QColor(image.pixel(3, 113)), LoadWatchColor);

    // The line function is also called directly, so it has to change the depth itself and cannot
    // count on RenderLoadGraph having done so.
    QImage small(20, 20, QImage::Format_Grayscale8);
    small.fill(255);
    DrawLineExcludingEnd(small, 0, 0, 9, 0, LoadWatchColor);
    QCOMPARE(small.depth(), 32);
    QCOMPARE(CountPixels(small, LoadWatchColor), 9);
}

void TestLoadGraph::framesMatchAFullRender_data()
{
    QTest::addColumn<int>("pattern");
    QTest::addColumn<int>("mostRowsPerFrame");
    QTest::addColumn<bool>("marks");
    // The rows a frame reports (counted as the area of whole rows): a calm chart redraws a
    // few; wild values may need them all; a mark moving with the samples adds two columns.
    QTest::newRow("calm lines") << 0 << 6 << false;
    QTest::newRow("still lines: nothing to redraw") << 4 << 0 << false;
    QTest::newRow("noisy lines") << 1 << GraphHeight << false;
    QTest::newRow("wild values, off the chart both ways") << 2 << GraphHeight << false;
    QTest::newRow("bars change while drawing") << 3 << GraphHeight << false;
    QTest::newRow("calm lines, marks scrolling with them") << 0 << 9 << true;
}

void TestLoadGraph::framesMatchAFullRender()
{
    // Frame after frame into one image, through the first samples, a full chart and its
    // scrolling: each frame equals a chart rendered afresh, and every pixel that changed lies
    // in the rows it reports.
    QFETCH(int, pattern);
    QFETCH(int, mostRowsPerFrame);
    QFETCH(bool, marks);
    GraphFixture graph;
    LoadGraphFrames frames;
    GraphSpans spans;
    GraphMarks marked;
    std::srand(7);
    QImage before = graph.Bitmap.copy();
    int samplesSeen = 0;
    for (int frame = 0; frame < 260; ++frame) {
        for (int n = 0; n < 1 + frame % 4; ++n, ++samplesSeen) {
            const int step = frame * 4 + n;
            switch (pattern) {
            case 0:
                graph.Add(std::uint16_t(400 + (step / 50) % 2), std::uint8_t(12));
                break;
            case 4:
                graph.Add(std::uint16_t(500), std::uint8_t(10));
                break;
            case 1:
            case 3:
                graph.Add(std::uint16_t(300 + std::rand() % 200), std::uint8_t(8 + std::rand() % 6));
                break;
            default:
                graph.Add(step % 2 ? 65535 : 0, std::uint8_t(step % 3 ? 255 : 0));
                break;
            }
            spans.Add(std::uint32_t(step), graph.LWLine[graph.TimeStep], graph.FTLine[graph.TimeStep]);
            if (marks && step % 150 == 7)
                marked.Add("Set CHOPCONF", spans, std::uint32_t(step));
        }
        if (pattern == 3 && frame % 40 == 20) {
            graph.CurrentScale = std::uint32_t(std::rand() % 32);
            graph.CurrentMinIndex = std::uint32_t(std::rand() % 2);
            graph.FTMin = std::uint32_t(std::rand() % 16);
            graph.FTMax = std::uint32_t(std::rand() % 16);
        }
        const std::vector<int> markColumns = GraphMarkColumns({graph.LWLine, graph.FTLine, graph.TimeStep, &spans, 0, &marked});
        if (marks && samplesSeen > 200)
            QVERIFY(!markColumns.empty());
        const LoadGraphView view{graph.LWLine, graph.FTLine, graph.TimeStep, graph.CurrentScale,
                                 graph.CurrentMinIndex, graph.FTMin, graph.FTMax, markColumns};
        const QRegion changed = frames.Render(graph.Bitmap, view);
        QImage fresh(GraphWidth, GraphHeight, QImage::Format_RGB32);
        RenderLoadGraph(fresh, view);
        QVERIFY2(graph.Bitmap == fresh, qPrintable(QString("frame %1 differs from a full render").arg(frame)));
        for (int y = 0; y < GraphHeight; ++y)
            for (int x = 0; x < GraphWidth; ++x)
                if (before.pixel(x, y) != fresh.pixel(x, y) && !changed.contains(QPoint(x, y)))
                    QFAIL(qPrintable(QString("frame %1: pixel %2,%3 changed outside the rows reported").arg(frame).arg(x).arg(y)));
        // Until the first samples scroll out, the lines rise from the zero entries at column 0.
        int area = 0;
        for (const QRect &rect : changed)
            area += rect.width() * rect.height();
        const int rows = (area + GraphWidth - 1) / GraphWidth;
        if (samplesSeen > GraphHistoryLength + 4)
            QVERIFY2(rows <= mostRowsPerFrame, qPrintable(QString("frame %1 reports %2 rows").arg(frame).arg(rows)));
        before = fresh;
    }
}

void TestLoadGraph::framesAfterOtherDrawing()
{
    // What another painter left, a copy of the image or an image of another size is never
    // taken for the chart drawn last: the next frame redraws and reports every row.
    GraphFixture graph;
    for (int i = 0; i < 100; ++i)
        graph.Add(std::uint16_t(500), std::uint8_t(10));
    const LoadGraphView view{graph.LWLine, graph.FTLine, graph.TimeStep, 0, 0, 0, 0};
    QImage fresh(GraphWidth, GraphHeight, QImage::Format_RGB32);
    RenderLoadGraph(fresh, view);
    const QRegion all(0, 0, GraphWidth, GraphHeight);

    LoadGraphFrames frames;
    frames.Render(graph.Bitmap, view);
    // The fill wipes the chart behind the renderer's back, and Forget tells it so. The same view
    // must then be drawn in full although no sample has changed.
    graph.Bitmap.fill(Qt::black);
    frames.Forget();
    QCOMPARE(frames.Render(graph.Bitmap, view), all);
    QVERIFY(graph.Bitmap == fresh);

    const QImage held = graph.Bitmap;
    // The copy shares its pixels with graph.Bitmap and held until the fill separates them.
    // Checking held afterwards proves that drawing into the copy did not write through to the
    // shared pixels.
    QImage copy = graph.Bitmap;
    copy.fill(Qt::black);
    QCOMPARE(frames.Render(copy, view), all);
    QVERIFY(copy == fresh);
    QVERIFY(held == fresh);

    QImage wider(GraphWidth + 20, GraphHeight, QImage::Format_RGB32);
    wider.fill(Qt::black);
    // The region covers the image's full width, not just the chart's, because the 20 extra columns
    // must be repainted too.
    QCOMPARE(frames.Render(wider, view), QRegion(0, 0, GraphWidth + 20, GraphHeight));
    // This pixel lies in the last extra column. It was black before, so the background colour
    // shows that the part beside the chart is cleared.
    QCOMPARE(QColor(wider.pixel(GraphWidth + 19, 113)), GraphBackgroundColor);
}

namespace {

/// The rows [First, Last] of one number's ink on the scale.
struct InkBand {
    int First = 0;
    int Last = 0;
};

/// The ink bands of the scale's columns [left, right), from the top down: each run of rows
/// with a pixel other than background.
std::vector<InkBand> InkBands(const QImage &image, int left, int right, QRgb background)
{
    std::vector<InkBand> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = left; x < right && !ink; ++x)
            ink = image.pixel(x, y) != background;
        if (ink && !inBand)
            bands.push_back({y, y});
        if (ink)
            bands.back().Last = y;
        inBand = ink;
    }
    return bands;
}

} // namespace

void TestLoadGraph::scale_data()
{
    QTest::addColumn<int>("surfaceHeight");
    QTest::addColumn<int>("chartTop");
    QTest::addColumn<QList<int>>("fluxTrim");
    QTest::addColumn<QList<int>>("loadWatch");
    // loadWatch 0 lies just below the chart's last row: its number would hang off the box.
    QTest::newRow("beside the chart") << GraphHeight << 0 << QList<int>{0, 5, 10, 15, 20, 25, 30}
                                      << QList<int>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    QTest::newRow("taller than the chart") << GraphHeight + 20 << 10 << QList<int>{0, 5, 10, 15, 20, 25, 30}
                                           << QList<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
}

void TestLoadGraph::scale()
{
    QFETCH(int, surfaceHeight);
    QFETCH(int, chartTop);
    QFETCH(QList<int>, fluxTrim);
    QFETCH(QList<int>, loadWatch);

    QImage image(54, surfaceHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font("Tahoma");
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    QPainter painter(&image);
    painter.setFont(font);
    PaintGraphScale(painter, image.height(), Qt::white, GraphHeight, chartTop);
    painter.end();

    const QRgb white = QColor(Qt::white).rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            QVERIFY2(p == white || p == (x < 20 ? FluxTrimColor : LoadWatchColor).rgb(),
                     qPrintable(QString("pixel (%1, %2) is no scale colour of its column").arg(x).arg(y)));
        }

    // Each number's ink is centred within a pixel on the row where the chart draws its value.
    auto check = [&](const char *name, const std::vector<InkBand> &bands, const QList<int> &values, auto rowOf) {
        QCOMPARE(int(bands.size()), int(values.size()));
        // The bands run from the top, the values from the bottom.
        for (qsizetype i = 0; i < values.size(); ++i) {
            const InkBand band = bands[std::size_t(values.size() - 1 - i)];
            const double centre = (band.First + band.Last) / 2.0;
            const int row = chartTop + rowOf(values[i]);
            QVERIFY2(std::abs(centre - row) <= 1.0,
                     qPrintable(QString("%1 %2: ink centred on row %3, its line on row %4").arg(name).arg(values[i]).arg(centre).arg(row)));
        }
    };
    check("fluxTrim", InkBands(image, 0, 20, white), fluxTrim, [](int v) { return FluxTrimRow(v); });
    if (QTest::currentTestFailed())
        return;
    check("loadWatch", InkBands(image, 20, 54, white), loadWatch, [](int v) { return LoadWatchRow(v, GraphHeight); });
}

void TestLoadGraph::partsUnderThePointerAreWhatIsDrawnThere_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<GraphBarSettings>("bars");
    QTest::newRow("every sample, bars of a middle range") << 0 << GraphBarSettings{20, 0, 2, 1};
    QTest::newRow("every sample, tall bars") << 0 << GraphBarSettings{31, 1, 15, 15};
    QTest::newRow("every sample, empty current bar") << 0 << GraphBarSettings{0, 0, 0, 0};
    QTest::newRow("5 s") << 1 << GraphBarSettings{20, 0, 2, 1};
}

void TestLoadGraph::partsUnderThePointerAreWhatIsDrawnThere()
{
    // Every pixel of a bar's colour, and every pixel of a line, is named by the tooltip there;
    // where it names a bar the bar (or the grid over it) is drawn, and where it names a line
    // the line is drawn within reach.
    QFETCH(int, span);
    QFETCH(GraphBarSettings, bars);
    GraphFixture graph;
    GraphSpans spans;
    std::srand(11);
    for (std::uint32_t i = 0; i < 600; ++i) {
        const auto lw = std::uint16_t(400 + std::rand() % 300);
        const auto ft = std::uint8_t(5 + (i / 40) % 20);
        graph.Add(lw, ft);
        spans.Add(i * 8, lw, ft);
    }
    const GraphReadingView view{graph.LWLine, graph.FTLine, graph.TimeStep, &spans, std::size_t(span), nullptr};
    const LoadGraphView drawn{graph.LWLine, graph.FTLine, graph.TimeStep, bars.CurrentScale, bars.CurrentMinIndex, bars.FTMin, bars.FTMax};
    QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
    if (span == 0)
        RenderLoadGraph(image, drawn);
    else
        RenderSpanGraph(image, drawn, spans.Span(std::size_t(span)));

    auto has = [](const std::vector<GraphPart> &parts, GraphPart part) {
        return std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    // The fluxTrim line is drawn over the loadWatch line and may hide it.
    auto lineWithinReach = [&](int x, int y, QColor color) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -GraphLineReach; dy <= GraphLineReach; ++dy) {
                const int px = x + dx;
                const int py = y + dy;
                if (px >= 0 && px < GraphWidth && py >= 0 && py < GraphHeight
                    && (image.pixel(px, py) == color.rgb() || image.pixel(px, py) == FluxTrimColor.rgb()))
                    return true;
            }
        return false;
    };
    int barPixels = 0;
    for (int y = 0; y < GraphHeight; ++y)
        for (int x = 0; x < GraphWidth; ++x) {
            const std::vector<GraphPart> parts = GraphPartsAt(view, bars, x, y, GraphHeight);
            const QRgb p = image.pixel(x, y);
            const QString at = QString(" at %1,%2").arg(x).arg(y);
            for (const auto &[part, colour] : {std::pair{GraphPart::CurrentBar, GraphCurrentBarColor},
                                               std::pair{GraphPart::WindowBar, GraphWindowBarColor}}) {
                if (p == colour.rgb()) {
                    QVERIFY2(has(parts, part), qPrintable("bar not named" + at));
                    ++barPixels;
                }
                if (has(parts, part))
                    QVERIFY2(p == colour.rgb() || p == GraphGridColor.rgb() || p == LoadWatchColor.rgb() || p == FluxTrimColor.rgb(),
                             qPrintable("bar named off the bar" + at));
            }
            for (const auto &[part, colour] : {std::pair{GraphPart::LoadWatchLine, LoadWatchColor},
                                               std::pair{GraphPart::FluxTrimLine, FluxTrimColor}}) {
                if (p == colour.rgb())
                    QVERIFY2(has(parts, part), qPrintable("line not named" + at));
                if (has(parts, part))
                    QVERIFY2(lineWithinReach(x, y, colour), qPrintable("line named far from it" + at));
            }
        }
    // The loadWatch window bar always has rows, so the test above had some to check.
    QVERIFY(barPixels > 0);
}

void TestLoadGraph::partTexts()
{
    // The bars' texts give the values they are drawn from.
    const std::string current = GraphPartText(GraphPart::CurrentBar, {20, 0, 2, 1});
    QVERIFY2(current.find("CS 20\ndown to") != std::string::npos && current.find("sets, 10 (1/2 CS)") != std::string::npos, current.c_str());
    const std::string quarter = GraphPartText(GraphPart::CurrentBar, {31, 1, 0, 0});
    QVERIFY2(quarter.find("sets, 7 (1/4 CS)") != std::string::npos, quarter.c_str());
    const std::string window = GraphPartText(GraphPart::WindowBar, {0, 0, 2, 1});
    QVERIFY2(window.find("loadWatch 64 to 128") != std::string::npos, window.c_str());
    const std::string widest = GraphPartText(GraphPart::WindowBar, {0, 0, 15, 15});
    QVERIFY2(widest.find("loadWatch 480 to 992") != std::string::npos, widest.c_str());
}

// Supplies main with the Qt application object that text drawing needs. The moc output is included
// after it because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestLoadGraph)
#include "tst_load_graph.moc"
