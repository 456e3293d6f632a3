#pragma once

#include <QLabel>
#include <QProxyStyle>
#include <QRegion>
#include <QWidget>

namespace evalq74::app {

/// A plain area drawn entirely by its paint handler (the window's graph and scale).
class PaintBox : public QWidget
{
    Q_OBJECT
public:
    /// Creates an empty paint box; it draws nothing but what paintRequested's receivers draw.
    explicit PaintBox(QWidget* parent = nullptr);

    /// The region the paint now running redraws; empty outside a paint. UI thread.
    const QRegion& PaintingRegion() const { return painting_; }

signals:
    /// Emitted inside each paint event, where a receiver may paint on the box; connect it
    /// directly (a queued receiver would run outside the paint).
    void paintRequested();

protected:
    /// Emits paintRequested with PaintingRegion set to the event's region.
    void paintEvent(QPaintEvent* event) override;

private:
    QRegion painting_;
};

/// A fixed picture that reports left clicks (the feature logo).
class ClickableImage : public QLabel
{
    Q_OBJECT
public:
    /// Creates an image without a picture.
    explicit ClickableImage(QWidget* parent = nullptr);

signals:
    /// The picture was clicked with the left mouse button (press and release inside it).
    void clicked();

protected:
    /// Remembers a left press so that only a full click inside the picture counts.
    void mousePressEvent(QMouseEvent* event) override;
    /// Emits clicked when a left press ends inside the picture.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

/// Read-only text in a sunken frame of fixed size; it takes no keyboard focus.
class StaticText : public QLabel
{
    Q_OBJECT
public:
    /// Creates a value box showing caption.
    explicit StaticText(const QString& caption, QWidget* parent = nullptr);
};

/// The desktop style with tabs as narrow as their captions allow, so that all seven tabs of
/// the page control fit its width.
class CompactTabStyle : public QProxyStyle
{
    Q_OBJECT
public:
    /// Wraps the application's style.
    CompactTabStyle();

    /// Smaller horizontal tab padding; everything else as the wrapped style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
};

} // namespace evalq74::app
