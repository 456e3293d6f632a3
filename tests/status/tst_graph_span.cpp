// Time spans of the load graph: sample times to columns, ranges, gaps, clock jumps; the
// hover readout's text; the span chart's strokes.
#include "status/graph_marks.h"
#include "status/graph_readout.h"
#include "status/graph_span.h"
#include "status/graph_span_painter.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using namespace evalq74::status;

namespace {

// Feeds timed samples of two readings to the load graph's histories and checks what a reader would
// see: which column each sample lands in, which columns stay empty, where marks stand, what the
// hover text and picture caption say, and which pixels get painted. The span tests fill a
// GraphSpanHistory directly. The tests of marks and readouts go through GraphSpans, and those of
// the per-sample chart append each sample to the value arrays and to the spans together, so that
// both count the same samples. Most cases come from data tables whose expected numbers follow from
// the tick arithmetic, including clocks that wrap, jump ahead or run back.
struct Sample {
    // Milliseconds on a 32-bit clock that may wrap or run back, so a later sample can have a
    // smaller tick. Elapsed time comes from the difference of neighbouring ticks, not from their
    // size.
    std::uint32_t Tick;
    std::uint16_t LoadWatch;
    std::uint8_t FluxTrim;
};

/// A column as the chart draws it at X.
struct ExpectedColumn {
    // Counted from the left edge: 0 is the oldest place and GraphWidth - 1, here 434, the newest.
    int X;
    // An empty {} here stands for a column that took no sample.
    GraphSpanColumn Column;
};

// The sample count comes first here but last in GraphSpanColumn. The reordering below relies on
// the struct's field order, so a change there must be followed here.
GraphSpanColumn Col(std::uint32_t samples, std::uint16_t lwMin, std::uint16_t lwMax, std::uint8_t ftMin, std::uint8_t ftMax)
{
    return {lwMin, lwMax, ftMin, ftMax, samples};
}

// Counts columns holding at least one sample, however many they hold. It catches stray columns
// that a list of a few expected ones would miss.
int FilledColumns(const GraphSpanHistory &span)
{
    int filled = 0;
    for (int x = 0; x < GraphWidth; ++x)
        filled += span.Column(x).Samples > 0 ? 1 : 0;
    return filled;
}

} // namespace

// QTest's table columns need a known meta-type for each value type. The macro specialises a Qt
// template, so these lines must stay at global scope, outside the namespace above.
Q_DECLARE_METATYPE(std::vector<Sample>)
Q_DECLARE_METATYPE(std::vector<ExpectedColumn>)
Q_DECLARE_METATYPE(GraphReadout)
Q_DECLARE_METATYPE(std::optional<CalendarTime>)
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

class TestGraphSpan : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs a test with its table by the _data suffix. Renaming one slot without the other
    // leaves QFETCH with no data.
    void columns_data();
    void columns();
    void timeMovesTheColumnsWithoutSamples_data();
    void timeMovesTheColumnsWithoutSamples();
    void sampleTicksFollowTheHistory();
    void age_data();
    void age();
    void readoutText_data();
    void readoutText();
    void readoutOfAColumn();
    void marksStandAtTheirFirstSample();
    void marksStandInTheColumnOfTheirMoment_data();
    void marksStandInTheColumnOfTheirMoment();
    void readoutNamesTheMarksNearIt_data();
    void readoutNamesTheMarksNearIt();
    void pictureCaption_data();
    void pictureCaption();
    void spanChartStrokes();
};

