#pragma once

#include "status/load_graph.h"

#include <QColor>
#include <QRegion>
#include <QSize>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class QImage;
class QPainter;

namespace evalq74::status {

/// Chart background.
inline constexpr QColor GraphBackgroundColor{255, 255, 255};
/// Bar of the current range, from CS down to the FTIMIN minimum.
inline constexpr QColor GraphCurrentBarColor{255, 160, 122};
/// Bar of the loadWatch window set by FTMIN and FTMAX.
inline constexpr QColor GraphWindowBarColor{135, 206, 235};
/// Grid lines, drawn over the bars.
inline constexpr QColor GraphGridColor{175, 178, 181};
/// loadWatch line, its scale numbers and its label.
inline constexpr QColor LoadWatchColor{0, 77, 185};
/// fluxTrim line, its scale numbers and its label.
inline constexpr QColor FluxTrimColor{255, 0, 0};
/// The thin mark of an operation that changed the board.
inline constexpr QColor GraphMarkColor{128, 64, 160};

/// Everything the chart shows, read from the main window's fields.
struct LoadGraphView {
    /// loadWatch history.
    std::span<const std::uint16_t, GraphHistoryLength> LoadWatchLine;
    /// fluxTrim history.
    std::span<const std::uint8_t, GraphHistoryLength> FluxTrimLine;
    /// Index of the newest sample; the lines end at TimeStep - 1.
    std::uint32_t TimeStep = 0;
    /// CS of LWCSCONF (0 to 31).
    std::uint32_t CurrentScale = 0;
    /// Item index of the FTIMIN list (0 = 1/2 CS, 1 = 1/4 CS).
    std::uint32_t CurrentMinIndex = 0;
    /// FTMIN of FTCONF (0 to 15).
    std::uint32_t FTMin = 0;
    /// FTMAX of FTCONF (0 to 15).
    std::uint32_t FTMax = 0;
    /// Columns of the marks of what was done, drawn over the grid and under the lines.
    std::span<const int> MarkColumns{};
};

/// Renders the whole chart into image (any size; the bars sit at its right edge): background,
/// bars, grid, marks, then both lines.
void RenderLoadGraph(QImage &image, const LoadGraphView &view);

/// Renders the live chart into one image frame after frame, as RenderLoadGraph would, but a
/// frame redraws only the rows the lines leave or reach: a calm chart costs a few rows, not
/// every pixel, and only those rows need repainting. UI thread only.
class LoadGraphFrames {
public:
    /// Renders view into image and returns the rows (the image's full width) and the mark
    /// columns whose pixels may differ from what the last Render left there; all of the image
    /// after Forget, on another image or size, or with other bars.
    QRegion Render(QImage &image, const LoadGraphView &view);
    /// Something else drew on the image: the next Render redraws all of it.
    void Forget() { drawn_ = nullptr; }

private:
    /// Rows [Top, Bottom) a line may have drawn on.
    struct Rows {
        int Top = 0;
        int Bottom = 0;
    };
    /// Builds the kinds of row for an image of w x h with the view's bars, and each row's kind.
    void BuildRows(int w, int h, const LoadGraphView &view);
    /// Copies rows of the background (bars and grid) into image.
    void RedrawRows(QImage &image, Rows rows) const;
    /// Copies column x of the background into image.
    void RedrawColumn(QImage &image, int x) const;

    const uchar *drawn_ = nullptr;
    QSize size_;
    std::array<std::uint32_t, 4> bars_{};
    /// The five kinds of row (grid, plain, either bar, both), each one image row long.
    std::vector<std::uint32_t> rowKinds_;
    /// The kind of each image row.
    std::vector<std::uint8_t> kindOfRow_;
    /// The rows of the loadWatch and the fluxTrim line's points, column by column, as drawn
    /// now and the time before.
    std::array<std::vector<int>, 2> points_;
    std::array<std::vector<int>, 2> lastPoints_;
    /// The mark columns drawn now and the time before.
    std::vector<int> marks_;
    std::vector<int> lastMarks_;
};

/// Draws a 1-pixel line from (x0, y0) up to but not including (x1, y1), clipped to the image.
void DrawLineExcludingEnd(QImage &image, int x0, int y0, int x1, int y1, QColor color);

/// Draws the scale's numbers with the painter's font on a surface of the given height beside a
/// chart of chartHeight rows whose top row is the surface's row chartTop: fluxTrim in red at
/// x 0, loadWatch in blue at x 20, in round steps, each number's digits centred on the row
/// where the chart draws its value (FluxTrimScaleLabels, LoadWatchScaleLabels).
/// The numbers stand on background, the window's own; on a dark one they take lighter tints of their colours.
void PaintGraphScale(QPainter &painter, int height, const QColor &background, int chartHeight, int chartTop = 0);

} // namespace evalq74::status
