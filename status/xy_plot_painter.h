#pragma once

#include "status/xy_plot.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class QFontMetrics;
class QPainter;

namespace evalq74::status {

/// One run on the plot: its points in sweep order, its colour and its name in the legend.
struct XyPlotSeries {
    std::vector<XyPoint> Points;
    QColor Colour;
    QString Name;
};

/// What the tuning window's plot shows.
struct XyPlotView {
    /// The runs, the first drawn last (on top).
    std::vector<XyPlotSeries> Series;
    /// The swept value's name with its unit ("velocity (pps)").
    QString XTitle;
    /// The point under the pointer: series and point index.
    std::optional<std::pair<std::size_t, std::size_t>> Marked;
};

/// Where the plot's parts go on a surface: the data area and the three axes' ticks.
struct XyPlotFrame {
    QRect Area;
    AxisTicks X;
    /// loadWatch, left.
    AxisTicks Y;
    /// Flag rate in percent, right.
    AxisTicks Flag;

    AxisMapping XMap() const;
    AxisMapping YMap() const;
    AxisMapping FlagMap() const;
};

/// The plot's colours for its runs, in the order they are given out.
inline constexpr QColor XyRunColours[] = {{0, 77, 185}, {214, 95, 0}, {0, 140, 70}, {150, 40, 160}, {120, 120, 120}};

/// Lays the plot out on a surface of size with the font metrics: room for the tick texts and
/// titles around the data area, ticks fitted to every series' points (no points: 0..1).
XyPlotFrame LayOutXyPlot(QSize size, const QFontMetrics& metrics, const XyPlotView& view);

/// Paints the plot as laid out: background, grid, axes with their ticks, units and titles, each
/// series' min-max band, mean line and flag-rate line, the legend and the marked point.
void PaintXyPlot(QPainter& painter, const XyPlotFrame& frame, const XyPlotView& view);

} // namespace evalq74::status
