/*
 * Names register fields as the configuration file does and finds the first value outside its
 * limits. One index serves FieldTable, ParameterMap and the values alike, so all three must keep
 * the same order.
 */
#include "cli/field_keys.h"

#include "config/field_table.h"
#include "config/parameter_map.h"

using namespace evalq74::config;

namespace evalq74::cli {

std::pair<std::string, std::string> FileSectionAndKey(std::size_t index)
{
    const FieldRow& row = FieldTable.at(index);
    return {std::string(RegisterInfoOf(row.reg).fileName), std::string(row.key)};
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
        // Both limits are inclusive: with 0..15, a value of 15 passes and 16 is reported.
        if (values[i] < field.minimum || values[i] > field.maximum)
            return FileFieldName(i) + " is " + std::to_string(values[i]) + ", outside " + std::to_string(field.minimum)
                + ".." + std::to_string(field.maximum);
    }
    return std::nullopt;
}

} // namespace evalq74::cli
