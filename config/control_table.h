#pragma once

#include "config/field_table.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>

namespace evalq74::config {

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

/// The items of the lists that are no register field, in index order (UTF-8).
namespace items {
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
/// A register field's control, as the field table has it.
constexpr ControlRow field(const FieldRow &row)
{
    return {row.control, row.kind, row.minimum, row.maximum, row.items, row.start, {}, {}};
}
/// The label showing a field's caption.
constexpr ControlRow fieldLabel(const FieldRow &row)
{
    return caption(row.label, row.caption);
}
} // namespace control_rows

/// The controls the logic reads or writes that are no register field: the MRES label that the
/// INTPOL reaction disables, the calculators and the Step/Dir panel.
inline constexpr std::array<ControlRow, 11> OtherControls{{
    control_rows::fieldLabel(FieldRowOf("CbDrvCtrlMRes")),
    control_rows::decimal("EditRSense", {.minimum = 0.0, .maximum = 1000.0, .increment = 0.01, .maxLength = 6, .start = 0.165}),
    control_rows::caption("StaticCurrentRMS", "0.0"),
    control_rows::caption("StaticCurrentPeak", "0.0"),
    control_rows::integer("EditStepDirAcceleration", 0, 131000),
    control_rows::integer("EditStepDirVelocity", -131000, 131000),
    control_rows::integer("EditStepDirPosition", std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max()),
    control_rows::list("CbClockFreq", items::ClockFreq),
    control_rows::editableList("CbMotorFullSteps", items::MotorFullSteps, "300"),
    control_rows::caption("StaticMotorRPM", "0"),
    control_rows::caption("StaticMotorRPS", "0"),
}};

namespace control_rows {
/// The register fields' controls, then the others.
constexpr std::array<ControlRow, FieldTable.size() + OtherControls.size()> all()
{
    std::array<ControlRow, FieldTable.size() + OtherControls.size()> rows{};
    for (std::size_t i = 0; i < FieldTable.size(); ++i)
        rows[i] = field(FieldTable[i]);
    for (std::size_t i = 0; i < OtherControls.size(); ++i)
        rows[FieldTable.size() + i] = OtherControls[i];
    return rows;
}
} // namespace control_rows

/// Every control the register map, the calculators, the Step/Dir panel and the configuration
/// file read or write, with its range, items and start value: the window builds its controls
/// from it, and the window-free tool its value holders.
inline constexpr std::array<ControlRow, 36> ControlTable = control_rows::all();

/// The control of this name, whatever its kind; throws std::invalid_argument when the table
/// has none, so a wrong name in a constant expression fails the build.
constexpr const ControlRow &ControlRowOf(std::string_view name)
{
    for (const auto &row : ControlTable)
        if (row.name == name)
            return row;
    throw std::invalid_argument("no control of that name in the control table");
}

/// The control of this name and kind; throws std::invalid_argument when the table has none,
/// so a wrong name in a constant expression fails the build.
constexpr const ControlRow &ControlRowOf(std::string_view name, ControlKind kind)
{
    const ControlRow &row = ControlRowOf(name);
    if (row.kind != kind)
        throw std::invalid_argument("the control is of another kind");
    return row;
}

/// UTF-8 text as a QString.
QString ControlText(std::string_view text);
/// A list's items as shown.
QStringList ControlItems(const ControlRow &row);

} // namespace evalq74::config
