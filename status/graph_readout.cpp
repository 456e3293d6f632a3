/*
 * Turns a chart column into the text that describes it. GraphReadoutAt finds the samples behind
 * column x, either one entry of the plain history (span choice 0) or a column of a longer span
 * that sums up several samples, and GraphReadoutText formats the result. An empty optional means
 * there is nothing to read at that column. GraphPictureCaption works apart from these and uses
 * only its arguments.
 */
#include "status/graph_readout.h"

#include <cstdio>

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
    // Integer division cuts off rather than rounds, so a unit never overflows into the next: 59999
    // ms gives "59.99 s", not "60.00 s", and 61500 ms gives "1 min 01 s".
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
    // A span column can have an age yet hold no samples; its minima and maxima are then left out.
    if (readout.Samples == 0)
        return text + "\nno samples";
    if (readout.InSpan)
        text += ", " + std::to_string(readout.Samples) + (readout.Samples == 1 ? " sample" : " samples");
    text += "\nloadWatch " + ValueText(readout.LoadWatchMin, readout.LoadWatchMax);
    text += "\nfluxTrim " + ValueText(readout.FluxTrimMin, readout.FluxTrimMax);
    return text;
}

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
        // The unsigned difference stays right when the 32-bit tick counter wraps: tick 0xFFFFFFF0
        // and now 0x10 give 32 ms. A tick later than now comes out negative and is shown as age 0.
        const auto passed = static_cast<std::int32_t>(nowMs - *tick);
        GraphReadout readout;
        readout.AgeMs = passed > 0 ? static_cast<std::uint64_t>(passed) : 0;
        readout.Samples = 1;
        readout.LoadWatchMin = readout.LoadWatchMax = view.LoadWatchLine[index];
        readout.FluxTrimMin = readout.FluxTrimMax = view.FluxTrimLine[index];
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
                        column.FluxTrimMin, column.FluxTrimMax, true};
}

std::string GraphPictureCaption(std::size_t spanChoice, const std::optional<CalendarTime> &newest)
{
    // An out-of-range choice falls back to the first name, which takes no "Span " prefix.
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