// Expected places follow from column number = elapsed ms * 435 / spanMs, rounded down, with
// elapsed time counted from the first sample. A column number n is drawn at x = 434 - (newest -
// n).
void TestGraphSpan::columns_data()
{
    QTest::addColumn<std::uint32_t>("spanMs");
    QTest::addColumn<std::vector<Sample>>("samples");
    QTest::addColumn<std::uint64_t>("newestColumn");
    QTest::addColumn<std::vector<ExpectedColumn>>("expected");
    QTest::addColumn<int>("filled");

    // 4350 ms across 435 columns: 10 ms a column.
    QTest::newRow("one column keeps the whole range")
        << 4350u << std::vector<Sample>{{1000, 100, 5}, {1003, 900, 30}, {1009, 300, 2}} << std::uint64_t{0}
        << std::vector<ExpectedColumn>{{434, Col(3, 100, 900, 2, 30)}, {433, {}}} << 1;
    // Columns are half-open: 9 ms / 10 gives column 0 and 10 ms / 10 gives column 1.
    QTest::newRow("a sample on a boundary opens the later column")
        << 4350u << std::vector<Sample>{{0, 10, 1}, {9, 20, 2}, {10, 30, 3}} << std::uint64_t{1}
        << std::vector<ExpectedColumn>{{433, Col(2, 10, 20, 1, 2)}, {434, Col(1, 30, 30, 3, 3)}} << 2;
    // 5 s: 11.49 ms a column; 1000 ms is the first whole boundary (column 87).
    QTest::newRow("5 s: 999 ms and 1000 ms fall on either side")
        << 5000u << std::vector<Sample>{{0, 1, 1}, {999, 2, 2}, {1000, 3, 3}} << std::uint64_t{87}
        << std::vector<ExpectedColumn>{{434 - 87, Col(1, 1, 1, 1, 1)}, {433, Col(1, 2, 2, 2, 2)}, {434, Col(1, 3, 3, 3, 3)}}
        << 3;
    // 35 ms falls in column 3, so column 0 has moved to x = 434 - 3 = 431 and columns 1 and 2
    // between them hold nothing.
    QTest::newRow("columns without samples are gaps")
        << 4350u << std::vector<Sample>{{0, 500, 10}, {35, 600, 11}} << std::uint64_t{3}
        << std::vector<ExpectedColumn>{{431, Col(1, 500, 500, 10, 10)}, {432, {}}, {433, {}}, {434, Col(1, 600, 600, 11, 11)}}
        << 2;
    // 1000 to 1050 is 50 ms, column 5. The step back to 900 adds nothing, so value 3 joins value 2
    // there. Counting then goes on from 900: 915 adds 15 ms, 65 in all, which is column 6.
    QTest::newRow("a clock that runs back adds no time")
        << 4350u << std::vector<Sample>{{1000, 1, 1}, {1050, 2, 2}, {900, 3, 3}, {915, 4, 4}} << std::uint64_t{6}
        << std::vector<ExpectedColumn>{{433, Col(2, 2, 3, 2, 3)}, {434, Col(1, 4, 4, 4, 4)}} << 3;
    // The last step, 0x7FFFFFF5 ms, is still positive as a signed 32-bit difference, so it counts
    // as time passing. It skips far more than 435 columns, so none of the earlier samples may
    // remain.
    QTest::newRow("a clock far ahead leaves one column on an empty chart")
        << 4350u << std::vector<Sample>{{0, 1, 1}, {5, 2, 2}, {10, 3, 3}, {0x7FFFFFFFu, 4, 4}}
        << std::uint64_t{0x7FFFFFFFu / 10} << std::vector<ExpectedColumn>{{434, Col(1, 4, 4, 4, 4)}, {0, {}}} << 1;
    // 0x00000005 - 0xFFFFFFF5 is 16 in 32-bit arithmetic, so the second sample is 16 ms later and
    // lands in column 1.
    QTest::newRow("the tick wraps at 32 bits")
        << 4350u << std::vector<Sample>{{0xFFFFFFF5u, 7, 7}, {0x00000005u, 8, 8}} << std::uint64_t{1}
        << std::vector<ExpectedColumn>{{433, Col(1, 7, 7, 7, 7)}, {434, Col(1, 8, 8, 8, 8)}} << 2;

    // One sample per 10 ms column, 500 in all, which is 65 more than the chart holds. At the end x
    // = 0 shows column 499 - 434 = 65, whose value is also 65 because each value equals its column
    // number.
    std::vector<Sample> long_run;
    for (std::uint32_t i = 0; i < 500; ++i)
        long_run.push_back({i * 10, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i % 32)});
    QTest::newRow("a full chart scrolls: the oldest columns leave")
        << 4350u << long_run << std::uint64_t{499}
        << std::vector<ExpectedColumn>{{0, Col(1, 65, 65, 65 % 32, 65 % 32)}, {434, Col(1, 499, 499, 499 % 32, 499 % 32)}}
        << 435;
}

