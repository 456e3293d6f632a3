/*
 * Draws a caption turned about its own corner and reports hover and left clicks as signals.
 * Setters store state and ask for a repaint through Invalidate, while font and palette changes get
 * there by way of changeEvent. At paint time the font's metrics and the stored angle give a start
 * point, and the painter is moved and turned there before the text is drawn. Caption and
 * background colours live in the widget's palette, not in fields.
 */
#include "ui/vek_roto_label.h"

#include "status/readable_colour.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

using namespace evalq74::ui;

namespace evalq74::ui {

QPoint RotoLabelStartPoint(TUgao angle, int width, int height, int tw, int th)
{
    // The text turns about the top-left corner of its first character cell; each point puts
    // that corner where the turned caption lands centred or in its corner of the label.
    const int w = width;
    const int h = height;
    switch (angle) {
    // Centring may go negative: a caption 120 wide in a label 90 wide starts at -15 and is cut off
    // at both ends.
    case ag0:   return {(w - tw) / 2, (h - th) / 2};
    case ag45:  return {th / 3, h - th};
    // The text runs upwards, so the start is its lower end: with h = 90 and tw = 40, y is 65 and
    // the caption reaches up to 25.
    case ag90:  return {(w - th) / 2, h - (h - tw) / 2};
    case ag135: return {w - th, h - th / 3};
    case ag180: return {w - (w - tw) / 2, (h - th) / 2 + th};
    case ag225: return {w - th / 3, th};
    case ag270: return {(w - th) / 2 + th, (h - tw) / 2};
    case ag315: return {th, th / 3};
    }
    // TUgao can hold numbers beyond its eight names, and those end here.
    return {0, 0};
}

} // namespace evalq74::ui

TVekRotoLabel::TVekRotoLabel(QWidget* parent)
    : QWidget(parent)
{
    QFont captionFont(QStringLiteral("Arial"), 10, QFont::Bold);
    captionFont.setStyleHint(QFont::SansSerif);
    setFont(captionFont);
    SetFontColor(Qt::red);
    // This promises Qt that paintEvent covers the whole rectangle, so it must stay the opposite of
    // FTransparent.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    resize(90, 90);
}

void TVekRotoLabel::Invalidate()
{
    // Counts requests, not paints: Qt may merge several update() calls into one paint.
    ++FRepaintRequests;
    update();
}

void TVekRotoLabel::SetCaption(const QString& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    Invalidate();
}

void TVekRotoLabel::SetAngle(TUgao angle)
{
    if (angle == FUgao || static_cast<int>(angle) > static_cast<int>(ag315))
        return;
    FUgao = angle;
    // FUgao picks the start point and FZaokretanje the rotation, so both must change together.
    FZaokretanje = AngleTenths(angle);
    Invalidate();
}

void TVekRotoLabel::IntToAngle(int degrees)
{
    // The range test must precede the cast: 11520 / 45 is 256, which would wrap to ag0 in the
    // 8-bit enum.
    if (degrees < 0 || degrees > 315 || degrees % 45 != 0)
        return;
    SetAngle(static_cast<TUgao>(degrees / 45));
}

void TVekRotoLabel::SetText3D(bool value)
{
    FText3D = value;
    Invalidate();
}

void TVekRotoLabel::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    Invalidate();
}

QColor TVekRotoLabel::FontColor() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void TVekRotoLabel::SetFontColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    // No Invalidate is needed, as the palette change arrives in changeEvent.
    setPalette(pal);
}

QColor TVekRotoLabel::Color() const
{
    return palette().color(QPalette::Active, QPalette::Window);
}

void TVekRotoLabel::SetColor(const QColor& color)
{
    FParentColor = false;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TVekRotoLabel::SetParentColor(bool value)
{
    if (value == FParentColor)
        return;
    FParentColor = value;
    // Saved first because resetting the palette also drops the caption's own colour.
    const QColor caption = FontColor();
    if (value) {
        // Start again from an inherited palette so the background follows the parent.
        setPalette(QPalette());
        SetFontColor(caption);
    } else {
        // Writes the colour now inherited into the label's own palette, which fixes it there.
        SetColor(Color());
    }
}

void TVekRotoLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!FTransparent)
        painter.fillRect(rect(), Color());

    painter.setFont(font());
    const QColor savedFontColor = FontColor();
    const QFontMetrics metrics = painter.fontMetrics();
    const int th = metrics.height();
    const int tw = metrics.horizontalAdvance(FCaption);
    const QPoint start = RotoLabelStartPoint(FUgao, width(), height(), tw, th);

    // Draws the caption with its cell's top-left corner at origin, turned counter-clockwise.
    const auto drawAt = [&](QPoint origin, const QColor& color) {
        painter.save();
        painter.translate(origin);
        // Positive angles turn clockwise in Qt, hence the minus: 450 becomes -45 degrees.
        painter.rotate(-FZaokretanje / 10.0);
        painter.setPen(color);
        // drawText places the baseline, so the ascent moves the cell's top to the origin.
        painter.drawText(QPoint(0, metrics.ascent()), FCaption);
        painter.restore();
    };

    const QPalette& pal = palette();
    // A transparent label shows its parent's background; a dark theme's takes a lighter tint.
    const QWidget* behind = FTransparent && parentWidget() ? parentWidget() : this;
    const QColor background = FTransparent ? behind->palette().color(behind->backgroundRole()) : Color();
    QColor captionColor = evalq74::status::ReadableOn(savedFontColor, background);
    if (!isEnabled()) {
        // The offset applies before the rotation, so the light copy lies down and to the right at
        // every angle. It must be drawn before the caption, which covers it.
        drawAt(start + QPoint(1, 1), pal.color(QPalette::Active, QPalette::Light));
        captionColor = pal.color(QPalette::Active, QPalette::Dark);
    } else if (FText3D) {
        drawAt(start - QPoint(1, 1), pal.color(QPalette::Active, QPalette::Light));
    }
    drawAt(start, captionColor);
}

void TVekRotoLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
        Invalidate();
        break;
    default:
        break;
    }
}

void TVekRotoLabel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter(this);
}

void TVekRotoLabel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit OnMouseExit(this);
}

void TVekRotoLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick(this);
}
