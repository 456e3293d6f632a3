#pragma once

#include <QIcon>
#include <QLabel>
#include <QString>

#include <cstdint>

/// The fourteen lamp images: each bright colour is the lit lamp, its dark twin the same lamp unlit.
enum TNewLedColor : std::uint8_t {
    lcBlack,
    lcDarkGray,
    lcRed,
    lcDarkRed,
    lcGreen,
    lcDarkGreen,
    lcYellow,
    lcDarkYellow,
    lcBlue,
    lcDarkBlue,
    lcPurple,
    lcDarkPurple,
    lcCyan,
    lcDarkCyan,
};

namespace evalq74::ui {

/// Number of lamp colours.
inline constexpr int NewLedColorCount = 14;

/// Resource name of a colour's image, e.g. "TNL_CYAN_ON001"; empty for a value out of range.
QString LedResourceName(TNewLedColor color);

/// Resource path the image of a resource name is loaded from (its @2x twin sits beside it).
QString LedResourcePath(const QString& resourceName);

} // namespace evalq74::ui

/// A 16 x 16 status lamp showing one of the fourteen coloured lamp images.
class TNewLed : public QLabel
{
    Q_OBJECT
public:
    /// A lamp showing "TNL_BLACK_001", with LedColor lcBlack.
    explicit TNewLed(QWidget* parent = nullptr);

    /// The colour now shown.
    TNewLedColor LedColor() const { return FLedColor; }
    /// Shows the image of color, loaded afresh; writing the colour already shown does nothing.
    void SetLedColor(TNewLedColor color);

    /// The image now shown (empty when its resource is missing).
    const QIcon& LedIcon() const { return FLedIcon; }
    /// How many images this lamp has loaded from the resources, the one of creation included.
    int LoadCount() const { return FLoadCount; }
    /// Resource name of the image loaded last.
    QString LoadedResourceName() const { return FLoadedName; }

protected:
    /// Draws the image at the pixel ratio of the screen the lamp is on, so 2x stays crisp.
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadIcon(const QString& resourceName);
    void ShowIcon();

    QIcon FLedIcon;
    TNewLedColor FLedColor = lcBlack;
    int FLoadCount = 0;
    QString FLoadedName;
};