// Each row is checked three ways: the samples alone, the same samples with extra clock moves
// between them, and one further sample to show that the history still works after the jump or
// wrap.
void TestGraphSpan::columns()
{
    QFETCH(std::uint32_t, spanMs);
    QFETCH(std::vector<Sample>, samples);
    QFETCH(std::uint64_t, newestColumn);
    QFETCH(std::vector<ExpectedColumn>, expected);
    QFETCH(int, filled);

    GraphSpanHistory span(spanMs);
    for (const Sample &s : samples)
        span.Add(s.Tick, s.LoadWatch, s.FluxTrim);
    QCOMPARE(span.NewestColumnNumber(), newestColumn);
    for (const ExpectedColumn &e : expected) {
        const GraphSpanColumn shown = span.Column(e.X);
        QVERIFY2(shown == e.Column, qPrintable(QStringLiteral("column %1: %2 samples, loadWatch %3..%4, fluxTrim %5..%6")
                                                   .arg(e.X).arg(shown.Samples).arg(shown.LoadWatchMin)
                                                   .arg(shown.LoadWatchMax).arg(shown.FluxTrimMin).arg(shown.FluxTrimMax)));
    }
    // The list above names a few columns; this total shows that the unlisted ones hold no
    // leftovers from before a scroll or jump.
    QCOMPARE(FilledColumns(span), filled);

    // Moving the clock on between the samples, to halfway and to each sample's own tick, puts
    // every sample where it went without.
    GraphSpanHistory moved(spanMs);
    // Each round moves the clock to halfway, then to the sample's tick, then adds the sample. The
    // first sample has no predecessor, so its only move comes before the history has started and
    // must have no effect.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i > 0) {
            // The difference is halved as a signed number so that a step back stays a step back:
            // 900 - 1050 is -150, giving 975. Halved unsigned it would be about 2.1 billion ms
            // ahead and would empty the chart.
            const std::uint32_t last = samples[i - 1].Tick;
            moved.AdvanceTo(last + static_cast<std::uint32_t>(static_cast<std::int32_t>(samples[i].Tick - last) / 2));
        }
        moved.AdvanceTo(samples[i].Tick);
        moved.Add(samples[i].Tick, samples[i].LoadWatch, samples[i].FluxTrim);
    }
    QCOMPARE(moved.NewestColumnNumber(), newestColumn);
    for (int x = 0; x < GraphWidth; ++x)
        QVERIFY2(moved.Column(x) == span.Column(x), qPrintable(QStringLiteral("column %1").arg(x)));

    // After any of these the span goes on normally: one more column's worth of time opens one column.
    const std::uint32_t next = samples.back().Tick + (spanMs + GraphWidth - 1) / GraphWidth;
    // The added time is one column's width rounded up to whole ms: 10 ms for a 4350 ms span and 12
    // ms for 5000 ms (11.49). In the 5 s row 1012 ms * 435 / 5000 is 88, just one after 87.
    span.Add(next, 1000, 31);
    QCOMPARE(span.NewestColumnNumber(), newestColumn + 1);
    QCOMPARE(span.Column(GraphWidth - 1), Col(1, 1000, 1000, 31, 31));
}

void TestGraphSpan::timeMovesTheColumnsWithoutSamples_data()
{
    QTest::addColumn<std::vector<std::uint32_t>>("sampleTicks");
    QTest::addColumn<std::uint32_t>("now");
    QTest::addColumn<std::uint64_t>("newestColumn");
    QTest::addColumn<int>("lastSampleX");
    QTest::addColumn<int>("nextColumnInMs");

    // 4350 ms across 435 columns: 10 ms a column. -1: no sample on the chart, or no wake.
    QTest::newRow("before the first sample nothing moves") << std::vector<std::uint32_t>{} << 10'000u << std::uint64_t{0} << -1 << -1;
    // Both samples are in column 0. At 1000 ms the newest is column 100, so they stand at 434 -
    // 100 = 334, and the next boundary is 1010 ms.
    QTest::newRow("a second without samples is 100 gap columns") << std::vector<std::uint32_t>{0, 4} << 1'000u
                                                                  << std::uint64_t{100} << 334 << 10;
    // 1006 ms is still in column 100, which ends at 1010 ms, so 4 ms remain.
    QTest::newRow("mid-column, the wake is the rest of it") << std::vector<std::uint32_t>{0} << 1'006u << std::uint64_t{100} << 334
                                                             << 4;
    // The 25 ms already counted stay, which is column 2. The next boundary is at 30 ms, so the
    // wake is 5 ms from the new, smaller tick.
    QTest::newRow("a clock that runs back moves nothing") << std::vector<std::uint32_t>{1'000, 1'025} << 900u << std::uint64_t{2}
                                                           << 434 << 5;
    // Column 0 stands at 434 - 434 = 0 and is still visible, so one more move is worth waking for.
    QTest::newRow("the last sample at the left edge still moves off") << std::vector<std::uint32_t>{0} << 4'340u << std::uint64_t{434}
                                                                       << 0 << 10;
    QTest::newRow("once it is off there is nothing to move") << std::vector<std::uint32_t>{0} << 4'350u << std::uint64_t{435} << -1
                                                              << -1;
    // 0x10 - 0xFFFFFFF0 is 32 ms: column 3, sample at x = 431, and 8 ms left until 40.
    QTest::newRow("the tick wraps at 32 bits") << std::vector<std::uint32_t>{0xFFFFFFF0u} << 0x10u << std::uint64_t{3} << 431 << 8;
}

