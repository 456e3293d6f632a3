#pragma once

#include "config/control_access.h"
#include "config/driver_fields.h"
#include "files/config_file.h"
#include "files/register_words.h"

#include <cstdint>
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

/// Who uses a configuration file, which says how much of it must be sound.
enum class ConfigUse : std::uint8_t {
    Window,     ///< File > Load: what the file lacks or cannot give reads as its default.
    Unattended, ///< The tool: every register key present, a number in its field's range.
};

/// Why document cannot be loaded for use, as a message (naming the section and key where one is
/// at fault); nullopt when it can. For every use a document that holds none of the keys holds
/// no configuration, as any file picked with "All files" would: loading it would reset every
/// control and write the defaults (a disabled driver) to the board. The values themselves are
/// read the same way for every use (LoadConfig): a Special key that is no number reads as 0.
std::optional<std::string> ConfigFileProblem(const platform::IniDocument& document, ConfigUse use);

/// The problem text of a document holding none of the keys.
inline constexpr char NoConfigurationProblem[] = "it holds no configuration: none of the configuration file's keys is in it";

} // namespace evalq74::files
