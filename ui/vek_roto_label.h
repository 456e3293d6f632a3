#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>

/// Caption angle, counter-clockwise in steps of 45 degrees; ag90 reads bottom to top.
enum TUgao : std::uint8_t { ag0, ag45, ag90, ag135, ag180, ag225, ag270, ag315 };

namespace evalq74::ui {

/// The angle in tenths of a degree: 0, 450, ... 3150.
constexpr int AngleTenths(TUgao angle) { return static_cast<int>(angle) * 450; }

/// Top-left corner of the first character cell for a caption of tw x th in a W x H label.
QPoint RotoLabelStartPoint(TUgao angle, int width, int height, int tw, int th);

} // namespace evalq74::ui

/// A drawn label whose caption is turned to one of eight angles, optionally raised.
class TVekRotoLabel : public QWidget
{
    Q_OBJECT
public:
    /// A 90 x 90 opaque label at ag45 in bold red "Arial" 10 pt, filled with its parent's colour.
    explicit TVekRotoLabel(QWidget* parent = nullptr);

    /// The text drawn.
    QString Caption() const { return FCaption; }
    /// Changes the text drawn and repaints when it differs.
    void SetCaption(const QString& caption);

    /// Angle of the caption.
    TUgao Angle() const { return FUgao; }
    /// Turns the caption; repaints only when the angle changes.
    void SetAngle(TUgao angle);
    /// Sets Angle from degrees; numbers other than 0, 45, ... 315 leave the angle as it was.
    void IntToAngle(int degrees);
    /// The angle in tenths of a degree.
    int Zaokretanje() const { return FZaokretanje; }

    /// Whether the caption is drawn raised.
    bool Text3D() const { return FText3D; }
    /// Sets the raised look; repaints on every write.
    void SetText3D(bool value);

    /// Whether the background is left unfilled.
    bool Transparent() const { return FTransparent; }
    /// Sets transparency; repaints only when it changes.
    void SetTransparent(bool value);

    /// The caption's colour (the font's colour).
    QColor FontColor() const;
    /// Sets the caption's colour.
    void SetFontColor(const QColor& color);

    /// Background fill when not transparent.
    QColor Color() const;
    /// Sets an own background fill; the label stops following its parent's colour.
    void SetColor(const QColor& color);
    /// Whether the background follows the parent's colour.
    bool ParentColor() const { return FParentColor; }
    /// Follows the parent's colour again (true) or keeps the current colour as its own (false).
    void SetParentColor(bool value);

    /// How many repaints the label has asked for since creation.
    int RepaintRequests() const { return FRepaintRequests; }

signals:
    /// The mouse has entered the label.
    void OnMouseEnter(TVekRotoLabel* sender);
    /// The mouse has left the label.
    void OnMouseExit(TVekRotoLabel* sender);
    /// The label was clicked with the left button.
    void OnClick(TVekRotoLabel* sender);

protected:
    /// Draws background, effects and caption.
    void paintEvent(QPaintEvent* event) override;
    /// Repaints on font, colour, enabled and style changes.
    void changeEvent(QEvent* event) override;
    /// Reports OnMouseEnter.
    void enterEvent(QEnterEvent* event) override;
    /// Reports OnMouseExit.
    void leaveEvent(QEvent* event) override;
    /// Reports OnClick.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Invalidate();

    QString FCaption;
    TUgao FUgao = ag45;
    int FZaokretanje = evalq74::ui::AngleTenths(ag45);
    bool FText3D = false;
    bool FTransparent = false;
    bool FParentColor = true;
    int FRepaintRequests = 0;
};
