#pragma once

#include "status/graph_painter.h"
#include "status/graph_span.h"

class QFont;
class QImage;

namespace evalq74::status {

/// Renders the chart of a time span into image: background, bars and grid as the per-sample
/// chart (from bars; its histories are not drawn), then per column a stroke from the lowest to
/// the highest loadWatch value, and over it the same for fluxTrim; gap columns stay empty.
void RenderSpanGraph(QImage &image, const LoadGraphView &bars, const GraphSpanHistory &span);

/// Draws the "Paused" mark into the chart's top-left corner with font.
void DrawGraphPausedMark(QImage &image, const QFont &font);

/// Text of the mark a paused chart shows.
inline constexpr const char *GraphPausedText = "Paused";

} // namespace evalq74::status
