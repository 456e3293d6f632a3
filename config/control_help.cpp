/*
 * Builds tooltip help for a component name by searching three sources in turn: the register
 * fields, the registers' Get and Set buttons, and a local table for the remaining controls. Field
 * and button texts are put together on request from the field and register tables, so a changed
 * range, bit position or parameter shows up in the help by itself. The local table holds fixed
 * prose, and a row there can name a control-table entry whose range or items are appended as a
 * further line. Nothing is cached or shared between calls; each result owns its strings.
 */
#include "config/control_help.h"

#include "config/control_table.h"
#include "config/field_table.h"

#include <array>

namespace evalq74::config {

namespace {

// The separator goes in front of every item but the first, so one item stands alone and an empty
// span gives an empty string.
std::string Joined(std::span<const std::string_view> items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += items[i];
    }
    return text;
}

// Both ends are inclusive and keep their sign: LWT gives "Range -64 to 63."
std::string RangeText(int minimum, int maximum)
{
    return "Range " + std::to_string(minimum) + " to " + std::to_string(maximum) + ".";
}

// Builds up to four parts in a fixed order: description, permitted values, register place,
// configuration key. The caption becomes the title, so it has no line of its own.
ControlHelp FieldHelp(const FieldRow &row)
{
    const RegisterInfo &reg = RegisterInfoOf(row.reg);
    ControlHelp help{std::string(row.caption), {std::string(row.description)}};
    // Check boxes must be tested before the items: they have none either, and would otherwise fall
    // through to "Range 0 to 1." A list is recognised by its items, which the static_assert checks
    // in field_table.cpp tie to the List kind.
    if (row.kind == ControlKind::CheckBox)
        help.lines.push_back("Ticked sends 1, clear sends 0.");
    else if (!row.items.empty())
        help.lines.push_back("Items: " + Joined(row.items) + ".");
    else
        help.lines.push_back(RangeText(row.minimum, row.maximum));
    // For MRES, at bit 0 and 4 bits wide, this reads "Register DRVCTRL, bits 3..0; parameter 140."
    help.lines.push_back("Register " + std::string(reg.name) + ", " + BitsText(row.lowBit, row.width) + "; parameter "
                         + std::to_string(row.parameter) + ".");
    // The section comes from fileName, not name, because the two differ for one register: LWCSCONF
    // is stored under [LWSCONF].
    help.lines.push_back("Configuration key " + std::string(row.key) + " in [" + std::string(reg.fileName) + "].");
    return help;
}

// Serves both buttons, since they cover the same fields in the same order; get only picks the
// title and the opening words.
ControlHelp RegisterButtonHelp(const RegisterInfo &reg, bool get)
{
    std::string fields;
    // The field table keeps each register's rows in exchange order, checked at compile time, so a
    // plain scan lists them as they are sent. DRVCTRL gives "INTPOL (160), DEDGE (161), MRES
    // (140)".
    for (const FieldRow &row : FieldTable) {
        if (row.reg != reg.id)
            continue;
        if (!fields.empty())
            fields += ", ";
        fields += std::string(row.mnemonic) + " (" + std::to_string(row.parameter) + ")";
    }
    ControlHelp help{get ? "Get " + std::string(reg.name) : "Set " + std::string(reg.name), {}};
    help.lines.push_back(get ? "Reads the " + std::string(reg.name)
                                   + " fields from the board into the controls, one read each, in this order: "
                             : "Writes the controls' values of " + std::string(reg.name)
                                   + " to the board, one write each, in this order: ");
    // Completes the sentence pushed just above, which ends in a colon and a space; back() needs
    // that line to be there already.
    help.lines.back() += fields + ".";
    return help;
}

/// A control that is no register field, or the label showing its caption: its texts, and the
/// control-table row whose range or items it shows (empty for none).
struct OtherHelp {
    // Matched against the requested component name, as is label.
    std::string_view control;
    // Empty when no separate label exists. HelpOf turns away empty names first, so an empty label
    // cannot match.
    std::string_view label;
    std::string_view title;
    std::string_view text;
    // Must name a row of ControlTable when set; a wrong name throws only when this help is
    // requested, not at build time.
    std::string_view rangeOf;
};

// The parameter, command and bit numbers in these texts are typed by hand, unlike those in the
// field help, so they have to be edited along with the code they describe.
constexpr OtherHelp OtherHelps[] = {
    {"ImgAmpSaver", {}, "Feature page", "Opens the feature page in the web browser.", {}},
    {"GrpCurrent", {}, "Current calculation",
     "The motor current from CS (LWCSCONF), the sense voltage VSENSE selects (DRVCONF) and the sense resistor; "
     "nothing is sent to the board.", {}},
    {"EditRSense", "LblRSense", "RSense (ohms)",
     "The board's sense resistor in ohms; with CS (LWCSCONF) and VSENSE (DRVCONF) it gives the current below. "
     "Not sent to the board.", "EditRSense"},
    {"StaticCurrentRMS", "LblCurrentRMS", "RMS current (A)",
     "The RMS motor current in amperes, the peak current over \u221a2, from CS (LWCSCONF), VSENSE (DRVCONF) and "
     "RSense.", {}},
    {"StaticCurrentPeak", "LblCurrentPeak", "Peak current (A)",
     "The peak motor current in amperes: the sense voltage over RSense times (CS + 1) / 32 \u00d7 31/32, with CS "
     "from LWCSCONF and the sense voltage from VSENSE (DRVCONF).", {}},

    {"LedDrvStatusPhA", "LblDrvStatusPhA", "PHU - Phase polarity U",
     "Red when bit 9 of the microstep position (parameter 182) is set, green when it is clear.", {}},
    {"LedDrvStatusPhB", "LblDrvStatusPhB", "PHV - Phase polarity V",
     "Red when bits 8 and 9 of the microstep position (parameter 182) differ, green when they agree.", {}},
    {"StaticDrvStatusMStep", "LblDrvStatusMStep", "MSTEP - Micro step position",
     "The microstep position, parameter 182, read while the DRVSTATUS tab is on view.", {}},
    {"StaticDrvStatusLW", "LblDrvStatusLW", "LW - loadWatch",
     "The loadWatch load value, parameter 206; the chart's blue line.", {}},
    {"StaticDrvStatusFT", "LblDrvStatusFT", "FT - Flux Trim",
     "The fluxTrim current value, parameter 180; the chart's red line.", {}},
    {"LedDrvStatusSTST", "LblDrvStatusSTST", "STST - Stand still",
     "Lit while the motor stands still: bit 7 of the status flags, parameter 208.", {}},
    {"LedDrvStatusOLA", "LblDrvStatusOLA", "OL - Open load",
     "Lit when the driver finds an open load: bit 5 of the status flags, parameter 208.", {}},
    {"LedDrvStatusS2GA", "LblDrvStatusS2GA", "S2G - Short to GND",
     "Lit when the driver found a short to ground: bit 3 of the status flags, parameter 208.", {}},
    {"LedDrvStatusOTPW", "LblDrvStatusOTPW", "OTPW - Overtemp. pre-warn.",
     "Lit when the chip nears its over-temperature limit: bit 2 of the status flags, parameter 208.", {}},
    {"LedDrvStatusOT", "LblDrvStatusOT", "OT - Overtemperature",
     "Lit when the chip is over temperature and has shut the driver off: bit 1 of the status flags, parameter 208.",
     {}},
    {"LedDrvStatusLW", "LblDrvStatusFlagLW", "LW - loadWatch",
     "The loadWatch flag: bit 0 of the status flags, parameter 208.", {}},
    {"LedDrvStatusLWPin", "LblDrvStatusPinLW", "LW_TST pin",
     "Lit while the LW_TST pin is high: bit 0 of parameter 207.", {}},
    {"BtnDrvStatusReset", {}, "Reset",
     "Turns the driver off and on again to clear the latched status flags: sends cmdDriverEnable (64) with "
     "value 0, then with value 1.", {}},

    {"GrpStepDir", {}, "Step/Dir", "Motion commands to the board's motion controller.", {}},
    {"EditStepDirAcceleration", "LblStepDirAcceleration", "Acceleration (pps/s)",
     "Acceleration in pulses per second squared, written to parameter 5 before Rotate, Stop and the moves.",
     "EditStepDirAcceleration"},
    {"EditStepDirVelocity", "LblStepDirVelocity", "Velocity (pps)",
     "Velocity in pulses per second, signed for the direction: sent with Rotate, and written to parameter 4 "
     "before the moves.", "EditStepDirVelocity"},
    {"EditStepDirPosition", "LblStepDirPosition", "Position (microsteps)",
     "The target of Move (abs), or the distance of Move (rel), in microsteps.", "EditStepDirPosition"},
    {"BtnStepDirMoveAbs", {}, "Move (abs)",
     "Writes the velocity (parameter 4) and the acceleration (parameter 5), then sends cmdMove (4) type 0 to the "
     "position.", {}},
    {"BtnStepDirMoveRel", {}, "Move (rel)",
     "Writes the velocity (parameter 4) and the acceleration (parameter 5), then sends cmdMove (4) type 1 by the "
     "position as a distance.", {}},
    {"BtnStepDirRun", {}, "Rotate",
     "Writes the acceleration (parameter 5), then sends cmdRotate (1) with the velocity.", {}},
    {"BtnStepDirStop", {}, "Stop",
     "Writes the acceleration (parameter 5; 65535 when it is 0), then sends cmdStop (3).", {}},
    {"GrpKVXP5x", {}, "KVXQ7x", "The driver stage and the board's clock.", {}},
    {"BtnStepDirEnable", {}, "Enable", "Turns the driver on: sends cmdDriverEnable (64) with value 1.", {}},
    {"BtnStepDirDisable", {}, "Disable", "Turns the driver off: sends cmdDriverEnable (64) with value 0.", {}},
    {"CbClockFreq", "LblClockFreq", "Clock freq.",
     "The chip's clock frequency: choosing one sends cmdClockSelect (65) with its item index.", "CbClockFreq"},
    {"GrpSpeed", {}, "Velocity calculations",
     "The motor speed from the commanded velocity, MRES and DEDGE (DRVCTRL) and the motor's full steps; nothing "
     "is sent to the board.", {}},
    {"CbMotorFullSteps", "LblMotorFullSteps", "Full steps",
     "Full steps per revolution of the motor, for the speed below; any whole number may be typed.",
     "CbMotorFullSteps"},
    {"StaticMotorRPM", "LblMotorRPM", "rpm",
     "Revolutions per minute at the commanded velocity, with MRES and DEDGE of DRVCTRL.", {}},
    {"StaticMotorRPS", "LblMotorRPS", "rps",
     "Revolutions per second at the commanded velocity, with MRES and DEDGE of DRVCTRL.", {}},
};

// Throws std::invalid_argument, through ControlRowOf, for a name the control table lacks.
std::string RangeOrItems(std::string_view name)
{
    const ControlRow &row = ControlRowOf(name);
    switch (row.kind) {
    case ControlKind::List:
        return "Items: " + Joined(row.items) + ".";
    case ControlKind::EditableList:
        // row.text is the edit text shown at start, which for CbMotorFullSteps is "300".
        return "Items: " + Joined(row.items) + "; starts at " + std::string(row.text) + ".";
    case ControlKind::Integer:
        return RangeText(row.minimum, row.maximum);
    case ControlKind::Decimal: {
        // std::to_string writes six decimals, so trailing zeros are cut: 0.01 goes from "0.010000"
        // to "0.01". For 1000 the cut stops at the point, leaving "1000.", and the point is then
        // removed; the zeros before it survive.
        auto number = [](double value) {
            std::string text = std::to_string(value);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
                text.pop_back();
            return text;
        };
        return "Range " + number(row.decimal.minimum) + " to " + number(row.decimal.maximum) + ", in steps of "
               + number(row.decimal.increment) + ".";
    }
    // These kinds have no range or items worth showing and yield an empty text, which HelpOf would
    // add as a blank line if a rangeOf named one.
    case ControlKind::CheckBox:
    case ControlKind::Caption:
        break;
    }
    return {};
}

} // namespace

