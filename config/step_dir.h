#pragma once

#include "config/board_exchange.h"
#include "config/control_access.h"
#include "config/control_table.h"
#include "config/driver_fields.h"

#include <QString>

#include <optional>

namespace evalq74::config {

/// The Step/Dir panel's board operations, one a button (ClockSelect: the clock list).
enum class StepDirOperation { Rotate, Stop, MoveAbs, MoveRel, Enable, Disable, ClockSelect };

/// Highest acceleration the acceleration box takes, pulses per second squared (lowest: 0).
inline constexpr int StepDirMaxAcceleration
    = ControlRowOf("EditStepDirAcceleration", ControlKind::Integer).maximum;
/// Highest speed the velocity box takes either way, pulses per second (-this to this).
inline constexpr int StepDirMaxVelocity
    = ControlRowOf("EditStepDirVelocity", ControlKind::Integer).maximum;

/// Stop's acceleration when the acceleration box holds 0: the board's fastest ramp.
inline constexpr std::int32_t StopFallbackAcceleration = 65535;

/// Why an operation cannot start: a box it commands from holds no whole number (nothing is
/// sent and the polling is not touched), or nothing for the clock list to send. Empty when
/// the operation can run. Stop never refuses, so the motor can always be stopped.
std::optional<QString> StepDirRefusal(StepDirOperation op, const ControlAccess &controls);

/// Runs one Step/Dir operation inside the user-operation bracket: its datagrams in order,
/// then ActualVelocity and the speed display for Rotate, Stop and the moves. Returns the
/// refusal message instead when StepDirRefusal gives one. A no-reply error ends it at the
/// failing exchange (later datagrams, ActualVelocity and the display untouched, polling off).
std::optional<QString> RunStepDir(StepDirOperation op, BoardExchange &link, ControlAccess &controls,
                                  const DriverFields &fields);

} // namespace evalq74::config
