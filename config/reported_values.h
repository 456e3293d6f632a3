#pragma once

#include "config/control_access.h"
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

} // namespace evalq74::config
