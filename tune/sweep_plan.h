#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace evalq74::tune {

/// What a sweep steps through: the motor's velocity, or one register field's value at a fixed
/// velocity.
enum class SweepKind : std::uint8_t { Velocity, Field };

/// A sweep's points and timing; everything the engine needs besides the board.
struct SweepPlan {
    SweepKind kind = SweepKind::Velocity;
    /// Field sweeps: the swept field's index in config::ParameterMap.
    std::size_t field = 0;
    /// The swept values in order: velocities in pps, or the field's control values.
    std::vector<std::int32_t> values;
    /// Field sweeps: the velocity every point turns at, pps.
    std::int32_t velocity = 0;
    /// Acceleration written before each Rotate and Stop, pps/s (0: Stop uses the fastest ramp).
    std::int32_t acceleration = 0;
    /// Milliseconds between a point's Rotate and the start of its recording.
    std::uint32_t settleMs = 300;
    /// Milliseconds a point records.
    std::uint32_t dwellMs = 1000;
    /// Keep the motor turning from one point to the next instead of stopping it between them.
    bool keepTurning = false;
    /// The range as given ("1000:10000:11", "-20:20:2"), for the run's record.
    std::string range;

    /// The velocity point i turns at.
    std::int32_t VelocityAt(std::size_t i) const { return kind == SweepKind::Velocity ? values.at(i) : velocity; }

    friend bool operator==(const SweepPlan&, const SweepPlan&) = default;
};

/// A range that cannot be used, with the reason.
struct RangeError {
    std::string message;
};

/// FROM:TO:POINTS as POINTS whole velocities evenly spaced from FROM to TO, both included, each
/// rounded to the nearest pps; each within -maxVelocity..maxVelocity and no two alike.
std::variant<std::vector<std::int32_t>, RangeError> ParseVelocityPoints(std::string_view text, std::int32_t maxVelocity);

/// FROM:TO:STEP as the values FROM, FROM +- STEP, ... up to TO (included when on the grid), going
/// down when TO < FROM; STEP is above 0 and every value within minimum..maximum.
std::variant<std::vector<std::int32_t>, RangeError> ParseFieldSteps(std::string_view text, int minimum, int maximum);

/// The register field whose configuration file key is key, matched without case
/// ("lwthreshold"), as its config::ParameterMap index.
std::optional<std::size_t> FieldOfKey(std::string_view key);

/// The configuration file key of register field index ("LWThreshold").
std::string_view KeyOfField(std::size_t index);

} // namespace evalq74::tune
