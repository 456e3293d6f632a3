#pragma once

// Colours that stay readable on whatever the desktop's theme puts behind them. Qt Gui only.
#include <QColor>

namespace evalq74::status {

/// The contrast a text or a lamp's edge keeps with what is behind it, at the least.
inline constexpr double MinimumContrast = 4.5;

/// Relative luminance of a colour, 0 (black) to 1 (white), from its sRGB components.
double RelativeLuminance(const QColor& colour);

/// Contrast ratio of two colours, 1 (the same luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

/// colour as it is drawn on background: unchanged on a background as light as itself or
/// lighter (a light theme keeps the design's colours exactly) and where it already keeps
/// MinimumContrast; on a darker background the least lighter tint of it (mixed with white,
/// so the hue stays) that keeps MinimumContrast, or white where none does.
QColor ReadableOn(const QColor& colour, const QColor& background);

} // namespace evalq74::status
