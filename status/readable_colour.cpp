/*
 * Lightens a colour just enough to stand out from a darker background, judged by the contrast
 * ratio of their relative luminances. ReadableOn searches over white tints and measures each
 * candidate through ContrastRatio, which rests on RelativeLuminance and Linear.
 */
#include "status/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace evalq74::status {
namespace {

double Linear(int component)
{
    const double c = component / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor Tint(const QColor& colour, int share)
{
    // Integer mix towards white: share 0 leaves c as it is and share 255 gives 255.
    auto mix = [share](int c) { return c + (255 - c) * share / 255; };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

} // namespace

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background)
{
    const QColor rgb = colour.toRgb();
    if (RelativeLuminance(background) >= RelativeLuminance(rgb) || ContrastRatio(rgb, background) >= MinimumContrast)
        return rgb;
    // The tint's luminance grows with its share of white: the least share that is enough.
    int low = 0;
    int high = 255;
    // The answer stays within low..high. If no tested share reaches MinimumContrast, low climbs to
    // 255, which is plain white.
    while (low < high) {
        const int share = (low + high) / 2;
        if (ContrastRatio(Tint(rgb, share), background) >= MinimumContrast)
            high = share;
        else
            low = share + 1;
    }
    return Tint(rgb, low);
}

} // namespace evalq74::status
