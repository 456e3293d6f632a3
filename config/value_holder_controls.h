#pragma once

#include "config/control_access.h"
#include "config/field_table.h"

#include <QStringList>

#include <functional>
#include <map>

namespace evalq74::config {

/// Plain value holders standing in for the window's controls, keeping the control rules:
/// integer boxes hold text (a non-number reads as the minimum, a set value is clamped), a list
/// index outside the list clears the selection, a check box change runs its click reaction.
class ValueHolderControls : public ControlAccess
{
public:
    /// Adds a fixed list at index 0.
    void AddList(const QString &name, const QStringList &items);
    /// Adds an editable list showing text.
    void AddEditableList(const QString &name, const QStringList &items, const QString &text);
    /// Adds a clear check box.
    void AddCheckBox(const QString &name);
    /// Adds an integer box for minimum..maximum showing 0 (clamped).
    void AddInteger(const QString &name, int minimum, int maximum);
    /// Adds a decimal box for minimum..maximum holding value.
    void AddDecimal(const QString &name, double minimum, double maximum, double value);
    /// Adds a value box or label showing text.
    void AddCaption(const QString &name, const QString &text);

    /// Replaces the text of an integer box, a decimal box or an editable list as a user's typing
    /// would; an editable list whose text equals an item selects it.
    void SetText(const QString &name, const QString &text);
    /// The text of an integer box, a decimal box or an editable list.
    QString Text(const QString &name) const;
    /// Sets the reaction run when a check box changes state.
    void SetClickReaction(const QString &name, std::function<void()> reaction);

    /// Selected index, -1 for none.
    int ListIndex(const QString &name) const override;
    /// Selects index; outside the list clears the selection.
    void SetListIndex(const QString &name, int index) override;
    /// Shown text: the item, or an editable list's text.
    QString ListText(const QString &name) const override;
    /// Number of items.
    int ListCount(const QString &name) const override;
    /// An editable list's text, as SetText.
    void SetListText(const QString &name, const QString &text) override;
    /// Whether the box is ticked.
    bool IsChecked(const QString &name) const override;
    /// Ticks or clears; a change runs the click reaction.
    void SetChecked(const QString &name, bool checked) override;
    /// Whole number of the text clamped to the range, else the minimum.
    int IntegerValue(const QString &name) const override;
    /// Whole number of the text clamped to the range, or nothing.
    std::optional<int> WholeNumber(const QString &name) const override;
    /// Whole number of the text, else the minimum.
    int TypedValue(const QString &name) const override;
    /// Shows value clamped to the range.
    void SetIntegerValue(const QString &name, qint64 value) override;
    /// Finite number of the text ("." and no thousands separators), else the minimum.
    double DecimalValue(const QString &name) const override;
    /// Holds value clamped to the range (exactly, as the shortest text that reads back as it).
    void SetDecimalValue(const QString &name, double value) override;
    /// Caption text.
    QString Caption(const QString &name) const override;
    /// Replaces the caption.
    void SetCaption(const QString &name, const QString &text) override;
    /// Whether the control is enabled.
    bool IsEnabled(const QString &name) const override;
    /// Enables or disables the control.
    void SetEnabled(const QString &name, bool enabled) override;

private:
    struct Holder {
        ControlKind kind = ControlKind::Caption;
        QStringList items;
        int index = 0;
        QString text;
        bool checked = false;
        int minimum = 0;
        int maximum = 0;
        double decimalMinimum = 0.0;
        double decimalMaximum = 0.0;
        bool enabled = true;
        std::function<void()> reaction;
    };

    Holder &holder(const QString &name, std::initializer_list<ControlKind> kinds);
    const Holder &holder(const QString &name, std::initializer_list<ControlKind> kinds) const;

    std::map<QString, Holder> holders_;
};

/// Value holders for every control of the control table, with its items, range and start value.
void AddWindowControls(ValueHolderControls &controls);

} // namespace evalq74::config
