/*
 * Folds the samples of one sweep point into running counts, mean and extremes as they arrive, then
 * derives a record from them, which changes nothing and so can be done at any time.
 */
#include "tune/point_record.h"

#include <algorithm>
#include <cmath>

namespace evalq74::tune {

std::optional<double> RmsCurrent(double scale, double senseVoltage, double rSense)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(rSense > 0.0))
        return std::nullopt;
    // Scale 31 with 0.32 V and 0.16 ohm gives 2.0 * 0.96875 = 1.9375 A peak, about 1.37 A RMS.
    const double peak = (senseVoltage / rSense) * ((scale + 1.0) / 32.0 * 0.96875);
    return peak / std::sqrt(2.0);
}

void PointStatistics::AddLoadWatch(std::uint32_t value)
{
    ++lwCount_;
    const double x = value;
    const double delta = x - lwMean_;
    lwMean_ += delta / lwCount_;
    // Needs the delta from before the mean moved and the distance from the mean after it, so it
    // must follow the update above.
    lwM2_ += delta * (x - lwMean_);
    lwMin_ = lwCount_ == 1 ? value : std::min(lwMin_, value);
    lwMax_ = lwCount_ == 1 ? value : std::max(lwMax_, value);
}

void PointStatistics::AddFlag(bool set)
{
    ++flagCount_;
    flagSet_ += set ? 1 : 0;
}

void PointStatistics::AddFluxTrim(std::uint32_t value)
{
    ++ftCount_;
    ftSum_ += value;
}

PointRecord PointStatistics::Record(std::int32_t velocity, const std::string& field, std::int32_t value,
                                    double senseVoltage, double rSense) const
{
    PointRecord record;
    record.velocity = velocity;
    record.field = field;
    record.value = value;
    record.samples = lwCount_;
    record.lwMean = lwMean_;
    record.lwSd = lwCount_ > 1 ? std::sqrt(std::max(0.0, lwM2_ / (lwCount_ - 1))) : 0.0;
    record.lwMin = lwMin_;
    record.lwMax = lwMax_;
    record.ftMean = ftCount_ > 0 ? ftSum_ / ftCount_ : 0.0;
    record.currentRmsA = ftCount_ > 0 ? RmsCurrent(record.ftMean, senseVoltage, rSense).value_or(0.0) : 0.0;
    record.flagRate = flagCount_ > 0 ? static_cast<double>(flagSet_) / flagCount_ : 0.0;
    return record;
}

} // namespace evalq74::tune
