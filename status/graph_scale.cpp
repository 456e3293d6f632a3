/*
 * Turns a value range and a row mapping into scale labels: one shared template picks the step,
 * then keeps the labels whose text fits the surface.
 */
#include "status/graph_scale.h"

#include "status/load_graph.h"

#include <cstdint>
#include <cstdlib>

namespace evalq74::status {

namespace {

template <class RowOf>
std::vector<GraphScaleLabel> ScaleLabels(int maxValue, RowOf rowOf, int minSpacing, const GraphScaleRoom &room)
{
    // The smallest round step whose labels stand apart; a mapping too flat for any step gets
    // the one label at 0.
    int step = 0;
    // At chart height 225 and minSpacing 20, loadWatch step 50 spans 10 rows and 100 spans 21, so
    // 100 is taken. Measuring from 0 is enough, as rounding makes no later gap smaller.
    for (std::int64_t decade = 1; decade <= maxValue && step == 0; decade *= 10)
        for (const int factor : {1, 2, 5})
            if (std::llabs(std::int64_t{rowOf(0)} - rowOf(decade * factor)) >= minSpacing) {
                step = static_cast<int>(decade * factor);
                break;
            }
    std::vector<GraphScaleLabel> labels;
    for (int value = 0; value <= maxValue; value += step) {
        const int row = rowOf(value);
        const int onSurface = row + room.ChartTop;
        if (onSurface - room.InkAbove >= 0 && onSurface + room.InkBelow < room.Height)
            labels.push_back({value, row});
        // A step of 0 would never advance value.
        if (step == 0)
            break;
    }
    return labels;
}

} // namespace

std::vector<GraphScaleLabel> LoadWatchScaleLabels(int chartHeight, int minSpacing, const GraphScaleRoom &room)
{
    return ScaleLabels(1023, [chartHeight](std::int64_t v) { return LoadWatchRow(v, chartHeight); }, minSpacing, room);
}

std::vector<GraphScaleLabel> FluxTrimScaleLabels(int minSpacing, const GraphScaleRoom &room)
{
    // At 7 rows per unit, minSpacing 20 gives step 5, so the last candidate is 30, not 31.
    return ScaleLabels(31, [](std::int64_t v) { return FluxTrimRow(v); }, minSpacing, room);
}

} // namespace evalq74::status
