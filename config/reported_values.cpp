/*
 * Finds unsent edits by comparing each control with a copy of its value taken when Reported last
 * ran for its register. A mark overrides that comparison until Reported replaces the entry.
 */
#include "config/reported_values.h"

#include "config/register_ops.h"

namespace evalq74::config {

std::size_t ReportedValues::indexOf(const ParameterField &field)
{
    std::size_t index = 0;
    while (index + 1 < ParameterMap.size() && ParameterMap[index].control != field.control)
        ++index;
    // The search stops at the last entry at the latest, so the index stays inside fields_.
    return index;
}

void ReportedValues::Reported(RegisterId reg, const ControlAccess &controls)
{
    // Replacing the whole entry stores the new value and drops the mark in one step.
    for (const auto &field : FieldsOf(reg))
        fields_[indexOf(field)] = {FieldControlValue(controls, field), false};
}

void ReportedValues::MarkAllUnsent()
{
    for (auto &field : fields_)
        field.marked = true;
}

bool ReportedValues::Unsent(const ParameterField &field, const ControlAccess &controls) const
{
    const Field &reported = fields_[indexOf(field)];
    return reported.marked || (reported.value && *reported.value != FieldControlValue(controls, field));
}

bool ReportedValues::AnyUnsent(RegisterId reg, const ControlAccess &controls) const
{
    for (const auto &field : FieldsOf(reg))
        if (Unsent(field, controls))
            return true;
    return false;
}

} // namespace evalq74::config
