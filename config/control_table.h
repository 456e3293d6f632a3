#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>

namespace evalq74::config {

/// What a control is, as the logic reads and writes it (see ControlAccess).
enum class ControlKind : std::uint8_t {
    List,         ///< Fixed items, read by index.
    EditableList, ///< Items and typed text, read by text.
    CheckBox,     ///< Ticked or clear.
    Integer,      ///< Integer spin box with a range.
    Decimal,      ///< Decimal spin box with limits, a step and a typing limit.
    Caption,      ///< Value box or label, read by caption.
};

/// The decimal spin box's limits, step, typing limit and start value.
struct DecimalSettings {
    double minimum = 0.0;   ///< Lower limit.
    double maximum = 0.0;   ///< Upper limit; equal limits mean none.
    double increment = 1.0; ///< Step of the arrows and the Up/Down keys.
    int maxLength = 0;      ///< Most characters a user can type; 0 for no limit.
    double start = 0.0;     ///< Value shown at start.
};

/// One control the logic reads or writes by name: its kind and the values it starts with.
struct ControlRow {
    std::string_view name;                   ///< Component name.
    ControlKind kind;                        ///< What it is.
    int minimum = 0;                         ///< Integer box: lowest value. List, check box: 0.
    int maximum = 0;                         ///< Integer box: highest. List: last index. Check box: 1.
    std::span<const std::string_view> items; ///< List items in index order (UTF-8).
    int start = 0;                           ///< List: selected index. Integer box: value. Check box: 1 ticked.
    std::string_view text;                   ///< Caption, or an editable list's start text (UTF-8).
    DecimalSettings decimal;                 ///< Decimal box only.
};

/// The items of the window's lists, in index order (UTF-8).
namespace items {
inline constexpr std::array<std::string_view, 9> MRes{"Fullstep", "2", "4", "8", "16", "32", "64", "128", "256"};
inline constexpr std::array<std::string_view, 4> Tbl{"16 clocks", "24 clocks", "36 clocks", "54 clocks"};
inline constexpr std::array<std::string_view, 2> CSync{"free", "synchronized"};
inline constexpr std::array<std::string_view, 2> CDir{"WVU", "UVW"};
inline constexpr std::array<std::string_view, 2> FTIMin{"1/2 CS", "1/4 CS"};
inline constexpr std::array<std::string_view, 4> FTDN{"32", "8", "2", "1"};
inline constexpr std::array<std::string_view, 4> FTUP{"1", "2", "4", "8"};
inline constexpr std::array<std::string_view, 4> SLPH{"0 - min", "1 - min + tc", "2 - med + tc", "3 - max"};
inline constexpr std::array<std::string_view, 4> SLPL{"0 - min", "1 - min", "2 - med", "3 - max"};
inline constexpr std::array<std::string_view, 4> TS2G{"2\u00b5s", "1\u00b5s", "0.75\u00b5s", "0.5\u00b5s"};
inline constexpr std::array<std::string_view, 2> VSense{"1/18 VDD", "1/36 VDD"};
inline constexpr std::array<std::string_view, 7> ClockFreq{"16 MHz", "8 MHz", "4 MHz", "2 MHz",
                                                           "1 MHz", "500 kHz", "250 kHz"};
inline constexpr std::array<std::string_view, 2> MotorFullSteps{"300", "600"};
} // namespace items

/// Row builders of the control table.
namespace control_rows {
/// A fixed list starting at its first item.
constexpr ControlRow list(std::string_view name, std::span<const std::string_view> items)
{
    return {name, ControlKind::List, 0, static_cast<int>(items.size()) - 1, items, 0, {}, {}};
}
/// An editable list showing text.
constexpr ControlRow editableList(std::string_view name, std::span<const std::string_view> items, std::string_view text)
{
    return {name, ControlKind::EditableList, 0, static_cast<int>(items.size()) - 1, items, 0, text, {}};
}
/// A clear check box.
constexpr ControlRow checkBox(std::string_view name)
{
    return {name, ControlKind::CheckBox, 0, 1, {}, 0, {}, {}};
}
/// An integer box for minimum..maximum starting at 0.
constexpr ControlRow integer(std::string_view name, int minimum, int maximum)
{
    return {name, ControlKind::Integer, minimum, maximum, {}, 0, {}, {}};
}
/// A decimal box.
constexpr ControlRow decimal(std::string_view name, DecimalSettings settings)
{
    return {name, ControlKind::Decimal, 0, 0, {}, 0, {}, settings};
}
/// A value box or label showing text.
constexpr ControlRow caption(std::string_view name, std::string_view text)
{
    return {name, ControlKind::Caption, 0, 0, {}, 0, text, {}};
}
} // namespace control_rows

/// Every control the register map, the calculators, the Step/Dir panel and the configuration
/// file read or write, with its range, items and start value: the window builds its controls
/// from it, and the window-free tool its value holders.
inline constexpr std::array<ControlRow, 36> ControlTable{{
    control_rows::checkBox("CheckDrvCtrlIntpol"),
    control_rows::checkBox("CheckDrvCtrlDEdge"),
    control_rows::list("CbDrvCtrlMRes", items::MRes),
    control_rows::caption("LblDrvCtrlMRes", "MRES - micro step resolution"),

    control_rows::list("CbChopConfTbl", items::Tbl),
    control_rows::integer("EditChopConfTOff", 0, 15),
    control_rows::checkBox("CheckChopConfRndTf"),
    control_rows::list("CbChopConfCSync", items::CSync),
    control_rows::list("CbChopConfCDir", items::CDir),
    control_rows::checkBox("CheckChopConfNoSlowDecay"),
    control_rows::integer("EditChopConfHyst", 0, 63),

    control_rows::list("CbFtConfFTIMin", items::FTIMin),
    control_rows::list("CbFtConfFTDN", items::FTDN),
    control_rows::integer("EditFtConfFTMax", 0, 15),
    control_rows::list("CbFtConfFTUP", items::FTUP),
    control_rows::integer("EditFtConfFTMin", 0, 15),

    control_rows::checkBox("CheckLWSConfSFilt"),
    control_rows::integer("EditLWSConfLWT", -64, 63),
    control_rows::checkBox("CheckLWSConfSSpd"),
    control_rows::integer("EditLWSConfCurrentScale", 0, 31),
    control_rows::decimal("EditRSense", {.minimum = 0.0, .maximum = 1000.0, .increment = 0.01, .maxLength = 6, .start = 0.165}),
    control_rows::caption("StaticCurrentRMS", "0.0"),
    control_rows::caption("StaticCurrentPeak", "0.0"),

    control_rows::list("CbDrvConfSLPH", items::SLPH),
    control_rows::list("CbDrvConfSLPL", items::SLPL),
    control_rows::checkBox("CheckDrvConfDisS2G"),
    control_rows::list("CbDrvConfTS2G", items::TS2G),
    control_rows::list("CbDrvConfVSense", items::VSense),
    control_rows::checkBox("CheckDrvConfSDOff"),

    control_rows::integer("EditStepDirAcceleration", 0, 131000),
    control_rows::integer("EditStepDirVelocity", -131000, 131000),
    control_rows::integer("EditStepDirPosition", std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max()),
    control_rows::list("CbClockFreq", items::ClockFreq),
    control_rows::editableList("CbMotorFullSteps", items::MotorFullSteps, "300"),
    control_rows::caption("StaticMotorRPM", "0"),
    control_rows::caption("StaticMotorRPS", "0"),
}};

/// The control of this name and kind; throws std::invalid_argument when the table has none,
/// so a wrong name in a constant expression fails the build.
constexpr const ControlRow &ControlRowOf(std::string_view name, ControlKind kind)
{
    for (const auto &row : ControlTable)
        if (row.name == name) {
            if (row.kind != kind)
                throw std::invalid_argument("the control is of another kind");
            return row;
        }
    throw std::invalid_argument("no control of that name in the control table");
}

/// UTF-8 text as a QString.
QString ControlText(std::string_view text);
/// A list's items as shown.
QStringList ControlItems(const ControlRow &row);

} // namespace evalq74::config
