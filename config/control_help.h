#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace evalq74::config {

/// What a control's tooltip says (UTF-8): a title, then lines of plain text.
struct ControlHelp {
    std::string title;
    std::vector<std::string> lines;
};

/// The help of a control, or of the label showing its caption, by component name. A register
/// field's help comes from the field table: what it does, its range or items, its register with
/// bits and parameter, its configuration key. The Get and Set buttons name their register's
/// fields; the calculators, the DRVSTATUS display and the Step/Dir panel have a small table of
/// their own. nullopt for a name without help.
std::optional<ControlHelp> HelpOf(std::string_view component);

/// "bit 9" for one bit, "bits 16..15" for more, of a field at lowBit width bits wide.
std::string BitsText(int lowBit, int width);

} // namespace evalq74::config
