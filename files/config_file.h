#pragma once

#include "config/parameter_map.h"
#include "platform/ini_profile.h"

#include <array>
#include <cstdint>
#include <optional>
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

/// The kind of control a key stores, which says how its value is read and set.
enum class ConfigControlKind : std::uint8_t {
    CheckBox,     ///< Ticked state.
    List,         ///< Item index.
    Integer,      ///< Whole-number spin box.
    Decimal,      ///< Decimal spin box.
    EditableList, ///< Edit text of an editable list.
};

/// One key of the configuration file and the window control it stores.
struct ConfigKey
{
    std::string_view section; ///< Section name ("LWSCONF" for the LWCSCONF register).
    std::string_view key;     ///< Key name.
    ConfigValueType type;     ///< Value type.
    std::string_view control; ///< Component name of the control it stores.
    ConfigControlKind kind;   ///< Kind of that control.
};

/// The key of a register field's control: Boolean for a check box, Integer for the others.
constexpr ConfigKey RegisterKey(std::string_view section, std::string_view key, std::string_view control)
{
    // An unknown control leaves the table without a constant value, so it does not build.
    const evalq74::config::ParameterField& field = *evalq74::config::FieldByControl(control);
    switch (field.encoding) {
    case evalq74::config::FieldEncoding::CheckBox:
        return {section, key, ConfigValueType::Boolean, control, ConfigControlKind::CheckBox};
    case evalq74::config::FieldEncoding::List:
        return {section, key, ConfigValueType::Integer, control, ConfigControlKind::List};
    case evalq74::config::FieldEncoding::BoundedInteger:
    case evalq74::config::FieldEncoding::SignedInteger32:
        break;
    }
    return {section, key, ConfigValueType::Integer, control, ConfigControlKind::Integer};
}

/// The thirty keys in the order save writes and load reads them.
inline constexpr std::array<ConfigKey, 30> ConfigKeys{{
    RegisterKey("DRVCTRL", "Intpol", "CheckDrvCtrlIntpol"),
    RegisterKey("DRVCTRL", "DEdge", "CheckDrvCtrlDEdge"),
    RegisterKey("DRVCTRL", "MStepRes", "CbDrvCtrlMRes"),
    RegisterKey("CHOPCONF", "Tbl", "CbChopConfTbl"),
    RegisterKey("CHOPCONF", "CSync", "CbChopConfCSync"),
    RegisterKey("CHOPCONF", "CDir", "CbChopConfCDir"),
    RegisterKey("CHOPCONF", "NoSD", "CheckChopConfNoSlowDecay"),
    RegisterKey("CHOPCONF", "Hyst", "EditChopConfHyst"),
    RegisterKey("CHOPCONF", "TOff", "EditChopConfTOff"),
    RegisterKey("CHOPCONF", "RndTF", "CheckChopConfRndTf"),
    RegisterKey("FTCONF", "FTIMin", "CbFtConfFTIMin"),
    RegisterKey("FTCONF", "FTDn", "CbFtConfFTDN"),
    RegisterKey("FTCONF", "FTMax", "EditFtConfFTMax"),
    RegisterKey("FTCONF", "FTUp", "CbFtConfFTUP"),
    RegisterKey("FTCONF", "FTMin", "EditFtConfFTMin"),
    RegisterKey("LWSCONF", "SFilt", "CheckLWSConfSFilt"),
    RegisterKey("LWSCONF", "LWSpeed", "CheckLWSConfSSpd"),
    RegisterKey("LWSCONF", "LWThreshold", "EditLWSConfLWT"),
    RegisterKey("LWSCONF", "CS", "EditLWSConfCurrentScale"),
    RegisterKey("DRVCONF", "SlpH", "CbDrvConfSLPH"),
    RegisterKey("DRVCONF", "SlpL", "CbDrvConfSLPL"),
    RegisterKey("DRVCONF", "Diss2G", "CheckDrvConfDisS2G"),
    RegisterKey("DRVCONF", "TS2G", "CbDrvConfTS2G"),
    RegisterKey("DRVCONF", "SDOff", "CheckDrvConfSDOff"),
    RegisterKey("DRVCONF", "VSense", "CbDrvConfVSense"),
    {"Special", "Rsense", ConfigValueType::Float, "EditRSense", ConfigControlKind::Decimal},
    {"Special", "Fullsteps", ConfigValueType::String, "CbMotorFullSteps", ConfigControlKind::EditableList},
    {"Special", "Velocity", ConfigValueType::Integer, "EditStepDirVelocity", ConfigControlKind::Integer},
    {"Special", "Acceleration", ConfigValueType::Integer, "EditStepDirAcceleration", ConfigControlKind::Integer},
    {"Special", "ClockFreq", ConfigValueType::Integer, "CbClockFreq", ConfigControlKind::List},
}};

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