// The history is moved to now before the wake is asked for, since the wake is the rest of the
// column reached by then.
void TestGraphSpan::timeMovesTheColumnsWithoutSamples()
{
    QFETCH(std::vector<std::uint32_t>, sampleTicks);
    QFETCH(std::uint32_t, now);
    QFETCH(std::uint64_t, newestColumn);
    QFETCH(int, lastSampleX);
    QFETCH(int, nextColumnInMs);

    GraphSpanHistory span(4350);
    for (std::uint32_t tick : sampleTicks)
        span.Add(tick, 500, 10);
    span.AdvanceTo(now);
    QCOMPARE(span.NewestColumnNumber(), newestColumn);
    // Going left to right and overwriting leaves the rightmost filled column, that is, the last
    // sample's. It stays -1 if every sample has scrolled off.
    int shownAt = -1;
    for (int x = 0; x < GraphWidth; ++x)
        if (span.Column(x).Samples > 0)
            shownAt = x;
    QCOMPARE(shownAt, lastSampleX);
    const std::optional<std::uint64_t> wake = span.MsToNextColumn(now);
    // No wake is an empty optional, not 0, because 0 means due at once. The table writes it as -1.
    QCOMPARE(wake ? int(*wake) : -1, nextColumnInMs);
    // Asked again later, before anything moved it, the wake is due at once.
    if (wake)
        QCOMPARE(span.MsToNextColumn(now + std::uint32_t(*wake) + 3), std::optional<std::uint64_t>(0));
}

void TestGraphSpan::sampleTicksFollowTheHistory()
{
    GraphSpans spans;
    std::array<std::uint16_t, GraphHistoryLength> lw{};
    std::array<std::uint8_t, GraphHistoryLength> ft{};
    std::uint32_t timeStep = 0;
    // Both calls belong together: SampleTick matches an entry of the arrays to a remembered tick
    // through timeStep, so a sample given to one side only would shift every answer.
    auto add = [&](std::uint32_t tick) {
        AppendGraphSample(lw, ft, timeStep, 0, 0);
        spans.Add(tick, 0, 0);
    };
    for (std::uint32_t n = 0; n < 3; ++n)
        add(100 + n);
    // Before the history scrolls entry 0 is the zero entry of creation.
    QCOMPARE(spans.SampleTick(0, timeStep), std::nullopt);
    // The first sample goes to entry 1, so after three samples entry 3 is the newest and entry 4
    // does not exist yet.
    QCOMPARE(spans.SampleTick(1, timeStep), std::optional<std::uint32_t>(100));
    QCOMPARE(spans.SampleTick(3, timeStep), std::optional<std::uint32_t>(102));
    QCOMPARE(spans.SampleTick(4, timeStep), std::nullopt);
    for (std::uint32_t n = 3; n < 1000; ++n)
        add(100 + n);
    // timeStep stops growing once the arrays are full; from then on each new sample shifts the
    // entries one place left.
    QCOMPARE(timeStep, std::uint32_t(GraphWidth));
    // 1000 samples: entry 0 holds sample 1000 - 1 - 435, the newest entry the last one.
    QCOMPARE(spans.SampleTick(0, timeStep), std::optional<std::uint32_t>(100 + 564));
    QCOMPARE(spans.SampleTick(GraphWidth, timeStep), std::optional<std::uint32_t>(100 + 999));
    // Every span took every sample.
    for (std::size_t choice = 1; choice < GraphSpanChoicesMs.size(); ++choice)
        QVERIFY(spans.Span(choice).Started());
}

