#include "status/graph_painter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

void FillRows(QImage &image, int x1, int x2, const GraphBarRows &rows, QColor color)
{
    if (rows.Bottom > rows.Top && x2 > x1) {
        QPainter painter(&image);
        painter.fillRect(x1, rows.Top, x2 - x1, rows.Bottom - rows.Top, color);
    }
}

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
    const QRgb rgb = color.rgb();
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    const int steps = std::max(dx, dy);
    int err = dx - dy;
    int x = x0;
    int y = y0;
    for (int k = 0; k < steps; ++k) {
        if (image.valid(x, y))
            image.setPixel(x, y, rgb);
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
    const int w = image.width();
    const int h = image.height();
    {
        QPainter painter(&image);
        painter.fillRect(0, 0, w, h, GraphBackgroundColor);
    }
    FillRows(image, w - 15, w - 8, CurrentBarRows(view.CurrentScale, view.CurrentMinIndex), GraphCurrentBarColor);
    FillRows(image, w - 8, w - 1, LoadWatchWindowRows(view.FTMin, view.FTMax, h), GraphWindowBarColor);
    {
        QPainter painter(&image);
        for (int i = 0; i <= w / GraphGridStep; ++i)
            painter.fillRect(GraphGridStep * i, 0, 1, h, GraphGridColor);
        for (int i = 0; i <= h / GraphGridStep; ++i)
            painter.fillRect(0, GraphGridStep * i, w, 1, GraphGridColor);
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
