/*
 * Keeps one entry per register field with the board's last known value, and finds unsent edits by
 * comparing it with the field's control. A new report replaces the whole entry and so clears its
 * unsent mark. The Get that keeps edits collects them first, reads the board, restores them, and
 * only then records the board's values.
 */
#include "config/reported_values.h"

#include "config/register_ops.h"
#include "link/datagram.h"

#include <utility>
#include <vector>

namespace evalq74::config {

std::size_t ReportedValues::indexOf(const ParameterField &field)
{
    std::size_t index = 0;
    // The last entry is never compared: a control name not found before it yields the last index,
    // which keeps the result inside fields_.
    while (index + 1 < ParameterMap.size() && ParameterMap[index].control != field.control)
        ++index;
    return index;
}

void ReportedValues::Reported(RegisterId reg, const ControlAccess &controls)
{
    for (const auto &field : FieldsOf(reg))
        fields_[indexOf(field)] = {FieldControlValue(controls, field), false};
}

void ReportedValues::ReportedValue(const ParameterField &field, int value)
{
    fields_[indexOf(field)] = {value, false};
}

void ReportedValues::MarkAllUnsent()
{
    for (auto &field : fields_)
        field.marked = true;
}

bool ReportedValues::Unsent(const ParameterField &field, const ControlAccess &controls) const
{
    const Field &reported = fields_[indexOf(field)];
    // With 3 reported, a control at 5 is unsent, and setting it back to 3 makes it sent again.
    return reported.marked || (reported.value && *reported.value != FieldControlValue(controls, field));
}

bool ReportedValues::AnyUnsent(RegisterId reg, const ControlAccess &controls) const
{
    for (const auto &field : FieldsOf(reg))
        if (Unsent(field, controls))
            return true;
    return false;
}

void GetRegisterKeepingEdits(RegisterId reg, BoardExchange &link, ControlAccess &controls, const DriverFields &fields,
                             ReportedValues &reported)
{
    // Taken before the first exchange, because the loop below overwrites controls and the
    // comparison would then no longer show the user's edits.
    std::vector<std::pair<const ParameterField *, int>> edits;
    for (const auto &field : FieldsOf(reg))
        if (reported.Unsent(field, controls))
            edits.emplace_back(&field, FieldControlValue(controls, field));
    const auto edited = [&edits](const ParameterField &field) {
        // Comparing addresses works because FieldsOf returns views into the one ParameterMap.
        for (const auto &[kept, value] : edits)
            if (kept == &field)
                return true;
        return false;
    };

    link.SuspendTracking();
    // Held back until every exchange has succeeded, so an error midway leaves reported as it was.
    std::vector<std::pair<const ParameterField *, int>> board;
    for (const auto &field : FieldsOf(reg)) {
        const auto reply = link.Exchange(cmdReadParameter, field.parameter, 0);
        const int value = DecodeField(field, reply);
        board.emplace_back(&field, value);
        if (!edited(field))
            SetFieldControlValue(controls, field, value);
    }
    // Put back last: a board value's reaction (INTPOL's choice of MRES) may have moved an edit.
    for (const auto &[field, value] : edits)
        SetFieldControlValue(controls, *field, value);
    for (const auto &[field, value] : board)
        reported.ReportedValue(*field, value);
    // Read after the edits are back, so a kept list choice counts here, not the board's.
    if (reg == RegisterId::FtConf)
        fields.CurrentMinIndex = static_cast<std::uint32_t>(controls.ListIndex(QStringLiteral("CbFtConfFTIMin")));
    RunRegisterFollowUp(reg, RegisterOperation::Get, controls, fields);
    link.ResumeTracking();
}

} // namespace evalq74::config
