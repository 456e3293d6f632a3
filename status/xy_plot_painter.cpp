/*
 * Lays out and paints loadWatch and the flag rate against a swept value. LayOutXyPlot turns the
 * surface size, the font and the data into an XyPlotFrame: the plot area and the ticks of three
 * axes. PaintXyPlot then draws that frame and the view, placing values through the frame's maps.
 * Both calls need the same size, font and view, or labels and curves no longer fit the margins and
 * scales.
 */
#include "status/xy_plot_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <limits>

namespace evalq74::status {

namespace {

constexpr int TickLength = 4;
constexpr int Gap = 4;
const QColor Background{255, 255, 255};
const QColor Grid{225, 227, 230};
const QColor AxisColour{60, 60, 60};

QString Tick(double value, double step)
{
    return QString::fromStdString(TickText(value, step));
}

} // namespace

AxisMapping XyPlotFrame::XMap() const
{
    return AxisMapping(X.Low, X.High, Area.left(), Area.right());
}

// Low sits on the bottom edge because pixel rows grow downwards while the axis grows upwards.
AxisMapping XyPlotFrame::YMap() const
{
    return AxisMapping(Y.Low, Y.High, Area.bottom(), Area.top());
}

// Covers the same height as YMap on its own percent scale, so one pixel row reads differently on
// the two axes.
AxisMapping XyPlotFrame::FlagMap() const
{
    return AxisMapping(Flag.Low, Flag.High, Area.bottom(), Area.top());
}

// The vertical ticks come first, from a rough height, because their label widths set the side
// margins; only then is the width known that limits the X ticks.
XyPlotFrame LayOutXyPlot(QSize size, const QFontMetrics& metrics, const XyPlotView& view)
{
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin, yMin = xMin, yMax = -xMin;
    for (const XyPlotSeries& series : view.Series)
        for (const XyPoint& p : series.Points) {
            xMin = std::min(xMin, p.X);
            xMax = std::max(xMax, p.X);
            // Mean is not looked at: it stays inside the area as long as it lies within its own
            // band.
            yMin = std::min(yMin, p.Min);
            yMax = std::max(yMax, p.Max);
        }
    // The bounds are still inverted when no series has a point; an empty plot gets 0 to 1 on both
    // axes.
    if (xMin > xMax) {
        xMin = 0;
        xMax = 1;
        yMin = 0;
        yMax = 1;
    }
    XyPlotFrame frame;
    const int line = metrics.height();
    // Ticks no closer than about three text lines vertically and a wide number horizontally.
    const int roughHeight = std::max(1, size.height() - 3 * line - 2 * Gap);
    // With a height of 400 and a text line of 16, roughHeight is 344 and 344 / 48 allows 7
    // intervals. The flag axis stops at 5, which gives steps of 20.
    frame.Y = RoundTicks(yMin, yMax, std::clamp(roughHeight / (3 * line), 1, 10));
    frame.Flag = RoundTicks(0, 100, std::clamp(roughHeight / (3 * line), 1, 5));
    int yText = 0;
    for (const double v : frame.Y.Values)
        yText = std::max(yText, metrics.horizontalAdvance(Tick(v, frame.Y.Step)));
    int flagText = 0;
    for (const double v : frame.Flag.Values)
        flagText = std::max(flagText, metrics.horizontalAdvance(Tick(v, frame.Flag.Step)));
    // Summed from the surface's edge inwards: title, widest label, tick mark and the gaps.
    // PaintXyPlot places its texts with the same constants, so a change here needs its match
    // there.
    const int left = Gap + line + Gap + yText + TickLength + Gap;
    const int right = Gap + TickLength + flagText + Gap + line + Gap;
    const int top = Gap + line + Gap;
    const int bottom = TickLength + Gap + line + Gap + line + Gap;
    frame.Area = QRect(left, top, std::max(1, size.width() - left - right), std::max(1, size.height() - top - bottom));
    const int sample = metrics.horizontalAdvance(QStringLiteral("-000000"));
    // One interval per two sample widths: an area of 400 with a sample of 40 allows 5.
    frame.X = RoundTicks(xMin, xMax, std::clamp(frame.Area.width() / (2 * sample), 1, 12));
    return frame;
}

void PaintXyPlot(QPainter& painter, const XyPlotFrame& frame, const XyPlotView& view)
{
    const QRect area = frame.Area;
    const AxisMapping xMap = frame.XMap(), yMap = frame.YMap(), flagMap = frame.FlagMap();
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    // Paired with the restore at the end, so the caller gets its own pen, brush and render hints
    // back.
    painter.save();
    painter.fillRect(painter.viewport(), Background);

    // The grid goes first so the curves cover it. Width 0 is Qt's cosmetic pen, one pixel wide at
    // any painter scale.
    painter.setPen(QPen(Grid, 0));
    for (const double v : frame.Y.Values)
        painter.drawLine(QPointF(area.left(), yMap.ToPixel(v)), QPointF(area.right(), yMap.ToPixel(v)));
    for (const double v : frame.X.Values)
        painter.drawLine(QPointF(xMap.ToPixel(v), area.top()), QPointF(xMap.ToPixel(v), area.bottom()));

    painter.setRenderHint(QPainter::Antialiasing, true);
    // The overlaid runs first, so the first series (the sweep under way) lies on top.
    for (std::size_t s = view.Series.size(); s-- > 0;) {
        const XyPlotSeries& series = view.Series[s];
        if (series.Points.empty())
            continue;
        QPolygonF band, mean, flag;
        for (const XyPoint& p : series.Points) {
            band << QPointF(xMap.ToPixel(p.X), yMap.ToPixel(p.Max));
            mean << QPointF(xMap.ToPixel(p.X), yMap.ToPixel(p.Mean));
            // FlagRate is a fraction but its axis counts percent: 0.25 is drawn at 25.
            flag << QPointF(xMap.ToPixel(p.X), flagMap.ToPixel(100.0 * p.FlagRate));
        }
        // Walking back along the minima closes the outline: points A and B give A max, B max, B
        // min, A min.
        for (auto p = series.Points.rbegin(); p != series.Points.rend(); ++p)
            band << QPointF(xMap.ToPixel(p->X), yMap.ToPixel(p->Min));
        QColor fill = series.Colour;
        // Mostly transparent, so the grid and the bands of other runs show through; fill is a
        // copy, and the lines keep the full colour.
        fill.setAlpha(45);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(band);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(series.Colour, 2));
        painter.drawPolyline(mean);
        painter.setBrush(series.Colour);
        // The dots also show a run of a single point, which has no line segment.
        for (const QPointF& p : mean)
            painter.drawEllipse(p, 2.5, 2.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(series.Colour, 1.5, Qt::DashLine));
        painter.drawPolyline(flag);
    }
    // The series index is checked first because the second check uses it. A mark that fits no
    // point draws nothing.
    if (view.Marked && view.Marked->first < view.Series.size()
        && view.Marked->second < view.Series[view.Marked->first].Points.size()) {
        const XyPoint& p = view.Series[view.Marked->first].Points[view.Marked->second];
        const double x = xMap.ToPixel(p.X);
        painter.setPen(QPen(AxisColour, 1, Qt::DotLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(QPen(view.Series[view.Marked->first].Colour, 2));
        // The brush is still empty from the series loop, so this is an open ring around the mean's
        // dot.
        painter.drawEllipse(QPointF(x, yMap.ToPixel(p.Mean)), 5, 5);
    }
    // The frame and tick marks lie on whole pixels and stay sharp without smoothing.
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.setPen(QPen(AxisColour, 0));
    painter.setBrush(Qt::NoBrush);
    // drawRect puts its far edges at left + width and top + height, one pixel beyond right() and
    // bottom(); taking 1 off brings them back to the edges the maps use.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    for (const double v : frame.Y.Values) {
        const int y = qRound(yMap.ToPixel(v));
        painter.drawLine(area.left() - TickLength, y, area.left(), y);
        const QString text = Tick(v, frame.Y.Step);
        painter.drawText(QRect(0, y - line / 2, area.left() - TickLength - Gap, line), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    for (const double v : frame.Flag.Values) {
        const int y = qRound(flagMap.ToPixel(v));
        painter.drawLine(area.right(), y, area.right() + TickLength, y);
        // The width of 1000 is only ample room: the text is anchored at the left.
        painter.drawText(QRect(area.right() + TickLength + Gap, y - line / 2, 1000, line), Qt::AlignLeft | Qt::AlignVCenter,
                         Tick(v, frame.Flag.Step));
    }
    for (const double v : frame.X.Values) {
        const int x = qRound(xMap.ToPixel(v));
        painter.drawLine(x, area.bottom(), x, area.bottom() + TickLength);
        painter.drawText(QRect(x - 200, area.bottom() + TickLength + Gap / 2, 400, line), Qt::AlignHCenter | Qt::AlignTop,
                         Tick(v, frame.X.Step));
    }
    // The titles are placed from the viewport's edges, the ticks from the area's.
    const int surfaceWidth = painter.viewport().width();
    const int surfaceHeight = painter.viewport().height();
    painter.drawText(QRect(area.left(), surfaceHeight - line - Gap, area.width(), line), Qt::AlignHCenter, view.XTitle);
    // The vertical axes' titles read from bottom to top.
    auto verticalTitle = [&](int centreX, const QString& text) {
        // The origin moves to the title's centre before the turn, so the rectangle is centred on 0
        // and its width runs along the area's height. The inner save and restore keep the turn
        // from later drawing.
        painter.save();
        painter.translate(centreX, area.center().y());
        painter.rotate(-90);
        painter.drawText(QRect(-area.height() / 2, -line / 2, area.height(), line), Qt::AlignCenter, text);
        painter.restore();
    };
    verticalTitle(Gap + line / 2, QStringLiteral("loadWatch"));
    verticalTitle(surfaceWidth - Gap - line / 2, QStringLiteral("flag rate (%)"));

    // Legend above the area: each run's colour and name, then what the line styles mean.
    int x = area.left();
    const int y = Gap;
    for (const XyPlotSeries& series : view.Series) {
        painter.fillRect(QRect(x, y + line / 2 - 4, 14, 8), series.Colour);
        x += 18;
        painter.setPen(AxisColour);
        painter.drawText(QRect(x, y, 1000, line), Qt::AlignLeft | Qt::AlignVCenter, series.Name);
        x += metrics.horizontalAdvance(series.Name) + 3 * Gap;
    }
    const QString key = QStringLiteral("solid: loadWatch mean, band: min-max, dashed: flag rate");
    const int keyWidth = metrics.horizontalAdvance(key);
    // The key is left out on a narrow plot rather than drawn over the run names.
    if (x + keyWidth <= area.right())
        painter.drawText(QRect(area.right() - keyWidth, y, keyWidth, line), Qt::AlignRight | Qt::AlignVCenter, key);
    painter.restore();
}

} // namespace evalq74::status
