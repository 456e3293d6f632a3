#pragma once

#include "config/control_access.h"
#include "config/driver_fields.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace evalq74::config {

/// Two calculated results as the window shows them; empty texts mean "no result".
struct CalculatedTexts {
    QString first;  ///< RMS current (A) or rpm.
    QString second; ///< Peak current (A) or rps.
    bool operator==(const CalculatedTexts &) const = default;
};

/// Peak motor current in amperes, or nothing when rSense (ohms) is not greater than 0.
std::optional<double> PeakCurrent(double senseVoltage, std::uint32_t currentScale, double rSense);

/// RMS and peak current texts for the current calculator; both empty when rSense <= 0.
CalculatedTexts CurrentTexts(double senseVoltage, std::uint32_t currentScale, double rSense);

/// The full-steps box text as a whole number: 0 when empty, not a whole number, negative
/// or above 2147483647.
std::uint32_t ParseFullSteps(const QString &text);

/// Motor revolutions per second for a velocity in pulses per second, or nothing when
/// fullSteps or microSteps is 0.
std::optional<double> MotorRps(std::int32_t velocity, std::uint32_t fullSteps, std::uint32_t microSteps,
                               bool doubleEdge);

/// rpm and rps texts for the velocity calculator; both empty when there is no result.
CalculatedTexts VelocityTexts(std::int32_t velocity, const QString &fullStepsText, std::uint32_t microSteps,
                              bool doubleEdge);

/// Microsteps per full step from the MRES list's shown text; 1 when it is not a whole number.
std::uint32_t MicroStepsFromText(const QString &mresText);

/// Sense voltage in volts for a VSENSE list index: 0.31 for index 0, else 0.165.
double SenseVoltageForIndex(int vsenseIndex);

/// Key filter of the full-steps box: the character itself if it may enter the text
/// (backspace, tab, return, digits), otherwise 0.
char16_t FilterFullStepsKey(char16_t key);

/// What an edit of the full-steps box keeps: the digits of text, and the cursor index moved
/// back by the characters dropped before it (pasted or dropped text brings any character).
std::pair<QString, int> KeepFullStepsDigits(const QString &text, int cursor);

/// Current calculation (EditRSenseChange): RMS and peak current from EditRSense,
/// SenseVoltage and CurrentScale into StaticCurrentRMS and StaticCurrentPeak.
void RecalculateCurrent(ControlAccess &controls, const DriverFields &fields);

/// Velocity calculation (CbMotorFullStepsChange): rpm and rps from ActualVelocity, the
/// CbMotorFullSteps text, MotorMicroSteps and DoubleEdge into StaticMotorRPM and StaticMotorRPS.
void RecalculateSpeed(ControlAccess &controls, const DriverFields &fields);

} // namespace evalq74::config
