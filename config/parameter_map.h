#pragma once

#include "config/field_table.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace evalq74::config {

/// One register field: its board parameter, its control and how its value is encoded.
struct ParameterField {
    RegisterId reg;                        ///< Register the field belongs to.
    int order;                             ///< 1-based place in its register's Get and Set.
    std::uint8_t parameter;                ///< Board parameter number.
    std::string_view mnemonic;             ///< Field mnemonic, e.g. "TBL".
    std::string_view control;              ///< Component name of the window control (see FieldTable).
    FieldEncoding encoding;                ///< Encoding of the value.
    int minimum;                           ///< Lowest control value, the control's (list: 0, check box: 0).
    int maximum;                           ///< Highest control value (list: last index, check box: 1).
};

namespace ParameterMapDetail {
constexpr ParameterField fieldOf(const FieldRow &row)
{
    return {row.reg, row.order, row.parameter, row.mnemonic, row.control, row.encoding, row.minimum, row.maximum};
}
} // namespace ParameterMapDetail

/// Every register field, grouped by register in register order, each group in exchange order:
/// the field table's exchange columns.
inline constexpr std::array<ParameterField, FieldTable.size()> ParameterMap = PerField(ParameterMapDetail::fieldOf);

/// The fields of one register in exchange order.
constexpr std::span<const ParameterField> FieldsOf(RegisterId reg)
{
    std::size_t first = 0;
    while (first < ParameterMap.size() && ParameterMap[first].reg != reg)
        ++first;
    std::size_t last = first;
    while (last < ParameterMap.size() && ParameterMap[last].reg == reg)
        ++last;
    return std::span<const ParameterField>(ParameterMap).subspan(first, last - first);
}

/// The field whose control has this component name, or nullptr.
constexpr const ParameterField *FieldByControl(std::string_view control)
{
    for (const auto &f : ParameterMap)
        if (f.control == control)
            return &f;
    return nullptr;
}

/// The datagram value that carries a control value: a check box's 0/1, a list's index
/// (-1 for none) or an integer box's value.
constexpr std::int32_t EncodeField(const ParameterField &field, int controlValue)
{
    if (field.encoding == FieldEncoding::CheckBox)
        return controlValue != 0 ? 1 : 0;
    return controlValue;
}

/// The control value that a reply's value bytes (bytes 4..7 of the reply, most significant
/// first) give the field: 0/1 for a check box, an index or -1 for a list, a clamped integer.
constexpr int DecodeField(const ParameterField &field, std::span<const std::uint8_t, 4> valueBytes)
{
    const int low = valueBytes[3];
    switch (field.encoding) {
    case FieldEncoding::CheckBox:
        return low != 0 ? 1 : 0;
    case FieldEncoding::List:
        return low <= field.maximum ? low : -1;
    case FieldEncoding::BoundedInteger:
        return low < field.minimum ? field.minimum : (low > field.maximum ? field.maximum : low);
    case FieldEncoding::SignedInteger32: {
        const auto word = static_cast<std::uint32_t>(valueBytes[0]) << 24 | static_cast<std::uint32_t>(valueBytes[1]) << 16
            | static_cast<std::uint32_t>(valueBytes[2]) << 8 | static_cast<std::uint32_t>(valueBytes[3]);
        const auto value = static_cast<std::int32_t>(word);
        return value < field.minimum ? field.minimum : (value > field.maximum ? field.maximum : value);
    }
    }
    return 0;
}

} // namespace evalq74::config
