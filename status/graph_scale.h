#pragma once

#include <vector>

namespace evalq74::status {

/// One number of a scale and the chart row its value is drawn on.
struct GraphScaleLabel {
    int Value = 0;
    /// Row of the chart (0 its top row) that the chart's line takes for Value.
    int Row = 0;

    friend bool operator==(const GraphScaleLabel &, const GraphScaleLabel &) = default;
};

/// How a label's text reaches around the row it names: InkAbove rows above it and InkBelow
/// rows below, on a surface of Height rows whose row 0 is chart row -ChartTop.
struct GraphScaleRoom {
    int Height = 0;
    int ChartTop = 0;
    int InkAbove = 0;
    int InkBelow = 0;
};

/// The loadWatch scale of a chart chartHeight rows high: values in one round step (1, 2 or 5
/// times a power of ten) whose rows lie at least minSpacing rows apart, from 0 up to 1023,
/// each at the row the chart's loadWatch line takes for it; a value whose text would not fit
/// on the surface is left out.
std::vector<GraphScaleLabel> LoadWatchScaleLabels(int chartHeight, int minSpacing, const GraphScaleRoom &room);

/// The fluxTrim scale likewise, from 0 up to 31, at the rows of the fluxTrim line.
std::vector<GraphScaleLabel> FluxTrimScaleLabels(int minSpacing, const GraphScaleRoom &room);

} // namespace evalq74::status
