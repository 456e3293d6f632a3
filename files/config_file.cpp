/*
 * Converts the key table's values to and from the text of an INI document. StoreConfig and
 * LoadConfig walk ConfigKeys in the same order and switch on the value type, with
 * FormatGeneralFloat and ParseDecimal as the two directions for decimals. Both use "." whatever
 * the locale, so a file reads the same on every machine. Loading never fails: it starts from the
 * defaults and falls back key by key.
 */
#include "files/config_file.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace evalq74::files {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

ConfigValues DefaultConfigValues()
{
    ConfigValues values{};
    // ConfigKeyIndex returns -1 for an unknown control, which the cast would turn into a huge
    // index, so this name must stay in the table.
    values[static_cast<std::size_t>(ConfigKeyIndex("CbMotorFullSteps"))].text = std::string(DefaultFullSteps);
    return values;
}

void StoreConfig(platform::IniDocument& document, const ConfigValues& values)
{
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i) {
        const ConfigKey& key = ConfigKeys[i];
        const ConfigValue& value = values[i];
        std::string text;
        switch (key.type) {
        case ConfigValueType::Boolean:
            text = value.integer != 0 ? "1" : "0";
            break;
        case ConfigValueType::Integer:
            text = std::to_string(value.integer);
            break;
        case ConfigValueType::Float:
            text = FormatGeneralFloat(value.real);
            break;
        case ConfigValueType::String:
            text = value.text;
            break;
        }
        document.Write(key.section, key.key, text);
    }
}

ConfigValues LoadConfig(const platform::IniDocument& document)
{
    ConfigValues values = DefaultConfigValues();
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i) {
        const ConfigKey& key = ConfigKeys[i];
        ConfigValue& value = values[i];
        switch (key.type) {
        case ConfigValueType::Boolean:
            value.integer = document.ReadInteger(key.section, key.key, 0) != 0 ? 1 : 0;
            break;
        case ConfigValueType::Integer:
            value.integer = document.ReadInteger(key.section, key.key, 0);
            break;
        case ConfigValueType::Float:
            // A missing key reads as "", which ParseDecimal refuses, so it ends as 0.0 just like
            // unreadable text.
            value.real = ParseDecimal(document.ReadString(key.section, key.key, "")).value_or(0.0);
            break;
        case ConfigValueType::String:
            value.text = document.ReadString(key.section, key.key, DefaultFullSteps);
            break;
        }
    }
    return values;
}

std::string FormatGeneralFloat(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal to 0.0 and leaves here too, so "-0" is never written.
    if (value == 0.0)
        return "0";

    // 15 significant digits, rounded once: "d.dddddddddddddde±x".
    char buffer[64];
    // One digit before the point and 14 after make 15. The sign is left out here and added below,
    // so 0.165 gives "1.65000000000000e-01", that is digits "165" and exponent -1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto ePos = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, ePos))
        if (IsDigit(c))
            digits += c;
    // atoi accepts the "+" that to_chars writes in "e+20"; from_chars would not.
    const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    // 0.00001 has exponent -5 and stays plain, while 0.000001 becomes "1E-6"; likewise 1e14 is
    // written out in full and 1e15 becomes "1E15".
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
            // Trimming may have removed zeros that belong to the integer part: 300 is digits "3"
            // with exponent 2, so two zeros are put back. 12.5 is "125" with exponent 1 and is
            // split after two digits.
            if (digits.size() <= integerDigits) {
                out += digits + std::string(integerDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
            }
        } else {
            // For 0.00012 the exponent is -4, giving three zeros before "12".
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
    return out;
}

std::optional<double> ParseDecimal(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    const bool plus = !text.empty() && text.front() == '+';
    // from_chars takes no leading "+", so it is dropped first.
    if (plus)
        text.remove_prefix(1);

    // Only plain decimal notation: from_chars alone would also take "inf", "nan" and hex; one
    // sign at most, so "+-5" is no number.
    std::size_t i = (!plus && !text.empty() && text.front() == '-') ? 1 : 0;
    // Counted on both sides of the point, so ".5" and "5." pass but "." alone does not.
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // "0,22" stops at the comma and is refused instead of being read as 0.
    if (i != text.size())
        return std::nullopt;

    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The scan checks only the form; a well-formed number too large for a double, such as "1E999",
    // fails here.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace evalq74::files
