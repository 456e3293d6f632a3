/*
 * Turns a pointer position on the chart into words: how old a column is, which values it holds,
 * which marks stand near it and which bars or lines lie under it. Span choice 0 reads the
 * per-sample histories directly, while higher choices read the columns a span has already
 * gathered, so most lookups here branch on that first. GraphMarkColumn is the one place that turns
 * a mark into a column; the list of columns and the readout's nearby marks both go through it and
 * so agree. Positions outside the chart or without data give an empty result.
 */
#include "status/graph_readout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace evalq74::status {

namespace {

// A range collapses to one number when both ends agree, so 300 and 300 give "300", while 300 and
// 320 give "300..320".
std::string ValueText(unsigned low, unsigned high)
{
    return low == high ? std::to_string(low) : std::to_string(low) + ".." + std::to_string(high);
}

} // namespace

std::string FormatGraphAge(std::uint64_t ms)
{
    char text[48];
    if (ms < 1000)
        std::snprintf(text, sizeof text, "%llu ms", static_cast<unsigned long long>(ms));
    else if (ms < 60'000)
        std::snprintf(text, sizeof text, "%llu.%02llu s", static_cast<unsigned long long>(ms / 1000),
                      static_cast<unsigned long long>(ms % 1000 / 10));
    else
        std::snprintf(text, sizeof text, "%llu min %02llu s", static_cast<unsigned long long>(ms / 60'000),
                      static_cast<unsigned long long>(ms / 1000 % 60));
    return text;
}

std::string GraphReadoutText(const GraphReadout &readout)
{
    std::string text = FormatGraphAge(readout.AgeMs) + " ago";
    // With no samples the minimum and maximum mean nothing, so the values are left out, but marks
    // are still listed.
    if (readout.Samples == 0) {
        text += "\nno samples";
        for (const std::string &mark : readout.Marks)
            text += "\n" + mark;
        return text;
    }
    // A per-sample readout stands for exactly one sample, so the count is worth showing for spans
    // only.
    if (readout.InSpan)
        text += ", " + std::to_string(readout.Samples) + (readout.Samples == 1 ? " sample" : " samples");
    text += "\nloadWatch " + ValueText(readout.LoadWatchMin, readout.LoadWatchMax);
    text += "\nfluxTrim " + ValueText(readout.FluxTrimMin, readout.FluxTrimMax);
    for (const std::string &mark : readout.Marks)
        text += "\n" + mark;
    return text;
}

// Gives the column where a mark stands now, or nothing once it has scrolled off the left edge or
// before its column is drawn. Since the position is derived from counts and not from ticks, it
// moves in step with the lines.
std::optional<int> GraphMarkColumn(const GraphReadingView &view, const GraphMark &mark)
{
    if (!view.Spans)
        return std::nullopt;
    if (view.SpanChoice == 0) {
        // The first sample after the mark; the newest entry is not drawn yet.
        const std::uint64_t samples = view.Spans->Samples();
        const std::uint64_t first = mark.SamplesBefore + 1;
        if (first > samples)
            return std::nullopt;
        // The newest sample is history entry TimeStep, so one taken back samples earlier is entry
        // TimeStep - back. With SamplesBefore 99, 105 samples and TimeStep 50, first is 100, back
        // is 5 and the column is 45.
        const std::uint64_t back = samples - first;
        if (back < 1 || back > view.TimeStep)
            return std::nullopt;
        return static_cast<int>(view.TimeStep - back);
    }
    if (view.SpanChoice >= GraphSpanChoicesMs.size())
        return std::nullopt;
    const GraphSpanHistory &span = view.Spans->Span(view.SpanChoice);
    const std::uint64_t column = mark.SpanColumns[view.SpanChoice - 1];
    const std::uint64_t newest = span.NewestColumnNumber();
    // Testing column > newest first keeps the unsigned subtraction after it from wrapping to a
    // huge distance.
    if (!span.Started() || column > newest || newest - column >= static_cast<std::uint64_t>(GraphWidth))
        return std::nullopt;
    // The newest span column sits at the right edge: a mark at column number 200 when the newest
    // is 210 stands ten columns left of it.
    return GraphWidth - 1 - static_cast<int>(newest - column);
}

// Marks without a column are skipped, so positions in the result don't match mark indices; marks
// that share a column repeat it.
std::vector<int> GraphMarkColumns(const GraphReadingView &view)
{
    std::vector<int> columns;
    if (!view.Marks)
        return columns;
    for (std::size_t i = 0; i < view.Marks->Count(); ++i)
        if (const std::optional<int> x = GraphMarkColumn(view, (*view.Marks)[i]))
            columns.push_back(*x);
    return columns;
}

namespace {

// A mark is one pixel wide, so it counts up to GraphMarkReach columns to either side. Texts come
// oldest first.
std::vector<std::string> MarksNear(const GraphReadingView &view, int x)
{
    std::vector<std::string> texts;
    if (!view.Marks)
        return texts;
    for (std::size_t i = 0; i < view.Marks->Count(); ++i) {
        const GraphMark &mark = (*view.Marks)[i];
        const std::optional<int> column = GraphMarkColumn(view, mark);
        if (column && std::abs(*column - x) <= GraphMarkReach)
            texts.push_back(mark.Text);
    }
    return texts;
}

} // namespace

std::optional<GraphReadout> GraphReadoutAt(const GraphReadingView &view, int x, std::uint32_t nowMs)
{
    if (!view.Spans || x < 0 || x >= GraphWidth)
        return std::nullopt;
    if (view.SpanChoice == 0) {
        // Column x shows history entry x; the newest entry is not drawn yet.
        const auto index = static_cast<std::uint32_t>(x);
        if (index >= view.TimeStep)
            return std::nullopt;
        const std::optional<std::uint32_t> tick = view.Spans->SampleTick(index, view.TimeStep);
        if (!tick)
            return std::nullopt;
        // The unsigned difference stays right when the tick counter wraps: now 5 and tick
        // 4294967291 give 10. Read as signed, a sample ticked after nowMs turns negative and is
        // shown as age 0.
        const auto passed = static_cast<std::int32_t>(nowMs - *tick);
        GraphReadout readout;
        readout.AgeMs = passed > 0 ? static_cast<std::uint64_t>(passed) : 0;
        readout.Samples = 1;
        readout.LoadWatchMin = readout.LoadWatchMax = view.LoadWatchLine[index];
        readout.FluxTrimMin = readout.FluxTrimMax = view.FluxTrimLine[index];
        readout.Marks = MarksNear(view, x);
        return readout;
    }
    if (view.SpanChoice >= GraphSpanChoicesMs.size())
        return std::nullopt;
    const GraphSpanHistory &span = view.Spans->Span(view.SpanChoice);
    const std::optional<std::uint64_t> age = span.AgeMs(x, nowMs);
    if (!age)
        return std::nullopt;
    const GraphSpanColumn column = span.Column(x);
    return GraphReadout{*age, column.Samples, column.LoadWatchMin, column.LoadWatchMax,
                        column.FluxTrimMin, column.FluxTrimMax, true, MarksNear(view, x)};
}

// Parts can overlap, so several may be returned, bars before lines. Bars need an exact hit,
// whereas lines get GraphLineReach rows of slack above and below.
std::vector<GraphPart> GraphPartsAt(const GraphReadingView &view, const GraphBarSettings &bars, int x, int y, int height)
{
    std::vector<GraphPart> parts;
    if (x < 0 || x >= GraphWidth || y < 0 || y >= height)
        return parts;
    // The bars' columns as the painter lays them out at the chart's right edge.
    const GraphBarRows current = CurrentBarRows(bars.CurrentScale, bars.CurrentMinIndex);
    const GraphBarRows window = LoadWatchWindowRows(bars.FTMin, bars.FTMax, height);
    if (x >= GraphWidth - 15 && x < GraphWidth - 8 && y >= current.Top && y < current.Bottom)
        parts.push_back(GraphPart::CurrentBar);
    if (x >= GraphWidth - 8 && x < GraphWidth - 1 && y >= window.Top && y < window.Bottom)
        parts.push_back(GraphPart::WindowBar);

    // The rows each line covers in column x: a span's stroke, or the per-sample line's
    // segments into and out of the column.
    auto near = [y](std::int64_t top, std::int64_t bottom) { return y >= top - GraphLineReach && y <= bottom + GraphLineReach; };
    if (view.SpanChoice == 0) {
        // A line needs two points to have a segment, so a single sample offers nothing to hit.
        if (!view.Spans || view.TimeStep < 2 || x >= static_cast<int>(view.TimeStep))
            return parts;
        const int first = std::max(x - 1, 0);
        const int last = std::min(x + 1, static_cast<int>(view.TimeStep) - 1);
        // Takes the highest and lowest row among the entry and its neighbours, so a steep segment
        // is hit along its whole length: rows 40, 10 and 25 cover 10 to 40.
        auto rows = [&](auto rowOf) {
            std::int64_t top = rowOf(first);
            std::int64_t bottom = top;
            for (int i = first; i <= last; ++i) {
                top = std::min<std::int64_t>(top, rowOf(i));
                bottom = std::max<std::int64_t>(bottom, rowOf(i));
            }
            return std::pair{top, bottom};
        };
        const auto [lwTop, lwBottom] = rows([&](int i) { return LoadWatchRow(view.LoadWatchLine[static_cast<std::size_t>(i)], height); });
        const auto [ftTop, ftBottom] = rows([&](int i) { return FluxTrimRow(view.FluxTrimLine[static_cast<std::size_t>(i)]); });
        if (near(lwTop, lwBottom))
            parts.push_back(GraphPart::LoadWatchLine);
        if (near(ftTop, ftBottom))
            parts.push_back(GraphPart::FluxTrimLine);
        return parts;
    }
    if (!view.Spans || view.SpanChoice >= GraphSpanChoicesMs.size())
        return parts;
    const GraphSpanColumn column = view.Spans->Span(view.SpanChoice).Column(x);
    // An empty column has no stroke, so its minimum and maximum must not be tested.
    if (column.Samples == 0)
        return parts;
    // Rows count downwards, so the largest value gives the top row.
    if (near(LoadWatchRow(column.LoadWatchMax, height), LoadWatchRow(column.LoadWatchMin, height)))
        parts.push_back(GraphPart::LoadWatchLine);
    if (near(FluxTrimRow(column.FluxTrimMax), FluxTrimRow(column.FluxTrimMin)))
        parts.push_back(GraphPart::FluxTrimLine);
    return parts;
}

std::string GraphPartText(GraphPart part, const GraphBarSettings &bars)
{
    switch (part) {
    case GraphPart::CurrentBar: {
        // As the bar is drawn: CS shifted right by the FTIMIN index + 1.
        const std::uint32_t shift = bars.CurrentMinIndex + 1u;
        // Shifting a 32-bit value by 32 or more is undefined in C++, hence the guard. CS 16 with
        // index 1 shifts by 2 and gives 4.
        const std::uint32_t minimum = shift < 32 ? bars.CurrentScale >> shift : 0;
        const char *const fraction = bars.CurrentMinIndex == 0 ? " (1/2 CS)" : bars.CurrentMinIndex == 1 ? " (1/4 CS)" : "";
        return "Orange bar: the current range, from the current scale CS " + std::to_string(bars.CurrentScale)
               + "\ndown to the minimum current FTIMIN sets, " + std::to_string(minimum) + fraction + "; red scale";
    }
    case GraphPart::WindowBar: {
        const std::uint64_t lower = 32 * std::uint64_t{bars.FTMin};
        // FTMAX is a width above FTMIN, not an upper limit: FTMIN 4 and FTMAX 3 give 128 to 256.
        // The 64-bit sum can't wrap for any field values.
        const std::uint64_t upper = 32 * (std::uint64_t{bars.FTMin} + bars.FTMax + 1);
        return "Light blue bar: the loadWatch window FTMIN and FTMAX set,\nloadWatch " + std::to_string(lower) + " to "
               + std::to_string(upper) + " (32 x FTMIN to 32 x (FTMIN + FTMAX + 1)); blue scale";
    }
    case GraphPart::LoadWatchLine:
        return "Blue line: loadWatch, the chip's load value (0 to 1023, blue scale)";
    case GraphPart::FluxTrimLine:
        return "Red line: fluxTrim, the chip's current value (0 to 31, red scale)";
    }
    return {};
}

// Choice 0 and choices past the list both take the first name, without the "Span" prefix.
std::string GraphPictureCaption(std::size_t spanChoice, const std::optional<CalendarTime> &newest)
{
    std::string text = spanChoice == 0 || spanChoice >= GraphSpanNames.size()
                           ? std::string(GraphSpanNames[0])
                           : "Span " + std::string(GraphSpanNames[spanChoice]);
    if (!newest)
        return text + ", no samples";
    char time[64];
    std::snprintf(time, sizeof time, ", newest %04d-%02d-%02d %02d:%02d:%02d", newest->Year, newest->Month, newest->Day,
                  newest->Hour, newest->Minute, newest->Second);
    return text + time;
}

} // namespace evalq74::status
