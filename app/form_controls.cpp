/*
 * Small widgets that pass paint and mouse events on as signals, or fix a look. The event handlers
 * keep their state only as long as it is needed: the region for one paint, the press until the
 * next release.
 */
#include "app/form_controls.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>

namespace evalq74::app {

PaintBox::PaintBox(QWidget* parent)
    : QWidget(parent)
{
}

void PaintBox::paintEvent(QPaintEvent* event)
{
    painting_ = event->region();
    emit paintRequested();
    // Cleared once the directly connected receivers have returned.
    painting_ = QRegion();
}

ClickableImage::ClickableImage(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableImage::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickableImage::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a left press on this widget, and dragging out before letting go
    // cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

StaticText::StaticText(const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setIndent(2);
    setFocusPolicy(Qt::NoFocus);
}

CompactTabStyle::CompactTabStyle()
    : QProxyStyle(nullptr)
{
}

int CompactTabStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Caps the padding without ever widening it: 24 becomes 12, while 8 stays 8.
    if (metric == PM_TabBarTabHSpace)
        return std::min(QProxyStyle::pixelMetric(metric, option, widget), 12);
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace evalq74::app
