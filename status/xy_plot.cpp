/*
 * Does a plot's arithmetic without drawing: picks round axis ticks, writes their labels, converts
 * between values and pixels, and finds the point nearest a pixel column. RoundTicks yields the
 * step from which TickText takes its decimals, and bounds that can serve an AxisMapping;
 * NearestPoint measures through such a mapping.
 */
#include "status/xy_plot.h"

#include <cmath>
#include <cstdio>

namespace evalq74::status {

AxisTicks RoundTicks(double minimum, double maximum, int maxTicks)
{
    AxisTicks ticks;
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) {
        ticks.Values = {0.0, 1.0};
        return ticks;
    }
    if (minimum > maximum)
        std::swap(minimum, maximum);
    const int intervals = maxTicks < 1 ? 1 : maxTicks;
    double span = maximum - minimum;
    if (span <= 0.0) {
        // One value: a round step of its own size around it (1 for 0).
        span = minimum == 0.0 ? 1.0 : std::fabs(minimum);
        // A lone value of 5 becomes 2.5 to 7.5.
        minimum -= span / 2;
        maximum += span / 2;
        span = maximum - minimum;
    }
    const double raw = span / intervals;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // The data's floor and ceiling on a step may need an interval more than raw gives.
    for (bool fits = false; !fits; power *= 10.0) {
        // For 0 to 7 in at most 5 intervals, raw is 1.4 and power 1: step 1 needs 7 intervals,
        // step 2 needs 4, so the axis runs from 0 to 8.
        for (const double factor : {1.0, 2.0, 5.0}) {
            step = factor * power;
            // The 1e-9 keeps a bound that misses a multiple of step only by rounding from costing
            // another interval.
            fits = std::ceil(maximum / step - 1e-9) - std::floor(minimum / step + 1e-9) <= intervals;
            if (fits)
                break;
        }
    }
    ticks.Step = step;
    ticks.Low = std::floor(minimum / step + 1e-9) * step;
    ticks.High = std::ceil(maximum / step - 1e-9) * step;
    // Ticks are counted in whole steps, so rounding errors do not add up along the axis.
    const long first = std::lround(ticks.Low / step);
    const long count = std::lround((ticks.High - ticks.Low) / step);
    // A step below 1 is 1 / a whole number (0.2 = 1/5, 0.05 = 1/20): dividing by that number
    // gives the double nearest each tick (0.3, not 0.1 * 3), and 0 exactly.
    const double perUnit = step < 1.0 ? std::round(1.0 / step) : 0.0;
    for (long i = first; i <= first + count; ++i)
        ticks.Values.push_back(perUnit > 0.0 ? static_cast<double>(i) / perUnit : static_cast<double>(i) * step);
    // Taken again from Values, so that the bounds equal the outer ticks exactly.
    ticks.Low = ticks.Values.front();
    ticks.High = ticks.Values.back();
    return ticks;
}

std::string TickText(double value, double step)
{
    int decimals = 0;
    // Multiplies by ten until step is whole: 0.05, 0.5, 5 gives 2 decimals.
    for (double s = step; decimals < 9 && std::fabs(s - std::round(s)) > 1e-9 * std::max(1.0, std::fabs(s)); s *= 10)
        ++decimals;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string shown = text;
    if (shown.find_first_not_of("-0.") == std::string::npos && shown.front() == '-')
        shown.erase(0, 1);
    return shown;
}

// Equal bounds would make ToPixel divide by zero, so high becomes low + 1.
AxisMapping::AxisMapping(double low, double high, double pixelLow, double pixelHigh)
    : low_(low), high_(high == low ? low + 1.0 : high), pixelLow_(pixelLow), pixelHigh_(pixelHigh)
{
}

double AxisMapping::ToPixel(double value) const
{
    return pixelLow_ + (value - low_) / (high_ - low_) * (pixelHigh_ - pixelLow_);
}

double AxisMapping::ToValue(double pixel) const
{
    if (pixelHigh_ == pixelLow_)
        return low_;
    return low_ + (pixel - pixelLow_) / (pixelHigh_ - pixelLow_) * (high_ - low_);
}

std::optional<std::size_t> NearestPoint(const std::vector<XyPoint>& points, const AxisMapping& mapping, double px,
                                        double reach)
{
    std::optional<std::size_t> nearest;
    double best = reach;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double distance = std::fabs(mapping.ToPixel(points[i].X) - px);
        // A point exactly reach away still counts, and of two equally near points the later one
        // wins.
        if (distance <= best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

} // namespace evalq74::status
