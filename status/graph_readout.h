#pragma once

#include "status/graph_marks.h"
#include "status/graph_span.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace evalq74::status {

/// What the chart shows in one column, for the hover readout.
struct GraphReadout {
    /// Milliseconds from the column's newest moment to now.
    std::uint64_t AgeMs = 0;
    /// The column's samples (one in the per-sample chart); 0 for a gap.
    std::uint32_t Samples = 0;
    /// Lowest and highest loadWatch value (equal in the per-sample chart).
    std::uint16_t LoadWatchMin = 0;
    /// Highest loadWatch value.
    std::uint16_t LoadWatchMax = 0;
    /// Lowest fluxTrim value.
    std::uint8_t FluxTrimMin = 0;
    /// Highest fluxTrim value.
    std::uint8_t FluxTrimMax = 0;
    /// The column belongs to a time span (it names its sample count).
    bool InSpan = false;
    /// The texts of the marks at the column, oldest first.
    std::vector<std::string> Marks{};
};

/// "340 ms", "12.34 s" or "4 min 05 s".
std::string FormatGraphAge(std::uint64_t ms);

/// The readout's lines: the age, then "loadWatch V" and "fluxTrim V" (a span gives "LO..HI"),
/// then each mark's text.
std::string GraphReadoutText(const GraphReadout &readout);

/// The per-sample history and the spans as the chart shows them (live or frozen by a pause).
struct GraphReadingView {
    /// loadWatch history.
    std::span<const std::uint16_t, GraphHistoryLength> LoadWatchLine;
    /// fluxTrim history.
    std::span<const std::uint8_t, GraphHistoryLength> FluxTrimLine;
    /// Index of the newest sample of the histories.
    std::uint32_t TimeStep = 0;
    /// Spans and the ticks of the per-sample history.
    const GraphSpans *Spans = nullptr;
    /// Index into GraphSpanChoicesMs; 0 is the per-sample chart.
    std::size_t SpanChoice = 0;
    /// The marks of what was done; none when null.
    const GraphMarks *Marks = nullptr;
};

/// Columns either side of a mark where the pointer counts as on it: a one-pixel mark is hard
/// to hit exactly.
inline constexpr int GraphMarkReach = 2;

/// The column where mark stands on view: at its first sample in the per-sample chart, in the
/// column of its moment in a span. nullopt while that sample or column has not come yet or
/// once it has scrolled off.
std::optional<int> GraphMarkColumn(const GraphReadingView &view, const GraphMark &mark);

/// The columns of all marks on view, oldest first, for drawing.
std::vector<int> GraphMarkColumns(const GraphReadingView &view);

/// The readout of chart column x at tick nowMs, with the marks within GraphMarkReach of it;
/// nullopt where the chart shows no sample yet.
std::optional<GraphReadout> GraphReadoutAt(const GraphReadingView &view, int x, std::uint32_t nowMs);

/// The register settings the chart's bars show.
struct GraphBarSettings {
    /// CS of LWCSCONF.
    std::uint32_t CurrentScale = 0;
    /// Item index of the FTIMIN list (0 = 1/2 CS, 1 = 1/4 CS).
    std::uint32_t CurrentMinIndex = 0;
    /// FTMIN of FTCONF.
    std::uint32_t FTMin = 0;
    /// FTMAX of FTCONF.
    std::uint32_t FTMax = 0;
};

/// What the chart explains at a point of it.
enum class GraphPart { CurrentBar, WindowBar, LoadWatchLine, FluxTrimLine };

/// Rows either side of a line where the pointer counts as on it.
inline constexpr int GraphLineReach = 2;

/// The parts of the chart at (x, y) on a chart of height rows, bars first: the bar drawn there,
/// and each line drawn within GraphLineReach rows of y in column x.
std::vector<GraphPart> GraphPartsAt(const GraphReadingView &view, const GraphBarSettings &bars, int x, int y, int height);

/// What part shows, with the values the settings give it: "Orange bar: the current range ...".
std::string GraphPartText(GraphPart part, const GraphBarSettings &bars);

/// A moment of the local calendar and clock, to the second.
struct CalendarTime {
    int Year = 0;
    /// 1 to 12.
    int Month = 0;
    /// 1 to 31.
    int Day = 0;
    /// 0 to 23.
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

/// The line the saved picture carries below the chart: the span on view (an index into
/// GraphSpanChoicesMs) and the time of its newest column, as "Span 5 s, newest 2026-12-25
/// 14:31:07" or "Every sample, newest ..."; "..., no samples" when the chart shows none yet. The
/// same in every locale.
std::string GraphPictureCaption(std::size_t spanChoice, const std::optional<CalendarTime> &newest);

/// The chart's data as a pause found it: copies of both histories and of every span.
struct FrozenGraph {
    /// loadWatch history.
    std::array<std::uint16_t, GraphHistoryLength> LoadWatchLine{};
    /// fluxTrim history.
    std::array<std::uint8_t, GraphHistoryLength> FluxTrimLine{};
    /// Index of the newest sample.
    std::uint32_t TimeStep = 0;
    /// Every span and the ticks of the per-sample history.
    GraphSpans Spans;
    /// The marks of what was done.
    GraphMarks Marks;
};

} // namespace evalq74::status
