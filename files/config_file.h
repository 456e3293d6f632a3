#pragma once

#include "config/control_table.h"
#include "config/parameter_map.h"
#include "platform/ini_profile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace evalq74::files {

/// How a configuration key's value is written and read.
enum class ConfigValueType : std::uint8_t {
    Boolean, ///< "1" ticked / "0" clear; read as an integer, not 0 meaning ticked.
    Integer, ///< Decimal; read with the profile integer rules ("0x" hexadecimal).
    Float,   ///< General 15-significant-digit format with "."; unreadable text reads as 0.
    String,  ///< Text as it stands.
};

/// One key of the configuration file and the window control it stores.
struct ConfigKey
{
    std::string_view section;          ///< Section name ("LWSCONF" for the LWCSCONF register).
    std::string_view key;              ///< Key name.
    ConfigValueType type;              ///< Value type.
    std::string_view control;          ///< Component name of the control it stores.
    evalq74::config::ControlKind kind; ///< Kind of that control, which says how its value is read and set.
};

/// The section of the settings that are no register field.
inline constexpr std::string_view SpecialSection = "Special";

/// A key of the Special section and the control it stores (its kind is the control table's).
struct SpecialKey
{
    std::string_view key;     ///< Key name.
    std::string_view control; ///< Component name of the control.
};

/// The Special section's keys in the order save writes them, after the register fields' keys.
inline constexpr std::array<SpecialKey, 5> SpecialKeys{{
    {"Rsense", "EditRSense"},
    {"Fullsteps", "CbMotorFullSteps"},
    {"Velocity", "EditStepDirVelocity"},
    {"Acceleration", "EditStepDirAcceleration"},
    {"ClockFreq", "CbClockFreq"},
}};

namespace ConfigKeysDetail {
/// How the file writes the value of a control of this kind.
constexpr ConfigValueType TypeOf(evalq74::config::ControlKind kind)
{
    switch (kind) {
    case evalq74::config::ControlKind::CheckBox:
        return ConfigValueType::Boolean;
    case evalq74::config::ControlKind::List:
    case evalq74::config::ControlKind::Integer:
        return ConfigValueType::Integer;
    case evalq74::config::ControlKind::Decimal:
        return ConfigValueType::Float;
    case evalq74::config::ControlKind::EditableList:
        return ConfigValueType::String;
    case evalq74::config::ControlKind::Caption:
        break;
    }
    throw std::invalid_argument("the file stores no caption");
}

constexpr ConfigKey KeyOf(std::string_view section, std::string_view key, std::string_view control,
                          evalq74::config::ControlKind kind)
{
    return {section, key, TypeOf(kind), control, kind};
}

// Each register's section with its fields' keys in their order there, in register order; then
// the Special section. A key missing from its place leaves the table without a constant value.
constexpr std::array<ConfigKey, evalq74::config::FieldTable.size() + SpecialKeys.size()> AllKeys()
{
    std::array<ConfigKey, evalq74::config::FieldTable.size() + SpecialKeys.size()> keys{};
    std::size_t next = 0;
    for (const evalq74::config::RegisterInfo& reg : evalq74::config::Registers) {
        for (int place = 1;; ++place) {
            // An index, not a pointer: comparing a pointer into the table with null is not a
            // constant expression under the sanitizers' instrumentation.
            const std::size_t none = evalq74::config::FieldTable.size();
            std::size_t found = none;
            for (std::size_t i = 0; i < none; ++i)
                if (evalq74::config::FieldTable[i].reg == reg.id && evalq74::config::FieldTable[i].keyOrder == place)
                    found = i;
            if (found == none)
                break;
            const evalq74::config::FieldRow& row = evalq74::config::FieldTable[found];
            keys.at(next++) = KeyOf(reg.fileName, row.key, row.control, row.kind);
        }
    }
    for (const SpecialKey& special : SpecialKeys)
        keys.at(next++) = KeyOf(SpecialSection, special.key, special.control,
                                evalq74::config::ControlRowOf(special.control).kind);
    if (next != keys.size())
        throw std::logic_error("a register field without its key");
    return keys;
}
} // namespace ConfigKeysDetail

/// The thirty keys in the order save writes and load reads them.
inline constexpr std::array<ConfigKey, 30> ConfigKeys = ConfigKeysDetail::AllKeys();

/// Full-steps text a file without the key gives.
inline constexpr std::string_view DefaultFullSteps = "300";

/// The value of one key; the member its type uses is meaningful, the others stay at rest.
struct ConfigValue
{
    std::int32_t integer = 0; ///< Boolean (0 or 1) and Integer keys.
    double real = 0.0;        ///< The Float key, ohms.
    std::string text;         ///< The String key, 8-bit text.

    /// Member-wise equality.
    friend bool operator==(const ConfigValue&, const ConfigValue&) = default;
};

/// The values of all keys, indexed like ConfigKeys.
using ConfigValues = std::array<ConfigValue, ConfigKeys.size()>;

/// Index of the key whose control has this component name; -1 when none stores it.
constexpr int ConfigKeyIndex(std::string_view control)
{
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i)
        if (ConfigKeys[i].control == control)
            return static_cast<int>(i);
    return -1;
}

/// What a file holding none of the keys loads: every value 0, full steps "300".
ConfigValues DefaultConfigValues();

/// Writes every key into document in table order, creating sections and keys as needed and
/// keeping every other line.
void StoreConfig(platform::IniDocument& document, const ConfigValues& values);

/// Reads every key from document, each missing or unreadable one giving its default.
ConfigValues LoadConfig(const platform::IniDocument& document);

/// value in the general format: at most 15 significant digits, ".", no trailing zeros, an
/// exponent ("1E-6", "1.5E20") only below 0.00001 or past 15 integer digits.
std::string FormatGeneralFloat(double value);

/// A decimal number with "." and an optional exponent ("0.165", "-2", "1E-6"); nullopt for
/// anything else ("0,22", "", "inf"). Surrounding blanks are ignored.
std::optional<double> ParseDecimal(std::string_view text);

} // namespace evalq74::files
