#pragma once

#include <QString>

#include <optional>

namespace evalq74::config {

/// Reads and writes the window's control values by component name, with the rules of the
/// control kinds: lists by item index (-1 = none), check boxes by state, integer boxes by
/// whole number, value boxes by caption. An unknown name or a control of another kind throws
/// std::invalid_argument. UI thread only.
class ControlAccess
{
public:
    virtual ~ControlAccess() = default;

    /// Selected item index of a list, -1 when nothing is selected.
    virtual int ListIndex(const QString &name) const = 0;
    /// Selects an item; an index outside the list clears the selection. Runs no handler.
    virtual void SetListIndex(const QString &name, int index) = 0;
    /// The text a list shows; for an editable list, its edit text.
    virtual QString ListText(const QString &name) const = 0;
    /// Number of items of a list.
    virtual int ListCount(const QString &name) const = 0;
    /// Replaces an editable list's edit text: an item's text selects that item, other text
    /// leaves no item selected. Runs no handler.
    virtual void SetListText(const QString &name, const QString &text) = 0;

    /// Whether a check box is ticked.
    virtual bool IsChecked(const QString &name) const = 0;
    /// Ticks or clears a check box; a change of state runs the box's click reaction.
    virtual void SetChecked(const QString &name, bool checked) = 0;

    /// The integer box's whole number, clamped to its range; its minimum when the text is
    /// not a whole number.
    virtual int IntegerValue(const QString &name) const = 0;
    /// The integer box's whole number clamped to its range, or nothing when the text is not one.
    virtual std::optional<int> WholeNumber(const QString &name) const = 0;
    /// The integer box's whole number as typed, not clamped; its minimum when the text is not one.
    virtual int TypedValue(const QString &name) const = 0;
    /// Shows a value in an integer box, clamped to its range.
    virtual void SetIntegerValue(const QString &name, qint64 value) = 0;

    /// Value of a decimal spin box: its text read with "." and no thousands separators; its
    /// minimum when the text is no finite number.
    virtual double DecimalValue(const QString &name) const = 0;
    /// Shows a value in a decimal spin box, clamped to its range; a change of its text runs the
    /// box's change reaction.
    virtual void SetDecimalValue(const QString &name, double value) = 0;

    /// Caption of a value box or label.
    virtual QString Caption(const QString &name) const = 0;
    /// Sets the caption of a value box or label.
    virtual void SetCaption(const QString &name, const QString &text) = 0;

    /// Whether a control is enabled.
    virtual bool IsEnabled(const QString &name) const = 0;
    /// Enables or disables a control.
    virtual void SetEnabled(const QString &name, bool enabled) = 0;
};

} // namespace evalq74::config