// The highest bit comes first: lowBit 8 and width 7 give "bits 14..8". A width below 1 is worded
// as a single bit.
std::string BitsText(int lowBit, int width)
{
    if (width <= 1)
        return "bit " + std::to_string(lowBit);
    return "bits " + std::to_string(lowBit + width - 1) + ".." + std::to_string(lowBit);
}

std::optional<ControlHelp> HelpOf(std::string_view component)
{
    // Check box fields have an empty label, so without this test an empty name would match the
    // first of them and return the INTPOL help.
    if (component.empty())
        return std::nullopt;
    // The first match wins across all three searches, so a name found here hides the same name in
    // OtherHelps.
    for (const FieldRow &row : FieldTable)
        if (row.control == component || row.label == component)
            return FieldHelp(row);
    // A register's two buttons differ only in the flag passed on.
    for (const RegisterInfo &reg : Registers) {
        if (reg.getButton == component)
            return RegisterButtonHelp(reg, true);
        if (reg.setButton == component)
            return RegisterButtonHelp(reg, false);
    }
    for (const OtherHelp &other : OtherHelps) {
        if (other.control != component && other.label != component)
            continue;
        // The views are copied into strings, so the caller may keep or change the result freely.
        ControlHelp help{std::string(other.title), {std::string(other.text)}};
        if (!other.rangeOf.empty())
            help.lines.push_back(RangeOrItems(other.rangeOf));
        return help;
    }
    return std::nullopt;
}

} // namespace evalq74::config
