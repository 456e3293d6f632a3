#include "status/graph_painter.h"

#include "status/graph_scale.h"
#include "status/readable_colour.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace evalq74::status {

namespace {

/// Rows [first, second) a line through these points can touch on an image of the given height.
std::pair<int, int> LineBand(const std::vector<int> &rows, int height)
{
    if (rows.size() < 2)
        return {0, 0};
    const auto [top, bottom] = std::minmax_element(rows.begin(), rows.end());
    return {std::clamp(*top, 0, height), static_cast<int>(std::clamp<std::int64_t>(std::int64_t{*bottom} + 1, 0, height))};
}

/// The pixels a line is drawn into, looked up once for all the segments of a line (a chart's
/// line is hundreds of one-column segments, so per-segment lookups would cost more than the
/// pixels).
struct LinePixels {
    uchar *Bits;
    qsizetype Stride;
    std::int64_t Width;
    std::int64_t Height;
    QRgb Rgb;
};

LinePixels PixelsOf(QImage &image, QColor color)
{
    // Pixels are written as 32-bit words.
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return {image.bits(), image.bytesPerLine(), image.width(), image.height(), color.rgb()};
}

void DrawSegment(const LinePixels &pixels, int x0, int y0, int x1, int y1)
{
    // The pixels are those of the plain stepping loop (one pixel a step, a step moving x, y or
    // both), but a run of steps that moves along one axis only is taken in one go and clipped
    // to the image, so a line reaching far off the chart (a wild loadWatch value) costs what
    // its visible part costs.
    const std::int64_t width = pixels.Width;
    const std::int64_t height = pixels.Height;
    const std::int64_t dx = std::abs(std::int64_t{x1} - x0);
    const std::int64_t dy = std::abs(std::int64_t{y1} - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    const std::int64_t steps = std::max(dx, dy);
    if (steps == 0)
        return;
    if (std::max(x0, x1) < 0 || std::min<std::int64_t>(x0, x1) >= width || std::max(y0, y1) < 0
        || std::min<std::int64_t>(y0, y1) >= height)
        return;
    const QRgb rgb = pixels.Rgb;
    uchar *const bits = pixels.Bits;
    const qsizetype stride = pixels.Stride;
    auto plot = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            reinterpret_cast<QRgb *>(bits + y * stride)[x] = rgb;
    };
    // Steps j in [0, count) from position p (direction s) that stay within [0, limit).
    auto visible = [](std::int64_t p, int s, std::int64_t count, std::int64_t limit) {
        const std::int64_t first = s > 0 ? std::max<std::int64_t>(0, -p) : std::max<std::int64_t>(0, p - limit + 1);
        const std::int64_t end = s > 0 ? std::min(count, limit - p) : std::min(count, p + 1);
        return std::pair{first, std::max(first, end)};
    };

    std::int64_t x = x0;
    std::int64_t y = y0;
    std::int64_t err = dx - dy;
    std::int64_t k = 0;
    while (k < steps) {
        const std::int64_t e2 = 2 * err;
        if (e2 <= -dy && dy > 0) {
            // Steps that move y only: each adds dx to the error until 2 err > -dy.
            std::int64_t run = dx == 0 ? steps - k : (-dy - e2) / (2 * dx) + 1;
            run = std::min(run, steps - k);
            if (x >= 0 && x < width) {
                const auto [first, end] = visible(y, sy, run, height);
                for (std::int64_t j = first; j < end; ++j)
                    reinterpret_cast<QRgb *>(bits + (y + sy * j) * stride)[x] = rgb;
            }
            y += sy * run;
            err += run * dx;
            k += run;
            continue;
        }
        if (e2 >= dx && dx > 0) {
            // Steps that move x only: each takes dy from the error until 2 err < dx.
            std::int64_t run = dy == 0 ? steps - k : (e2 - dx) / (2 * dy) + 1;
            run = std::min(run, steps - k);
            if (y >= 0 && y < height) {
                auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
                const auto [first, end] = visible(x, sx, run, width);
                for (std::int64_t j = first; j < end; ++j)
                    row[x + sx * j] = rgb;
            }
            x += sx * run;
            err -= run * dy;
            k += run;
            continue;
        }
        plot(x, y);
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
        ++k;
    }
}

/// Draws a history's line through the rows of its points, point i in column i.
void DrawHistoryLine(QImage &image, const std::vector<int> &rows, QColor color)
{
    const LinePixels pixels = PixelsOf(image, color);
    // The newest sample is the end point of the last segment and so is not drawn.
    for (std::size_t i = 1; i < rows.size(); ++i)
        DrawSegment(pixels, static_cast<int>(i - 1), rows[i - 1], static_cast<int>(i), rows[i]);
}

/// Draws each mark as a one-pixel column from the top row to the bottom one.
void DrawMarks(QImage &image, const std::vector<int> &columns)
{
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const QRgb rgb = GraphMarkColor.rgb();
    for (const int x : columns)
        if (x >= 0 && x < image.width())
            for (int y = 0; y < image.height(); ++y)
                reinterpret_cast<QRgb *>(bits + y * stride)[x] = rgb;
}

} // namespace

