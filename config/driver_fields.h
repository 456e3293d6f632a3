#pragma once

#include <cstdint>

namespace evalq74::config {

/// The window's state fields that the register operations, the calculators and the Step/Dir
/// panel keep current, bound by reference to the window's own members. UI thread only.
struct DriverFields {
    std::uint32_t &CurrentScale;    ///< CS after the control's clamping.
    std::uint32_t &CurrentMinIndex; ///< FTIMIN list index.
    std::uint32_t &FTMin;           ///< FTMIN value.
    std::uint32_t &FTMax;           ///< FTMAX value.
    double &SenseVoltage;           ///< Sense voltage of the VSENSE range, volts.
    std::uint32_t &MotorMicroSteps; ///< Microsteps per full step.
    bool &DoubleEdge;               ///< Double-edge step pulses.
    std::int32_t &ActualVelocity;   ///< Velocity last commanded, pulses per second.
};

/// Owned storage for DriverFields, for a build without a window (and tests).
struct DriverFieldValues {
    std::uint32_t CurrentScale = 0;    ///< See DriverFields.
    std::uint32_t CurrentMinIndex = 0; ///< See DriverFields.
    std::uint32_t FTMin = 0;           ///< See DriverFields.
    std::uint32_t FTMax = 0;           ///< See DriverFields.
    double SenseVoltage = 0.0;         ///< See DriverFields.
    std::uint32_t MotorMicroSteps = 0; ///< See DriverFields.
    bool DoubleEdge = false;           ///< See DriverFields.
    std::int32_t ActualVelocity = 0;   ///< See DriverFields.

    /// References to these values.
    DriverFields Refs()
    {
        return {CurrentScale, CurrentMinIndex, FTMin, FTMax, SenseVoltage, MotorMicroSteps, DoubleEdge, ActualVelocity};
    }
};

} // namespace evalq74::config
