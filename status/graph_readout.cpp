#include "status/graph_readout.h"

#include <cstdio>
#include <cstdlib>

namespace evalq74::status {

namespace {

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
    if (readout.Samples == 0) {
        text += "\nno samples";
        for (const std::string &mark : readout.Marks)
            text += "\n" + mark;
        return text;
    }
    if (readout.InSpan)
        text += ", " + std::to_string(readout.Samples) + (readout.Samples == 1 ? " sample" : " samples");
    text += "\nloadWatch " + ValueText(readout.LoadWatchMin, readout.LoadWatchMax);
    text += "\nfluxTrim " + ValueText(readout.FluxTrimMin, readout.FluxTrimMax);
    for (const std::string &mark : readout.Marks)
        text += "\n" + mark;
    return text;
}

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
    if (!span.Started() || column > newest || newest - column >= static_cast<std::uint64_t>(GraphWidth))
        return std::nullopt;
    return GraphWidth - 1 - static_cast<int>(newest - column);
}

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
