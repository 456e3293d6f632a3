/*
 * Names register fields as the configuration file does, by matching a field's control in
 * ParameterMap with the same control in ConfigKeys, and uses those names to report a value out of
 * range.
 */
#include "cli/field_keys.h"

#include "config/parameter_map.h"
#include "files/config_file.h"

#include <stdexcept>

using namespace evalq74::config;

namespace evalq74::cli {

std::pair<std::string, std::string> FileSectionAndKey(std::size_t index)
{
    // at() throws std::out_of_range for an index past the map.
    const std::string_view control = ParameterMap.at(index).control;
    for (const files::ConfigKey& key : files::ConfigKeys)
        if (key.control == control)
            return {std::string(key.section), std::string(key.key)};
    throw std::logic_error("a register field without a configuration key");
}

std::string FileFieldName(std::size_t index)
{
    const auto [section, key] = FileSectionAndKey(index);
    return "[" + section + "] " + key;
}

std::optional<std::string> FieldOutsideRange(const files::RegisterFieldValues& values)
{
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        const ParameterField& field = ParameterMap[i];
        // Both bounds belong to the range: with 0..31, 31 passes and 32 is reported.
        if (values[i] < field.minimum || values[i] > field.maximum)
            return FileFieldName(i) + " is " + std::to_string(values[i]) + ", outside " + std::to_string(field.minimum)
                + ".." + std::to_string(field.maximum);
    }
    return std::nullopt;
}

} // namespace evalq74::cli
