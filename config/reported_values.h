#pragma once

#include "config/board_exchange.h"
#include "config/control_access.h"
#include "config/driver_fields.h"
#include "config/parameter_map.h"

#include <array>
#include <optional>

namespace evalq74::config {

/// What the board last reported for each register field (a Get's reads or a Set's writes),
/// against which the controls tell the edits that the board does not hold yet.
class ReportedValues
{
public:
    /// The register's controls now hold what the board holds: after its Get or Set.
    void Reported(RegisterId reg, const ControlAccess &controls);
    /// The board reported value for the field, whatever its control holds now.
    void ReportedValue(const ParameterField &field, int value);
    /// Every field's control holds a value the board was never given (a file loaded with no
    /// port open): unsent until its register's next Get or Set.
    void MarkAllUnsent();
    /// Whether the field's control differs from the board's last report. A field the board
    /// never reported counts as sent, unless it was marked unsent.
    bool Unsent(const ParameterField &field, const ControlAccess &controls) const;
    /// Whether any field of the register is unsent.
    bool AnyUnsent(RegisterId reg, const ControlAccess &controls) const;

private:
    struct Field {
        std::optional<int> value; ///< The board's value; none before its first report.
        bool marked = false;      ///< Unsent whatever the value.
    };
    static std::size_t indexOf(const ParameterField &field);

    std::array<Field, ParameterMap.size()> fields_{};
};

/// A register's Get after the board's return: as GetRegister, but every field whose control held
/// an edit the board was not given (by reported) keeps the user's value, so that no edit is lost
/// to the reopen; reported then holds the board's values for all the fields, against which the
/// kept edits still show as unsent. A no-reply error ends it as it ends GetRegister, with reported
/// unchanged and no kept edit overwritten.
void GetRegisterKeepingEdits(RegisterId reg, BoardExchange &link, ControlAccess &controls, const DriverFields &fields,
                             ReportedValues &reported);

} // namespace evalq74::config
