#pragma once

#include "status/load_graph.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace evalq74::status {

/// The samples that fell into one column of a time span: the whole range of each value.
struct GraphSpanColumn {
    /// Lowest loadWatch value of the column.
    std::uint16_t LoadWatchMin = 0;
    /// Highest loadWatch value of the column.
    std::uint16_t LoadWatchMax = 0;
    /// Lowest fluxTrim value of the column.
    std::uint8_t FluxTrimMin = 0;
    /// Highest fluxTrim value of the column.
    std::uint8_t FluxTrimMax = 0;
    /// Samples taken into the column; 0 for a gap (drawn as nothing).
    std::uint32_t Samples = 0;

    /// Widens the ranges by one sample.
    constexpr void Take(std::uint16_t loadWatch, std::uint8_t fluxTrim)
    {
        if (Samples == 0) {
            LoadWatchMin = LoadWatchMax = loadWatch;
            FluxTrimMin = FluxTrimMax = fluxTrim;
        } else {
            LoadWatchMin = std::min(LoadWatchMin, loadWatch);
            LoadWatchMax = std::max(LoadWatchMax, loadWatch);
            FluxTrimMin = std::min(FluxTrimMin, fluxTrim);
            FluxTrimMax = std::max(FluxTrimMax, fluxTrim);
        }
        if (Samples != UINT32_MAX)
            ++Samples;
    }

    friend constexpr bool operator==(const GraphSpanColumn &, const GraphSpanColumn &) = default;
};

/// One time span across the chart's GraphWidth columns, kept as a fixed ring of columns.
///
/// Time comes from the caller as a 32-bit millisecond tick. Column k covers the elapsed times
/// [k * SpanMs / GraphWidth, (k + 1) * SpanMs / GraphWidth) since the first sample, so a sample
/// exactly on a boundary opens the later column. A tick that runs backwards counts as no time
/// passed; one far ahead only turns the whole chart into a gap. Time moves the columns on with
/// or without samples: AdvanceTo scrolls to a tick as Add does, so a pause in the samples shows
/// as the gap it is. Adding a sample costs O(1) and allocates nothing, apart from clearing the
/// columns a pause between samples skipped (at most GraphWidth, and only as often as time
/// actually moves on by that much).
class GraphSpanHistory {
public:
    /// A span of spanMs milliseconds (at least 1) across the chart.
    explicit constexpr GraphSpanHistory(std::uint32_t spanMs = 5000) : spanMs_(spanMs < 1 ? 1 : spanMs) {}

    /// Milliseconds across the chart.
    constexpr std::uint32_t SpanMs() const { return spanMs_; }

    /// Takes one sample at tick nowMs into its column, scrolling on first if time has passed.
    void Add(std::uint32_t nowMs, std::uint16_t loadWatch, std::uint8_t fluxTrim);

    /// Scrolls on to tick nowMs without a sample; the columns passed become gaps. Nothing moves
    /// before the first sample.
    void AdvanceTo(std::uint32_t nowMs);

    /// Milliseconds from tick nowMs until the next column opens (0 when AdvanceTo(nowMs) would
    /// open one already); nullopt when moving on would change nothing on the chart: before the
    /// first sample, or once the last sample has scrolled off.
    std::optional<std::uint64_t> MsToNextColumn(std::uint32_t nowMs) const;

    /// The column drawn at x (0 to GraphWidth - 1, GraphWidth - 1 the newest); empty outside.
    GraphSpanColumn Column(int x) const;

    /// Milliseconds from the newest moment column x covers to tick nowMs; nullopt for a column
    /// before the first sample or outside the chart.
    std::optional<std::uint64_t> AgeMs(int x, std::uint32_t nowMs) const;

    /// Elapsed milliseconds since the first sample as this history counts them, at tick nowMs.
    std::uint64_t ElapsedAt(std::uint32_t nowMs) const;

    /// Number of the column that tick nowMs falls into, counted as NewestColumnNumber; 0 before
    /// the first sample, which opens column 0.
    std::uint64_t ColumnAt(std::uint32_t nowMs) const { return started_ ? ColumnOf(ElapsedAt(nowMs)) : 0; }

    /// Number of the newest column since the first sample (0 for the first one).
    std::uint64_t NewestColumnNumber() const { return newest_; }

    /// True once a sample was taken.
    bool Started() const { return started_; }

    /// Forgets every sample; the next one starts the span anew.
    void Clear();

private:
    std::uint64_t ColumnOf(std::uint64_t elapsedMs) const;
    std::uint64_t ColumnEndMs(std::uint64_t column) const;

    std::uint32_t spanMs_;
    bool started_ = false;
    std::uint32_t lastTick_ = 0;
    std::uint64_t elapsed_ = 0;
    std::uint64_t newest_ = 0;
    /// Number of the newest column that took a sample.
    std::uint64_t lastSampled_ = 0;
    int newestSlot_ = 0;
    std::uint64_t nextColumnMs_ = 0;
    std::array<GraphSpanColumn, GraphWidth> ring_{};
};

/// The chart's time spans as the View > Span menu offers them, in order; 0 is "Every sample".
inline constexpr std::array<std::uint32_t, 5> GraphSpanChoicesMs{0, 5'000, 20'000, 60'000, 300'000};

/// The names of GraphSpanChoicesMs, as the menu and the saved picture give them.
inline constexpr std::array<std::string_view, GraphSpanChoicesMs.size()> GraphSpanNames{"Every sample", "5 s", "20 s",
                                                                                      "60 s", "5 min"};

/// Every time span of the chart, all kept at once so that choosing another one shows its past
/// at once; together with the tick of each entry of the per-sample history.
class GraphSpans {
public:
    GraphSpans();

    /// Takes one sample at tick nowMs into every span and notes its time for the per-sample chart.
    void Add(std::uint32_t nowMs, std::uint16_t loadWatch, std::uint8_t fluxTrim);

    /// Scrolls every span on to tick nowMs without a sample.
    void AdvanceTo(std::uint32_t nowMs);

    /// The history of choice (1 to GraphSpanChoicesMs.size() - 1).
    const GraphSpanHistory &Span(std::size_t choice) const { return spans_[choice - 1]; }

    /// Tick of the sample at entry index of the per-sample history whose newest index is
    /// timeStep; nullopt for the zero entry left from creation or an index beyond timeStep.
    std::optional<std::uint32_t> SampleTick(std::uint32_t index, std::uint32_t timeStep) const;

    /// Samples taken since the start.
    std::uint64_t Samples() const { return samples_; }

private:
    std::array<GraphSpanHistory, GraphSpanChoicesMs.size() - 1> spans_;
    std::array<std::uint32_t, GraphHistoryLength> ticks_{};
    std::uint64_t samples_ = 0;
    int nextTickSlot_ = 0;
};

} // namespace evalq74::status
