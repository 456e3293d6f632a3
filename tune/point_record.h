#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace evalq74::tune {

/// What one point of a sweep recorded during its dwell, a row of the run file.
struct PointRecord {
    /// The velocity the motor turned at, pps.
    std::int32_t velocity = 0;
    /// Field sweeps: the swept field's configuration key ("LWThreshold"); empty for a velocity sweep.
    std::string field;
    /// The swept value: the field's value, or the velocity for a velocity sweep.
    std::int32_t value = 0;
    /// loadWatch values read (each followed by a read of the loadWatch flag).
    std::uint32_t samples = 0;
    double lwMean = 0.0;
    /// Sample standard deviation of loadWatch (n - 1); 0 for fewer than two samples.
    double lwSd = 0.0;
    std::uint32_t lwMin = 0;
    std::uint32_t lwMax = 0;
    /// Mean fluxTrim value.
    double ftMean = 0.0;
    /// The RMS current the mean fluxTrim gives, amperes.
    double currentRmsA = 0.0;
    /// Share of the flag reads with the loadWatch flag set, 0..1.
    double flagRate = 0.0;

    friend bool operator==(const PointRecord&, const PointRecord&) = default;
};

/// The RMS current, amperes, that a current scale (the fluxTrim value or CS, 0..31) gives with
/// senseVoltage (volts) and rSense (ohms): the current calculator's formula. Empty when rSense <= 0.
std::optional<double> RmsCurrent(double scale, double senseVoltage, double rSense);

/// Gathers one point's samples: loadWatch with its flag, and fluxTrim. Welford's running mean
/// and variance, so a long dwell neither loses precision nor keeps its samples.
class PointStatistics {
public:
    void AddLoadWatch(std::uint32_t value);
    void AddFlag(bool set);
    void AddFluxTrim(std::uint32_t value);

    std::uint32_t LoadWatchCount() const { return lwCount_; }
    std::uint32_t FlagCount() const { return flagCount_; }
    std::uint32_t FluxTrimCount() const { return ftCount_; }

    /// The record: the statistics with the current from the mean fluxTrim, senseVoltage and rSense
    /// (0 when there is none), and the point's velocity, field and value.
    PointRecord Record(std::int32_t velocity, const std::string& field, std::int32_t value, double senseVoltage,
                       double rSense) const;

private:
    std::uint32_t lwCount_ = 0;
    double lwMean_ = 0.0;
    double lwM2_ = 0.0;
    std::uint32_t lwMin_ = 0;
    std::uint32_t lwMax_ = 0;
    std::uint32_t flagCount_ = 0;
    std::uint32_t flagSet_ = 0;
    std::uint32_t ftCount_ = 0;
    double ftSum_ = 0.0;
};

} // namespace evalq74::tune
