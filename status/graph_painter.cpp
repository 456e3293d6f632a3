#include "status/graph_painter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

template <typename Row>
void DrawHistoryLine(QImage &image, const LoadGraphView &view, QColor color, Row rowOf)
{
    // The newest sample is the end point of the last segment and so is not drawn.
    const int end = static_cast<int>(std::min<std::uint32_t>(view.TimeStep, GraphWidth));
    int x = 0;
    int y = rowOf(0);
    for (int i = 1; i < end; ++i) {
        const int next = rowOf(i);
        DrawLineExcludingEnd(image, x, y, i, next, color);
        x = i;
        y = next;
    }
}

} // namespace

void DrawLineExcludingEnd(QImage &image, int x0, int y0, int x1, int y1, QColor color)
{
    // Pixels are written as 32-bit words.
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QRgb rgb = color.rgb();
    const int width = image.width();
    const int height = image.height();
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    const int steps = std::max(dx, dy);
    int err = dx - dy;
    if (steps == 0)
        return;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    int x = x0;
    int y = y0;
    for (int k = 0; k < steps; ++k) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            reinterpret_cast<QRgb *>(bits + y * stride)[x] = rgb;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void RenderLoadGraph(QImage &image, const LoadGraphView &view)
{
    // Painted straight into the pixels, a row at a time (the chart is redrawn for every sample
    // shown); each row ends as the layers in order would leave it: background, bars, grid over
    // the bars. A grid row is grid from end to end, so it gets no background first.
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const GraphBarRows current = CurrentBarRows(view.CurrentScale, view.CurrentMinIndex);
    const GraphBarRows window = LoadWatchWindowRows(view.FTMin, view.FTMax, h);
    const QRgb background = GraphBackgroundColor.rgb();
    const QRgb currentBar = GraphCurrentBarColor.rgb();
    const QRgb windowBar = GraphWindowBarColor.rgb();
    const QRgb grid = GraphGridColor.rgb();
    const int currentLeft = std::clamp(w - 15, 0, w);
    const int currentRight = std::clamp(w - 8, 0, w);
    const int windowRight = std::clamp(w - 1, 0, w);

    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
        if (y % GraphGridStep == 0) {
            std::fill(row, row + w, grid);
            continue;
        }
        std::fill(row, row + w, background);
        if (y >= current.Top && y < current.Bottom)
            std::fill(row + currentLeft, row + currentRight, currentBar);
        if (y >= window.Top && y < window.Bottom)
            std::fill(row + currentRight, row + windowRight, windowBar);
        for (int x = 0; x < w; x += GraphGridStep)
            row[x] = grid;
    }

    DrawHistoryLine(image, view, LoadWatchColor,
                    [&](int i) { return LoadWatchRow(view.LoadWatchLine[static_cast<std::size_t>(i)], h); });
    DrawHistoryLine(image, view, FluxTrimColor,
                    [&](int i) { return FluxTrimRow(view.FluxTrimLine[static_cast<std::size_t>(i)]); });
}

void PaintGraphScale(QPainter &painter, int height)
{
    const QFontMetrics metrics(painter.font());
    int y = height - metrics.height();
    int fluxTrim = 0;
    int loadWatch = 0;
    painter.setBackgroundMode(Qt::TransparentMode);
    while (y > 0) {
        // Text is placed by its top-left corner, as the scale's rows are laid out.
        painter.setPen(FluxTrimColor);
        painter.drawText(0, y + metrics.ascent(), QString::number(fluxTrim));
        painter.setPen(LoadWatchColor);
        painter.drawText(20, y + metrics.ascent(), QString::number(loadWatch));
        fluxTrim += 3;
        loadWatch += 100;
        y -= 20;
    }
}
