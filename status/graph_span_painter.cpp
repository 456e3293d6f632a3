/*
 * Paints the background first, then one vertical stroke per column and value straight into the
 * pixels, with fluxTrim over loadWatch. The paused mark goes through QPainter and belongs after
 * the chart, which would otherwise cover it.
 */
#include "status/graph_span_painter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace evalq74::status {

namespace {

// Writes 32-bit pixels directly, so the image needs a 32-bit format; x is not clipped and must lie
// inside the image.
void DrawStroke(QImage &image, int x, int top, int bottom, QRgb rgb)
{
    // Rows top to bottom inclusive, clipped as the per-sample lines are.
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height() - 1);
    const qsizetype stride = image.bytesPerLine();
    uchar *const bits = image.bits();
    for (int y = top; y <= bottom; ++y)
        reinterpret_cast<QRgb *>(bits + y * stride)[x] = rgb;
}

} // namespace

void RenderSpanGraph(QImage &image, const LoadGraphView &bars, const GraphSpanHistory &span)
{
    LoadGraphView background = bars;
    background.TimeStep = 0;
    RenderLoadGraph(image, background);
    const int h = image.height();
    const int columns = std::min(image.width(), GraphWidth);
    const QRgb loadWatch = LoadWatchColor.rgb();
    const QRgb fluxTrim = FluxTrimColor.rgb();
    for (int x = 0; x < columns; ++x) {
        const GraphSpanColumn column = span.Column(x);
        if (column.Samples == 0)
            continue;
        // Rows count downwards, so the maximum gives the top: loadWatch 0 to 100 on 225 rows spans
        // rows 204 to 225, clipped to 224.
        DrawStroke(image, x, LoadWatchRow(column.LoadWatchMax, h), LoadWatchRow(column.LoadWatchMin, h), loadWatch);
        DrawStroke(image, x, FluxTrimRow(column.FluxTrimMax), FluxTrimRow(column.FluxTrimMin), fluxTrim);
    }
}

void DrawGraphPausedMark(QImage &image, const QFont &font)
{
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QString text = QString::fromLatin1(GraphPausedText);
    const QRect box(3, 3, metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(QColor(255, 255, 225));
    // One pixel smaller each way, because the outline of drawRect adds one to width and height.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace evalq74::status
