#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace evalq74::status {

/// An axis with round tick values: Step is 1, 2 or 5 times a power of ten, Low and High are
/// multiples of it that hold the data, and Values runs from Low to High in Step.
struct AxisTicks {
    double Low = 0.0;
    double High = 1.0;
    double Step = 1.0;
    std::vector<double> Values;
};

/// Ticks for data from minimum to maximum with at most maxTicks intervals (at least 1). An
/// empty span (one value) is widened to the round step around it; a span that does not hold
/// numbers gives 0..1.
AxisTicks RoundTicks(double minimum, double maximum, int maxTicks);

/// A tick value as the axis shows it: as many decimals as step needs, no "-0".
std::string TickText(double value, double step);

/// Maps an axis's values to pixels and back: Low at pixelLow, High at pixelHigh (either way round).
class AxisMapping {
public:
    AxisMapping(double low, double high, double pixelLow, double pixelHigh);
    double ToPixel(double value) const;
    double ToValue(double pixel) const;

private:
    double low_, high_, pixelLow_, pixelHigh_;
};

/// One point of a plotted run: the swept value, loadWatch's mean with its band, the flag rate.
struct XyPoint {
    double X = 0.0;
    double Mean = 0.0;
    double Min = 0.0;
    double Max = 0.0;
    /// 0..1.
    double FlagRate = 0.0;
};

/// The point of points nearest to pixel column px on mapping (the value under the pointer),
/// or none when points is empty or the nearest lies farther than reach pixels away.
std::optional<std::size_t> NearestPoint(const std::vector<XyPoint>& points, const AxisMapping& mapping, double px,
                                        double reach);

} // namespace evalq74::status
