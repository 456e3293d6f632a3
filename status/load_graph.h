#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace evalq74::status {

/// Width of the chart in pixels; also the newest history index once the history scrolls.
inline constexpr int GraphWidth = 435;
/// Height of the chart in pixels.
inline constexpr int GraphHeight = 225;
/// Entries of each history: one per chart column plus the newest, not yet drawn, sample.
inline constexpr int GraphHistoryLength = GraphWidth + 1;
/// Spacing of the chart's grid lines in pixels.
inline constexpr int GraphGridStep = 7;

/// Appends one sample: TimeStep counts up to GraphWidth, then both histories move one entry down.
void AppendGraphSample(std::span<std::uint16_t, GraphHistoryLength> loadWatchLine,
                       std::span<std::uint8_t, GraphHistoryLength> fluxTrimLine, std::uint32_t &timeStep,
                       std::uint16_t loadWatch, std::uint8_t fluxTrim);

/// Row of a loadWatch value on a chart of the given height: 0 lies just below the last row, 1023 on the top row.
constexpr int LoadWatchRow(std::int64_t value, int height)
{
    return static_cast<int>(height - (height * value) / 1023);
}

/// Row of a fluxTrim or current-scale value: 31 on the top row, 0 on row 217; larger values lie above the top.
constexpr int FluxTrimRow(std::int64_t value)
{
    // Kept within int so that a wild register value stays off the chart instead of wrapping onto it.
    const std::int64_t row = 7 * (31 - value);
    return static_cast<int>(std::clamp<std::int64_t>(row, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
}

/// Row span [Top, Bottom) of one of the chart's bars.
struct GraphBarRows {
    /// First row filled.
    int Top = 0;
    /// Row just below the last one filled; equal to Top for an empty bar.
    int Bottom = 0;
};

/// The current bar: from the current scale down to the minimum current (half for index 0, a quarter for index 1).
constexpr GraphBarRows CurrentBarRows(std::uint32_t currentScale, std::uint32_t currentMinIndex)
{
    // The shift is taken in 32-bit arithmetic, so "no selection" (all ones) shifts by 0 and
    // leaves an empty bar; a shift of 32 or more, undefined in C++, leaves no current.
    const std::uint32_t shift = currentMinIndex + 1u;
    const std::uint32_t minimum = shift < 32 ? currentScale >> shift : 0;
    const int top = FluxTrimRow(currentScale);
    const int bottom = FluxTrimRow(minimum);
    return top <= bottom ? GraphBarRows{top, bottom} : GraphBarRows{bottom, top};
}

/// The loadWatch window bar set by FTMIN and FTMAX, on a chart of the given height.
constexpr GraphBarRows LoadWatchWindowRows(std::uint32_t ftMin, std::uint32_t ftMax, int height)
{
    const std::int64_t h = height;
    const int lower = static_cast<int>(h - (32 * std::int64_t{ftMin} * h) / 1023);
    const int upper = static_cast<int>(h - (32 * (std::int64_t{ftMin} + ftMax + 1) * h) / 1023);
    return upper <= lower ? GraphBarRows{upper, lower} : GraphBarRows{lower, upper};
}

static_assert(LoadWatchRow(0, GraphHeight) == 225 && LoadWatchRow(100, GraphHeight) == 204);
static_assert(LoadWatchRow(512, GraphHeight) == 113 && LoadWatchRow(1023, GraphHeight) == 0);
static_assert(FluxTrimRow(31) == 0 && FluxTrimRow(0) == 217);
static_assert(CurrentBarRows(0xFFFFFFFFu, 0).Bottom < 0);

} // namespace evalq74::status
