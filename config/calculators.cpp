/*
 * Computes motor current and speed from the driver fields and the window's controls and shows them
 * as captions. Each Recalculate function reads its inputs, passes them through a pure calculation
 * that yields nothing for unusable input, and writes two texts, which are empty in that case.
 */
#include "config/calculators.h"

#include "config/number_format.h"

#include <cmath>
#include <limits>

namespace evalq74::config {

std::optional<double> PeakCurrent(double senseVoltage, std::uint32_t currentScale, double rSense)
{
    // Negated so that NaN is refused along with zero and negative values.
    if (!(rSense > 0.0))
        return std::nullopt;
    // The order of operations is part of the displayed result; keep it.
    const double voltageQuotient = senseVoltage / rSense;
    // Maps scale 0..31 to 1/32..32/32. With 0.31 V, scale 31 and 0.165 ohms the peak is about
    // 1.820 A, and CurrentTexts gives 1.287 A RMS.
    const double scaleFactor = (static_cast<double>(currentScale) + 1.0) / 32.0 * 0.96875;
    return voltageQuotient * scaleFactor;
}

CalculatedTexts CurrentTexts(double senseVoltage, std::uint32_t currentScale, double rSense)
{
    const auto peak = PeakCurrent(senseVoltage, currentScale, rSense);
    if (!peak)
        return {};
    return {FormatCalculated(*peak / std::sqrt(2.0)), FormatCalculated(*peak)};
}

std::uint32_t ParseFullSteps(const QString &text)
{
    bool ok = false;
    // Parsed as 64 bits so that a number above the 32-bit limit reaches the range check; the 0
    // returned for bad text makes MotorRps give no result.
    const qlonglong n = text.toLongLong(&ok, 10);
    if (!ok || n < 0 || n > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::uint32_t>(n);
}

std::optional<double> MotorRps(std::int32_t velocity, std::uint32_t fullSteps, std::uint32_t microSteps,
                               bool doubleEdge)
{
    if (fullSteps == 0 || microSteps == 0)
        return std::nullopt;
    // 300 full steps at 256 microsteps make 51200 pulses per revolution, so a velocity of 51200
    // gives 1 rps, or 2 with double edge; a negative velocity keeps its sign.
    double rps = static_cast<double>(velocity)
        / (static_cast<double>(fullSteps) * (2.0 * static_cast<double>(microSteps) / 3.0));
    if (doubleEdge)
        rps *= 2.0;
    return rps;
}

CalculatedTexts VelocityTexts(std::int32_t velocity, const QString &fullStepsText, std::uint32_t microSteps,
                              bool doubleEdge)
{
    const auto rps = MotorRps(velocity, ParseFullSteps(fullStepsText), microSteps, doubleEdge);
    if (!rps)
        return {};
    // rpm comes from the unrounded rps.
    return {FormatCalculated(*rps * 60.0), FormatCalculated(*rps)};
}

std::uint32_t MicroStepsFromText(const QString &mresText)
{
    bool ok = false;
    const uint n = mresText.toUInt(&ok, 10);
    // The "Fullstep" item is not a number and so counts as 1.
    return ok ? n : 1;
}

double SenseVoltageForIndex(int vsenseIndex)
{
    return vsenseIndex == 0 ? 0.31 : 0.165;
}

char16_t FilterFullStepsKey(char16_t key)
{
    if (key == 8 || key == 9 || key == 13 || (key >= u'0' && key <= u'9'))
        return key;
    return 0;
}

std::pair<QString, int> KeepFullStepsDigits(const QString &text, int cursor)
{
    QString digits;
    int kept = cursor;
    // "3a0b0" with the cursor at 4 becomes "300" with the cursor at 2, as two dropped characters
    // stood before it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            digits += text[i];
        else if (i < cursor)
            --kept;
    }
    return {digits, kept};
}

void RecalculateCurrent(ControlAccess &controls, const DriverFields &fields)
{
    const auto texts = CurrentTexts(fields.SenseVoltage, fields.CurrentScale,
                                    controls.DecimalValue(QStringLiteral("EditRSense")));
    controls.SetCaption(QStringLiteral("StaticCurrentRMS"), texts.first);
    controls.SetCaption(QStringLiteral("StaticCurrentPeak"), texts.second);
}

void RecalculateSpeed(ControlAccess &controls, const DriverFields &fields)
{
    const auto texts = VelocityTexts(fields.ActualVelocity, controls.ListText(QStringLiteral("CbMotorFullSteps")),
                                     fields.MotorMicroSteps, fields.DoubleEdge);
    controls.SetCaption(QStringLiteral("StaticMotorRPM"), texts.first);
    controls.SetCaption(QStringLiteral("StaticMotorRPS"), texts.second);
}

} // namespace evalq74::config
