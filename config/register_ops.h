#pragma once

#include "config/board_exchange.h"
#include "config/control_access.h"
#include "config/driver_fields.h"
#include "config/parameter_map.h"

#include <QString>

namespace evalq74::config {

/// The component name of a control as a QString.
QString ControlName(std::string_view control);

/// The value a field's control holds: 1/0 for a check box, the index (-1 = none) for a list,
/// the clamped whole number (its minimum for other text) for an integer box.
int FieldControlValue(const ControlAccess &controls, const ParameterField &field);

/// Puts a decoded value into a field's control (a check box change runs its click reaction;
/// a list index outside the list clears the selection; an integer is clamped).
void SetFieldControlValue(ControlAccess &controls, const ParameterField &field, int value);

/// Reads every field of a register from the board into its controls, runs its follow-up and
/// resumes polling. A no-reply error ends it at that exchange: later fields, the follow-up and
/// the resume are skipped, and the error propagates.
void GetRegister(RegisterId reg, BoardExchange &link, ControlAccess &controls, const DriverFields &fields);

/// Writes every field of a register from its controls to the board, runs its follow-up and
/// resumes polling; a no-reply error ends it as in GetRegister.
void SetRegister(RegisterId reg, BoardExchange &link, ControlAccess &controls, const DriverFields &fields);

/// Which of a register's two operations ran.
enum class RegisterOperation { Get, Set };

/// A register's follow-up after its last exchange: the window fields it refreshes and the
/// recalculations they drive.
void RunRegisterFollowUp(RegisterId reg, RegisterOperation op, ControlAccess &controls, const DriverFields &fields);

/// INTPOL reaction (CheckDrvCtrlIntpolClick): ticked selects MRES "16" and disables the MRES
/// list and its label; clear enables both and keeps the index. Sends nothing.
void ApplyIntpolReaction(ControlAccess &controls);

} // namespace evalq74::config
