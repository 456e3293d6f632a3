/*
 * Carries the configuration between the controls and the values a file holds, and judges whether a
 * document can be loaded. Reading and applying both walk ConfigKeys, whose index is also the index
 * into ConfigValues; the kind of a key picks the control call and the value member in use.
 * ReadRegisterFields walks ParameterMap instead, so its result has another order.
 * ConfigFileProblem looks only at the document, so a caller can refuse a file before any control
 * changes.
 */
#include "files/config_controls.h"

#include "config/calculators.h"
#include "config/register_ops.h"

#include <algorithm>
#include <climits>

using namespace evalq74::config;

namespace evalq74::files {

namespace {

// A profile integer reads the same whatever its fallback only when it is one.
std::optional<std::int32_t> ProfileInteger(const std::string& text)
{
    // Text that is no number returns the two different fallbacks and is rejected. "12" gives 12
    // both times, and even the text of INT32_MIN passes, because both calls then agree.
    const std::int32_t low = platform::ParseProfileInteger(text, INT32_MIN);
    if (low != platform::ParseProfileInteger(text, INT32_MAX))
        return std::nullopt;
    return low;
}

std::string Where(const ConfigKey& key)
{
    return "[" + std::string(key.section) + "] " + std::string(key.key);
}

} // namespace

ConfigValues ReadConfigControls(const ControlAccess& controls)
{
    // Each key sets one member below; starting from the defaults gives the other members a defined
    // value.
    ConfigValues values = DefaultConfigValues();
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i) {
        const ConfigKey& key = ConfigKeys[i];
        const QString name = ControlName(key.control);
        switch (key.kind) {
        case ControlKind::CheckBox:
            values[i].integer = controls.IsChecked(name) ? 1 : 0;
            break;
        case ControlKind::List:
            values[i].integer = controls.ListIndex(name);
            break;
        case ControlKind::Integer:
            // The number as typed, not limited to the box's range, so that a save keeps what the
            // box shows.
            values[i].integer = controls.TypedValue(name);
            break;
        case ControlKind::Decimal:
            values[i].real = controls.DecimalValue(name);
            break;
        case ControlKind::EditableList:
            // Stored in the local 8-bit encoding, which ApplyConfigControls reverses with
            // fromLocal8Bit; a character that encoding lacks does not survive the round trip.
            values[i].text = controls.ListText(name).toLocal8Bit().toStdString();
            break;
        case ControlKind::Caption: // no key stores a caption
            break;
        }
    }
    return values;
}

void ApplyConfigControls(ControlAccess& controls, const ConfigValues& values, const DriverFields& fields)
{
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i) {
        const ConfigKey& key = ConfigKeys[i];
        const ConfigValue& value = values[i];
        const QString name = ControlName(key.control);
        switch (key.kind) {
        case ControlKind::CheckBox:
            controls.SetChecked(name, value.integer != 0); // a change runs the box's click reaction
            break;
        // In a list of 4 items, 9 becomes 3 and -2 becomes 0. For an empty list the inner max
        // raises the upper bound from -1 to 0, since clamp needs its bounds in order.
        case ControlKind::List:
            // Limited to the list, like a spin box's value, rather than leaving the list empty for
            // the next Set to send as -1.
            controls.SetListIndex(name, std::clamp(value.integer, 0, std::max(controls.ListCount(name) - 1, 0)));
            break;
        case ControlKind::Integer:
            controls.SetIntegerValue(name, value.integer);
            break;
        case ControlKind::Decimal:
            controls.SetDecimalValue(name, value.real);
            break;
        case ControlKind::EditableList:
            controls.SetListText(name, QString::fromLocal8Bit(value.text));
            RecalculateSpeed(controls, fields);
            break;
        case ControlKind::Caption:
            break;
        }
    }
}

RegisterFieldValues ReadRegisterFields(const ControlAccess& controls)
{
    RegisterFieldValues values{};
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        const ParameterField& field = ParameterMap[i];
        // Both integer encodings belong to boxes a user can type any number into, so their raw
        // number is taken; the other encodings are read through FieldControlValue.
        const bool integerBox = field.encoding == FieldEncoding::BoundedInteger || field.encoding == FieldEncoding::SignedInteger32;
        values[i] = integerBox ? controls.TypedValue(ControlName(field.control)) : FieldControlValue(controls, field);
    }
    return values;
}

std::optional<std::string> ConfigFileProblem(const platform::IniDocument& document, ConfigUse use)
{
    // One known key is enough, whatever its text. This comes before the split by use, so it holds
    // for both.
    if (std::none_of(ConfigKeys.begin(), ConfigKeys.end(),
                     [&](const ConfigKey& key) { return document.Value(key.section, key.key).has_value(); }))
        return std::string(NoConfigurationProblem);
    // For the window a missing or unreadable key is no problem, because LoadConfig gives it its
    // default.
    if (use == ConfigUse::Window)
        return std::nullopt;
    // The search stops at the first fault in key order, so the message names one key even when
    // several are wrong.
    for (const ConfigKey& key : ConfigKeys) {
        // Only the register keys reach a board; the others fill the window's boxes alone.
        const ParameterField* field = FieldByControl(key.control);
        if (field == nullptr)
            continue;
        const std::optional<std::string> text = document.Value(key.section, key.key);
        if (!text)
            return Where(key) + " is missing";
        // Checked before the range, since text that is no number has nothing to compare.
        const auto number = ProfileInteger(*text);
        if (!number)
            return Where(key) + " is not a whole number: " + *text;
        // A Boolean is ticked by any number other than 0.
        if (key.type == ConfigValueType::Integer && (*number < field->minimum || *number > field->maximum))
            return Where(key) + " is " + std::to_string(*number) + ", outside " + std::to_string(field->minimum) + ".."
                + std::to_string(field->maximum);
    }
    return std::nullopt;
}

} // namespace evalq74::files