void TestGraphSpan::age_data()
{
    QTest::addColumn<std::uint64_t>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << std::uint64_t{0} << "0 ms";
    QTest::newRow("999 ms") << std::uint64_t{999} << "999 ms";
    QTest::newRow("1 s") << std::uint64_t{1000} << "1.00 s";
    // Rounding would give 12.35 s here and 60.00 s in the next row, so the text cuts off instead.
    QTest::newRow("hundredths truncated") << std::uint64_t{12'349} << "12.34 s";
    QTest::newRow("just below a minute") << std::uint64_t{59'999} << "59.99 s";
    QTest::newRow("a minute") << std::uint64_t{60'000} << "1 min 00 s";
    // From a minute on, the rest is shown in whole seconds with two digits: 305400 ms is 5 min and
    // 5.4 s, and the 0.4 s is dropped.
    QTest::newRow("5 min 5 s") << std::uint64_t{305'400} << "5 min 05 s";
}

void TestGraphSpan::age()
{
    QFETCH(std::uint64_t, ms);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatGraphAge(ms)), text);
}

void TestGraphSpan::readoutText_data()
{
    QTest::addColumn<GraphReadout>("readout");
    QTest::addColumn<QString>("text");

    // The fields are age in ms, sample count, lowest and highest loadWatch, lowest and highest
    // fluxTrim, and whether a span is shown. The count appears in the text only for a span.
    QTest::newRow("one sample") << GraphReadout{840, 1, 512, 512, 20, 20, false}
                                << "840 ms ago\nloadWatch 512\nfluxTrim 20";
    QTest::newRow("span range") << GraphReadout{2'500, 5, 480, 530, 18, 20, true}
                                << "2.50 s ago, 5 samples\nloadWatch 480..530\nfluxTrim 18..20";
    QTest::newRow("span, one sample") << GraphReadout{61'000, 1, 7, 7, 0, 0, true}
                                      << "1 min 01 s ago, 1 sample\nloadWatch 7\nfluxTrim 0";
    // Each reading decides for itself between one number and a range: equal ends give 1023,
    // different ends give 0..31.
    QTest::newRow("span, flat loadWatch, moving fluxTrim")
        << GraphReadout{0, 2, 1023, 1023, 0, 31, true} << "0 ms ago, 2 samples\nloadWatch 1023\nfluxTrim 0..31";
    QTest::newRow("gap") << GraphReadout{4'000, 0, 0, 0, 0, 0, true} << "4.00 s ago\nno samples";
    QTest::newRow("one sample, two marks") << GraphReadout{840, 1, 512, 512, 20, 20, false, {"Set CHOPCONF", "Rotate 3200 pps"}}
                                           << "840 ms ago\nloadWatch 512\nfluxTrim 20\nSet CHOPCONF\nRotate 3200 pps";
    // Marks follow the sample lines even where there are no samples.
    QTest::newRow("gap with a mark") << GraphReadout{4'000, 0, 0, 0, 0, 0, true, {"Stop"}} << "4.00 s ago\nno samples\nStop";
}

void TestGraphSpan::readoutText()
{
    QFETCH(GraphReadout, readout);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(GraphReadoutText(readout)), text);
}

void TestGraphSpan::marksStandAtTheirFirstSample()
{
    // The per-sample chart through its first samples and its scrolling: each mark stands on
    // the column that holds the first sample taken after it, for as long as that sample is
    // drawn (the newest entry is not), and nowhere else. Values are unique across the run,
    // so the column is found by its value.
    std::array<std::uint16_t, GraphHistoryLength> lw{};
    std::array<std::uint8_t, GraphHistoryLength> ft{};
    std::uint32_t timeStep = 0;
    GraphSpans spans;
    GraphMarks marks;
    // Zero can serve as "no sample yet" because the values in this test start at 2.
    std::vector<std::uint16_t> firstValue; // of mark i; 0 until its sample came
    marks.Add("before the first sample", spans, 0);
    firstValue.push_back(0);
    int shownAfterScrolling = 0;
    for (int i = 1; i <= 1300; ++i) {
        const auto value = std::uint16_t(i + 1);
        AppendGraphSample(lw, ft, timeStep, value, 0);
        spans.Add(std::uint32_t(i), value, 0);
        // Gives this sample's value to each mark still waiting. It runs before a new mark is added
        // below, so that mark waits for the next sample.
        for (std::uint16_t &first : firstValue)
            if (first == 0)
                first = value;
        // Marks after samples 3 and 4 test neighbouring columns on a chart that is still filling;
        // every 97th sample spreads the others over the scrolling part.
        if (i % 97 == 0 || i == 3 || i == 4) {
            marks.Add("after sample " + std::to_string(i), spans, std::uint32_t(i));
            firstValue.push_back(0);
        }
        const GraphReadingView view{lw, ft, timeStep, &spans, 0, &marks};
        QCOMPARE(marks.Count(), firstValue.size());
        for (std::size_t m = 0; m < marks.Count(); ++m) {
            const std::optional<int> column = GraphMarkColumn(view, marks[m]);
            // The search ends before entry timeStep, the newest one, which is not drawn yet. A
            // mark therefore appears one sample after its first sample arrived.
            const auto drawn = std::find(lw.begin(), lw.begin() + timeStep, firstValue[m]);
            const QString what = QString::fromStdString(marks[m].Text) + QStringLiteral(" at sample %1").arg(i);
            // The zero test is needed on its own: entry 0 is zero until the chart scrolls, so a
            // search for 0 would find it and wrongly expect a column.
            if (firstValue[m] == 0 || drawn == lw.begin() + timeStep) {
                QVERIFY2(!column, qPrintable(what));
            } else {
                QVERIFY2(column && *column == int(drawn - lw.begin()), qPrintable(what));
                shownAfterScrolling += i > GraphHistoryLength ? 1 : 0;
            }
        }
    }
    // Without this the test could pass with no mark shown after scrolling, as the loop also
    // accepts marks without a column.
    QVERIFY(shownAfterScrolling > 1000);
}

void TestGraphSpan::marksStandInTheColumnOfTheirMoment_data()
{
    QTest::addColumn<int>("span");
    QTest::newRow("5 s") << 1;
    QTest::newRow("60 s") << 3;
}

void TestGraphSpan::marksStandInTheColumnOfTheirMoment()
{
    // A span chart: a mark stands in the column of its moment, as a sample taken then does,
    // while the columns move on with samples and with a pause in them, until it scrolls off.
    QFETCH(int, span);
    GraphSpans spans;
    GraphMarks marks;
    std::array<std::uint16_t, GraphHistoryLength> lw{};
    std::array<std::uint8_t, GraphHistoryLength> ft{};
    // The arrays stay zero and the time step stays 0, since a span's columns come from the span
    // history and not from the per-sample values.
    const GraphReadingView view{lw, ft, 0, &spans, std::size_t(span), &marks};
    const GraphSpanHistory &history = spans.Span(std::size_t(span));
    // Finds a mark's column through the sample taken with it. Other samples are 100, so a value of
    // 901 or more is its column's maximum even when many samples share that column.
    auto columnOf = [&](std::uint16_t value) -> std::optional<int> {
        for (int x = 0; x < GraphWidth; ++x)
            if (history.Column(x).Samples > 0 && history.Column(x).LoadWatchMax == value)
                return x;
        return std::nullopt;
    };
    const std::uint32_t spanMs = GraphSpanChoicesMs[std::size_t(span)];
    bool seenAll = false;
    bool goneAll = false;
    std::uint32_t tick = 5000;
    for (int step = 0; tick < 5000 + 3 * spanMs; ++step, tick += 7) {
        // A quarter of the span is skipped, 1250 ms for 5 s, which leaves the first two marks on
        // the chart with a gap behind them. The third mark follows one step later.
        if (step == 300)
            tick += spanMs / 4; // the polling stopped a while: no samples, time moves on
        // A mark and a sample of its own value at the same moment.
        const bool marked = step == 10 || step == 200 || step == 301;
        if (marked)
            marks.Add("mark " + std::to_string(step), spans, tick);
        // The mark was added just before, so the first one gives 900 + 1 = 901. That matches 901 +
        // m for m = 0 in the check below.
        spans.Add(tick, marked ? std::uint16_t(900 + marks.Count()) : std::uint16_t(100), 0);
        bool allShown = marks.Count() == 3;
        bool noneShown = true;
        for (std::size_t m = 0; m < marks.Count(); ++m) {
            const std::optional<int> expected = columnOf(std::uint16_t(901 + m));
            const std::optional<int> column = GraphMarkColumn(view, marks[m]);
            QVERIFY2(column == expected, qPrintable(QStringLiteral("mark %1 at step %2").arg(m).arg(step)));
            allShown = allShown && column;
            noneShown = noneShown && !column;
        }
        seenAll = seenAll || allShown;
        // Set anew at each step, so what counts is the last step: the loop runs for three spans,
        // long enough for the third mark to leave too. seenAll instead keeps any earlier success.
        goneAll = marks.Count() == 3 && noneShown;
    }
    QVERIFY(seenAll);
    QVERIFY(goneAll);
}

void TestGraphSpan::readoutNamesTheMarksNearIt_data()
{
    // Marks after samples 20 and 21 stand on columns 21 and 22.
    QTest::addColumn<int>("x");
    QTest::addColumn<QStringList>("named");
    // A mark is named up to two columns away: from 19, the mark on 21 is 2 away and the one on 22
    // is 3 away, so only the first is listed.
    QTest::newRow("two columns left of the first") << 19 << QStringList{"Set CHOPCONF"};
    QTest::newRow("on the first") << 21 << QStringList{"Set CHOPCONF", "Rotate 3200 pps"};
    QTest::newRow("two columns right of the second") << 24 << QStringList{"Rotate 3200 pps"};
    QTest::newRow("three columns right of the second") << 25 << QStringList{};
}

void TestGraphSpan::readoutNamesTheMarksNearIt()
{
    QFETCH(int, x);
    QFETCH(QStringList, named);
    std::array<std::uint16_t, GraphHistoryLength> lw{};
    std::array<std::uint8_t, GraphHistoryLength> ft{};
    std::uint32_t timeStep = 0;
    GraphSpans spans;
    GraphMarks marks;
    for (std::uint32_t i = 1; i <= 40; ++i) {
        AppendGraphSample(lw, ft, timeStep, 300, 9);
        spans.Add(i, 300, 9);
        if (i == 20)
            marks.Add("Set CHOPCONF", spans, i);
        if (i == 21)
            marks.Add("Rotate 3200 pps", spans, i);
    }
    // The clock is given as 40, the tick of the last sample, and all columns asked for are well
    // inside the 40 entries.
    const std::optional<GraphReadout> readout = GraphReadoutAt({lw, ft, timeStep, &spans, 0, &marks}, x, 40);
    QVERIFY(readout);
    QStringList texts;
    for (const std::string &text : readout->Marks)
        texts << QString::fromStdString(text);
    QCOMPARE(texts, named);
}

void TestGraphSpan::readoutOfAColumn()
{
    GraphSpans spans;
    std::array<std::uint16_t, GraphHistoryLength> lw{};
    std::array<std::uint8_t, GraphHistoryLength> ft{};
    std::uint32_t timeStep = 0;
    // Three samples 2 ms apart, then one a second later.
    const std::vector<Sample> samples{{10'000, 100, 3}, {10'002, 700, 9}, {10'004, 400, 6}, {11'004, 50, 1}};
    for (const Sample &s : samples) {
        AppendGraphSample(lw, ft, timeStep, s.LoadWatch, s.FluxTrim);
        spans.Add(s.Tick, s.LoadWatch, s.FluxTrim);
    }
    GraphReadingView view{lw, ft, timeStep, &spans, 0};
    const std::uint32_t now = 11'504;

    // Per sample: column 2 is the second sample; the newest (entry 4) is not drawn yet.
    const std::optional<GraphReadout> second = GraphReadoutAt(view, 2, now);
    QVERIFY(second);
    QCOMPARE(QString::fromStdString(GraphReadoutText(*second)), QString("1.50 s ago\nloadWatch 700\nfluxTrim 9"));
    QVERIFY(!GraphReadoutAt(view, 0, now)); // the zero entry of creation
    QVERIFY(!GraphReadoutAt(view, 4, now));
    QVERIFY(!GraphReadoutAt(view, -1, now));
    QVERIFY(!GraphReadoutAt(view, GraphWidth, now));

    // 5 s: the first three share the column 87 places before the newest (1000 ms = 87 columns).
    view.SpanChoice = 1;
    // The fourth sample is 1004 ms after the first: 1004 * 435 / 5000 is 87. The columns stand
    // where that sample left them, although now is 500 ms later, because nothing advanced the
    // spans.
    const std::optional<GraphReadout> range = GraphReadoutAt(view, GraphWidth - 1 - 87, now);
    QVERIFY(range);
    // That column ends at 11 ms after the first sample: 1504 - 11 = 1493 ms ago.
    QCOMPARE(QString::fromStdString(GraphReadoutText(*range)),
             QString("1.49 s ago, 3 samples\nloadWatch 100..700\nfluxTrim 3..9"));
    // A gap between samples still gives a readout, with a count of 0, while a place before the
    // first sample gives none at all.
    const std::optional<GraphReadout> gap = GraphReadoutAt(view, GraphWidth - 2, now);
    QVERIFY(gap);
    QCOMPARE(gap->Samples, 0u);
    QVERIFY(!GraphReadoutAt(view, GraphWidth - 1 - 88, now)); // before the first sample
}

void TestGraphSpan::pictureCaption_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<std::optional<CalendarTime>>("newest");
    QTest::addColumn<QString>("text");

    // Choice 0 is the per-sample chart; the others index the spans. The date is fixed in the
    // table, so the text does not depend on the local clock.
    QTest::newRow("every sample") << 0 << std::optional(CalendarTime{2026, 12, 25, 14, 31, 7})
                                  << "Every sample, newest 2026-12-25 14:31:07";
    QTest::newRow("5 s, fields padded") << 1 << std::optional(CalendarTime{2027, 1, 2, 3, 4, 5}) << "Span 5 s, newest 2027-01-02 03:04:05";
    QTest::newRow("5 min at midnight") << 4 << std::optional(CalendarTime{2026, 3, 1, 0, 0, 0}) << "Span 5 min, newest 2026-03-01 00:00:00";
    QTest::newRow("no samples yet") << 2 << std::optional<CalendarTime>() << "Span 20 s, no samples";
    QTest::newRow("every sample, none yet") << 0 << std::optional<CalendarTime>() << "Every sample, no samples";
}

void TestGraphSpan::pictureCaption()
{
    QFETCH(int, choice);
    QFETCH(std::optional<CalendarTime>, newest);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(GraphPictureCaption(std::size_t(choice), newest)), text);
}

void TestGraphSpan::spanChartStrokes()
{
    GraphSpanHistory span(4350);
    span.Add(0, 512, 20);
    span.Add(3, 100, 31);
    span.Add(30, 1023, 0); // two gap columns before it
    // A new QImage holds undefined pixels, so the background checks below rely on the renderer
    // painting the whole picture. RGB32 pixels read back fully opaque, as QColor::rgb() gives
    // them, so colours can be compared exactly.
    QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
    const std::array<std::uint16_t, GraphHistoryLength> lw{};
    const std::array<std::uint8_t, GraphHistoryLength> ft{};
    RenderSpanGraph(image, {lw, ft, 0, 0, 0, 0, 0}, span);

    // Collects the rows of one column that have exactly this colour, top to bottom. A blended or
    // antialiased stroke would not match.
    auto rows = [&](int x, QColor color) {
        std::vector<int> found;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == color.rgb())
                found.push_back(y);
        return found;
    };
    auto run = [](int from, int to) {
        std::vector<int> r;
        for (int y = from; y <= to; ++y)
            r.push_back(y);
        return r;
    };
    // Column 431 (the first): loadWatch 100..512 is rows 113..204, fluxTrim 20..31 rows 0..77 over it.
    const int first = GraphWidth - 4;
    // fluxTrim takes 7 rows a step up from row 217: 31 is row 0 and 20 is 217 - 140 = 77.
    // loadWatch starts at row 113, so neither stroke hides the other and both can be compared
    // whole.
    QCOMPARE(rows(first, FluxTrimColor), run(0, 77));
    QCOMPARE(rows(first, LoadWatchColor), run(113, 204));
    // Gap columns draw nothing.
    for (int x : {GraphWidth - 3, GraphWidth - 2})
        QVERIFY(rows(x, LoadWatchColor).empty() && rows(x, FluxTrimColor).empty());
    // One sample is one pixel each: loadWatch 1023 on row 0, fluxTrim 0 on row 217.
    QCOMPARE(rows(GraphWidth - 1, LoadWatchColor), std::vector<int>{0});
    QCOMPARE(rows(GraphWidth - 1, FluxTrimColor), std::vector<int>{217});
    // Columns before the first sample show the background and grid only.
    QVERIFY(rows(100, LoadWatchColor).empty() && rows(100, FluxTrimColor).empty());
}

// Runs without a GUI application, which painting strokes into a QImage does not need. A test that
// draws text would need one for its fonts.
QTEST_GUILESS_MAIN(TestGraphSpan)
#include "tst_graph_span.moc"