void DrawLineExcludingEnd(QImage &image, int x0, int y0, int x1, int y1, QColor color)
{
    DrawSegment(PixelsOf(image, color), x0, y0, x1, y1);
}

void RenderLoadGraph(QImage &image, const LoadGraphView &view)
{
    LoadGraphFrames().Render(image, view);
}

void LoadGraphFrames::RedrawRows(QImage &image, Rows rows) const
{
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = static_cast<std::size_t>(image.width());
    for (int y = rows.Top; y < rows.Bottom; ++y)
        std::memcpy(bits + y * stride, rowKinds_.data() + kindOfRow_[static_cast<std::size_t>(y)] * width,
                    width * sizeof(QRgb));
}

void LoadGraphFrames::RedrawColumn(QImage &image, int x) const
{
    if (x < 0 || x >= image.width())
        return;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = static_cast<std::size_t>(image.width());
    for (int y = 0; y < image.height(); ++y)
        reinterpret_cast<QRgb *>(bits + y * stride)[x]
            = rowKinds_[kindOfRow_[static_cast<std::size_t>(y)] * width + static_cast<std::size_t>(x)];
}

void LoadGraphFrames::BuildRows(int w, int h, const LoadGraphView &view)
{
    const GraphBarRows current = CurrentBarRows(view.CurrentScale, view.CurrentMinIndex);
    const GraphBarRows window = LoadWatchWindowRows(view.FTMin, view.FTMax, h);
    const QRgb background = GraphBackgroundColor.rgb();
    const QRgb currentBar = GraphCurrentBarColor.rgb();
    const QRgb windowBar = GraphWindowBarColor.rgb();
    const QRgb grid = GraphGridColor.rgb();
    const int currentLeft = std::clamp(w - 15, 0, w);
    const int currentRight = std::clamp(w - 8, 0, w);
    const int windowRight = std::clamp(w - 1, 0, w);

    // A row is one of five kinds (grid, plain, with either bar or both); each kind is built
    // once, and rows are copies of it.
    enum RowKind : std::uint8_t { GridRow, PlainRow, CurrentRow, WindowRow, BothRow, RowKinds };
    rowKinds_.assign(static_cast<std::size_t>(RowKinds) * static_cast<std::size_t>(std::max(w, 0)), background);
    auto kind = [&](RowKind k) { return rowKinds_.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(w); };
    if (w > 0) {
        std::fill(kind(GridRow), kind(GridRow) + w, grid);
        for (RowKind k : {PlainRow, CurrentRow, WindowRow, BothRow}) {
            QRgb *const row = kind(k);
            if (k == CurrentRow || k == BothRow)
                std::fill(row + currentLeft, row + currentRight, currentBar);
            if (k == WindowRow || k == BothRow)
                std::fill(row + currentRight, row + windowRight, windowBar);
            for (int x = 0; x < w; x += GraphGridStep)
                row[x] = grid;
        }
    }
    kindOfRow_.resize(static_cast<std::size_t>(std::max(h, 0)));
    for (int y = 0; y < h; ++y) {
        const bool inCurrent = y >= current.Top && y < current.Bottom;
        const bool inWindow = y >= window.Top && y < window.Bottom;
        kindOfRow_[static_cast<std::size_t>(y)] = y % GraphGridStep == 0 ? GridRow
                                                  : inCurrent && inWindow ? BothRow
                                                  : inCurrent            ? CurrentRow
                                                  : inWindow             ? WindowRow
                                                                         : PlainRow;
    }
}

