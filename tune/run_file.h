#pragma once

#include "config/parameter_map.h"
#include "tune/point_record.h"
#include "tune/sweep_plan.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace evalq74::tune {

/// The register field values, indexed like config::ParameterMap.
using RegisterValues = std::array<std::int32_t, config::ParameterMap.size()>;

/// A sweep's run: its conditions and one record per point, as the run file keeps them.
///
/// The file is CSV behind a comment header, every number written with "." in every locale:
///   # started 2027-01-03T02:40:00Z
///   # Intpol=1            (the 25 register fields, the configuration file's keys and order)
///   # Rsense=0.165
///   # sweep=velocity      (or the swept field's key, "LWThreshold")
///   # range=1000:10000:11 (FROM:TO:POINTS, or FROM:TO:STEP for a field)
///   # velocity=2000       (a field sweep's fixed velocity)
///   # acceleration=1000
///   # keep-turning=0
///   # settle=300
///   # dwell=1000
///   velocity,field,value,samples,lw_mean,lw_sd,lw_min,lw_max,ft_mean,current_rms_a,flag_rate
/// then one row per point recorded.
struct Run {
    /// When the sweep started, UTC, ISO 8601 ("2027-01-03T02:40:00Z").
    std::string started;
    /// The register fields as the board held them when the sweep started.
    RegisterValues registers{};
    /// Sense resistor, ohms (above 0).
    double rSense = 0.165;
    /// The plan; its values follow from its range.
    SweepPlan plan;
    /// The points recorded, in sweep order (fewer than planned when the sweep was stopped).
    std::vector<PointRecord> points;

    friend bool operator==(const Run&, const Run&) = default;
};

/// The CSV header row of a run file.
inline constexpr std::string_view RunColumns =
    "velocity,field,value,samples,lw_mean,lw_sd,lw_min,lw_max,ft_mean,current_rms_a,flag_rate";

/// A run file that cannot be read, with the line and what is wrong with it.
struct RunFileError {
    std::string message;
};

/// The run file's text.
std::string FormatRun(const Run& run);

/// A run file's text read back: the run it was written from, or what makes it unreadable
/// ("line 14: lw_mean is not a number: 'x'").
std::variant<Run, RunFileError> ParseRun(std::string_view text);

/// A point's record as one CSV row (no line end).
std::string FormatPointRow(const PointRecord& point);

/// A number as the run file writes it: the shortest text that reads back as the same double.
std::string FormatNumber(double value);

} // namespace evalq74::tune
