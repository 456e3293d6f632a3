#pragma once

// Where the main window goes on its screen. Qt Core only.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace evalq74::app {

/// Top-left corner of a window frame of frameSize on a screen whose free area (without panels
/// and docks) is available: centred where it fits; where it is taller or wider than the area,
/// its top or left edge lies on the area's, so the title bar and the menu stay on the screen.
QPoint PlacedWindowCorner(const QRect& available, const QSize& frameSize);

} // namespace evalq74::app