QRegion LoadGraphFrames::Render(QImage &image, const LoadGraphView &view)
{
    // Painted straight into the pixels, a row at a time; each row ends as the layers in order
    // would leave it: background, bars, grid over the bars. A grid row is grid from end to end,
    // so it gets no background first. Only the lines move from frame to frame, so a frame puts
    // back the rows they were on and draws them again.
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const std::array<std::uint32_t, 4> bars{view.CurrentScale, view.CurrentMinIndex, view.FTMin, view.FTMax};
    auto rowsRect = [w](Rows rows) { return QRect(0, rows.Top, w, rows.Bottom - rows.Top); };
    // The rows of the lines' points; the newest sample is the end of the last segment.
    const std::size_t shown = std::min<std::uint32_t>(view.TimeStep, GraphWidth);
    // A single point draws no segment.
    const std::size_t points = shown >= 2 ? shown : 0;
    lastPoints_.swap(points_);
    lastMarks_.swap(marks_);
    marks_.assign(view.MarkColumns.begin(), view.MarkColumns.end());
    points_[0].resize(points);
    points_[1].resize(points);
    for (std::size_t i = 0; i < points; ++i) {
        points_[0][i] = LoadWatchRow(view.LoadWatchLine[i], h);
        points_[1][i] = FluxTrimRow(view.FluxTrimLine[i]);
    }
    QRegion changed;
    // bits() detaches a shared image, so a copy of it is never mistaken for the one drawn last.
    const uchar *const bits = image.bits();
    const bool sameImage = bits == drawn_ && image.size() == size_ && bars == bars_;
    // Lines through the same points leave the same pixels: a calm chart has nothing to redraw.
    if (sameImage && points_ == lastPoints_ && marks_ == lastMarks_)
        return changed;
    if (!sameImage) {
        BuildRows(w, h, view);
        RedrawRows(image, {0, h});
        changed = QRect(0, 0, w, h);
    } else {
        // What changes is the rows each line leaves and the rows it reaches.
        for (std::size_t line = 0; line < points_.size(); ++line) {
            const auto [leftTop, leftBottom] = LineBand(lastPoints_[line], h);
            RedrawRows(image, {leftTop, leftBottom});
            const auto [top, bottom] = LineBand(points_[line], h);
            changed += rowsRect({leftTop, leftBottom});
            changed += rowsRect({top, bottom});
        }
        // A mark moves with the samples: its old column goes back to the background, its new
        // one is drawn below. A mark that stayed is drawn again where the rows above covered it.
        for (const int x : lastMarks_)
            if (std::find(marks_.begin(), marks_.end(), x) == marks_.end()) {
                RedrawColumn(image, x);
                changed += QRect(x, 0, 1, h);
            }
        for (const int x : marks_)
            if (std::find(lastMarks_.begin(), lastMarks_.end(), x) == lastMarks_.end())
                changed += QRect(x, 0, 1, h);
    }
    DrawMarks(image, marks_);
    DrawHistoryLine(image, points_[0], LoadWatchColor);
    DrawHistoryLine(image, points_[1], FluxTrimColor);

    drawn_ = image.constBits();
    size_ = image.size();
    bars_ = bars;
    return changed;
}

void PaintGraphScale(QPainter &painter, int height, const QColor &background, int chartHeight, int chartTop)
{
    const QColor fluxTrimColor = evalq74::status::ReadableOn(FluxTrimColor, background);
    const QColor loadWatchColor = evalq74::status::ReadableOn(LoadWatchColor, background);
    const QFontMetrics metrics(painter.font());
    // Numbers are all digits, so the digits' ink is what stands on the row; the baseline goes
    // half the ink's height below it.
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("0123456789"));
    const int lift = (ink.top() + ink.bottom()) / 2;
    const GraphScaleRoom room{height, chartTop, lift - ink.top(), ink.bottom() - lift};
    // Half a line of air between two numbers keeps them apart to the eye.
    const int spacing = metrics.height() * 3 / 2;
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(fluxTrimColor);
    for (const GraphScaleLabel &label : FluxTrimScaleLabels(spacing, room))
        painter.drawText(0, chartTop + label.Row - lift, QString::number(label.Value));
    painter.setPen(loadWatchColor);
    for (const GraphScaleLabel &label : LoadWatchScaleLabels(chartHeight, spacing, room))
        painter.drawText(20, chartTop + label.Row - lift, QString::number(label.Value));
}

} // namespace evalq74::status
