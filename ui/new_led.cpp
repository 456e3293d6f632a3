#include "ui/new_led.h"

#include "status/readable_colour.h"

#include <QPainter>
#include <QPen>
#include <QFile>
#include <QPixmap>

using namespace evalq74::ui;

namespace evalq74::ui {

namespace {

const char* const ledResourceNames[NewLedColorCount] = {
    "TNL_BLACK_001",    "TNL_GRAY_001",      "TNL_RED_ON001",    "TNL_RED_OFF001",
    "TNL_GREEN_ON001",  "TNL_GREEN_OFF001",  "TNL_YELLOW_ON001", "TNL_YELLOW_OFF001",
    "TNL_BLUE_ON001",   "TNL_BLUE_OFF001",   "TNL_PURPLE_ON001", "TNL_PURPLE_OFF001",
    "TNL_CYAN_ON001",   "TNL_CYAN_OFF001",
};

constexpr int ledSize = 16;

// The gray of the lamps' rims, lit or unlit.
constexpr QColor lampRim{128, 128, 128};

} // namespace

QString LedResourceName(TNewLedColor color)
{
    const int index = static_cast<int>(color);
    if (index < 0 || index >= NewLedColorCount)
        return {};
    return QString::fromLatin1(ledResourceNames[index]);
}

QString LedResourcePath(const QString& resourceName)
{
    return QStringLiteral(":/lamps/") + resourceName + QStringLiteral(".png");
}

} // namespace evalq74::ui

TNewLed::TNewLed(QWidget* parent)
    : QLabel(parent)
{
    setFixedSize(ledSize, ledSize);
    setAlignment(Qt::AlignCenter);
    LoadIcon(LedResourceName(lcBlack));
    ShowIcon();
}

void TNewLed::SetLedColor(TNewLedColor color)
{
    // The polling writes the colour already shown most of the time; that must cost nothing.
    if (color == FLedColor)
        return;
    FLedColor = color;
    LoadIcon(LedResourceName(color));
    ShowIcon();
}

void TNewLed::LoadIcon(const QString& resourceName)
{
    ++FLoadCount;
    FLoadedName = resourceName;
    QIcon icon;
    const QString path = resourceName.isEmpty() ? QString() : LedResourcePath(resourceName);
    if (!path.isEmpty() && QFile::exists(path)) {
        icon.addFile(path, QSize(ledSize, ledSize));
        QString hiDpi = path;
        hiDpi.insert(hiDpi.size() - 4, QStringLiteral("@2x"));
        if (QFile::exists(hiDpi))
            icon.addFile(hiDpi, QSize(2 * ledSize, 2 * ledSize));
    }
    FLedIcon = icon;
}

void TNewLed::ShowIcon()
{
    if (FLedIcon.isNull())
        setPixmap(QPixmap());
    else
        setPixmap(FLedIcon.pixmap(QSize(ledSize, ledSize), devicePixelRatioF()));
}

void TNewLed::paintEvent(QPaintEvent*)
{
    if (FLedIcon.isNull())
        return;
    QPainter painter(this);
    FLedIcon.paint(&painter, rect());
    // On a dark theme an unlit lamp would fade into the background: a light ring keeps its
    // outline in sight. A light theme shows the images as they are.
    const QWidget* behind = parentWidget() ? parentWidget() : this;
    const QColor ring = evalq74::status::ReadableOn(lampRim, behind->palette().color(behind->backgroundRole()));
    if (ring != lampRim) {
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
    }
}
