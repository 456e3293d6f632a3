#pragma once

#include "config/control_access.h"
#include "config/driver_fields.h"
#include "files/config_file.h"
#include "files/register_words.h"

#include <optional>
#include <string>

namespace evalq74::files {

/// The value of every key from its control, as Save writes them: a check box's 0/1, a list's
/// index, an integer box's number as typed, the decimal box's value, the editable list's text.
ConfigValues ReadConfigControls(const evalq74::config::ControlAccess& controls);

/// Puts each value into its control in key order, as Load does: the INTPOL reaction runs before
/// the MRES index is set, so the file's index wins; a list index outside its list is limited to
/// it; the full-steps text recalculates the speed. Setting the clock list runs no handler, so
/// nothing reaches the board.
void ApplyConfigControls(evalq74::config::ControlAccess& controls, const ConfigValues& values, const evalq74::config::DriverFields& fields);

/// The register fields' control values, indexed like ParameterMap, as the export packs them: an
/// integer box's number as typed, so that UnfitFieldMessage sees a number past its range.
RegisterFieldValues ReadRegisterFields(const evalq74::config::ControlAccess& controls);

/// What makes a configuration file unfit to be used unattended, as a message naming the
/// section and key: a register key that is missing, is no number or lies outside its field's
/// range, or a Special key that is present but unreadable. nullopt for a sound file.
std::optional<std::string> ConfigFileProblem(const platform::IniDocument& document);

} // namespace evalq74::files
