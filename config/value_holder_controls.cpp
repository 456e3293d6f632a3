/*
 * Keeps the state of named controls in a map and applies the control rules to it without any
 * widget. A control must be added before it is used, because the getters and setters find it
 * through holder, which throws on an unknown name or a wrong kind. Number boxes store only their
 * text: setters limit a value and write it as text, and getters parse that text at each read, so
 * typed and set values take the same way out. AddWindowControls fills the whole set from
 * ControlTable.
 */
#include "config/value_holder_controls.h"

#include "config/control_table.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace evalq74::config {

namespace {

// Blanks around the number are ignored. Empty text, "12.5", "0x10" and a number too large for int,
// such as 3000000000, all give nothing.
std::optional<int> parseWhole(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// As the decimal box reads its text: "." and no thousands separators; "inf" and "nan" are no
// number, since no limit or step can work with them.
std::optional<double> parseDecimal(const QString &text)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text, &ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

} // namespace

ValueHolderControls::Holder &ValueHolderControls::holder(const QString &name, std::initializer_list<ControlKind> kinds)
{
    // The lookup and its checks live in the const overload alone. Casting the const away is valid
    // because this overload runs only on a non-const object.
    return const_cast<Holder &>(static_cast<const ValueHolderControls *>(this)->holder(name, kinds));
}

const ValueHolderControls::Holder &ValueHolderControls::holder(const QString &name,
                                                               std::initializer_list<ControlKind> kinds) const
{
    const auto it = holders_.find(name);
    if (it == holders_.end())
        throw std::invalid_argument("no control named " + name.toStdString());
    // An empty kinds list accepts a control of any kind, which IsEnabled and SetEnabled rely on.
    if (kinds.size() != 0 && std::find(kinds.begin(), kinds.end(), it->second.kind) == kinds.end())
        throw std::invalid_argument("control " + name.toStdString() + " is of another kind");
    return it->second;
}

void ValueHolderControls::AddList(const QString &name, const QStringList &items)
{
    Holder h;
    h.kind = ControlKind::List;
    h.items = items;
    // Adding a name again replaces the whole holder, including its enabled state and reaction; the
    // other Add methods do the same.
    holders_[name] = std::move(h);
}

void ValueHolderControls::AddEditableList(const QString &name, const QStringList &items, const QString &text)
{
    Holder h;
    h.kind = ControlKind::EditableList;
    h.items = items;
    holders_[name] = std::move(h);
    // Goes through SetText so that the index fits the text from the start: -1 when the text is
    // none of the items, instead of the holder's default 0.
    SetText(name, text);
}

void ValueHolderControls::AddCheckBox(const QString &name)
{
    Holder h;
    h.kind = ControlKind::CheckBox;
    holders_[name] = std::move(h);
}

void ValueHolderControls::AddInteger(const QString &name, int minimum, int maximum)
{
    Holder h;
    h.kind = ControlKind::Integer;
    h.minimum = minimum;
    h.maximum = maximum;
    holders_[name] = std::move(h);
    // The holder must be in the map by now, since SetIntegerValue looks it up by name. A range of
    // 1..8 turns the 0 into 1.
    SetIntegerValue(name, 0);
}

void ValueHolderControls::AddDecimal(const QString &name, double minimum, double maximum, double value)
{
    Holder h;
    h.kind = ControlKind::Decimal;
    h.decimalMinimum = minimum;
    h.decimalMaximum = maximum;
    holders_[name] = std::move(h);
    SetDecimalValue(name, value);
}

void ValueHolderControls::AddCaption(const QString &name, const QString &text)
{
    Holder h;
    h.kind = ControlKind::Caption;
    h.text = text;
    holders_[name] = std::move(h);
}

void ValueHolderControls::SetText(const QString &name, const QString &text)
{
    auto &h = holder(name, {ControlKind::Integer, ControlKind::Decimal, ControlKind::EditableList});
    h.text = text;
    // indexOf gives the first equal item, or -1 when there is none. Number boxes keep whatever
    // text they get; it is judged only when read.
    if (h.kind == ControlKind::EditableList)
        h.index = static_cast<int>(h.items.indexOf(text));
}

QString ValueHolderControls::Text(const QString &name) const
{
    return holder(name, {ControlKind::Integer, ControlKind::Decimal, ControlKind::EditableList}).text;
}

void ValueHolderControls::SetClickReaction(const QString &name, std::function<void()> reaction)
{
    // One reaction is kept for each box, so a new one replaces the last. Setting it does not run
    // it.
    holder(name, {ControlKind::CheckBox}).reaction = std::move(reaction);
}

int ValueHolderControls::ListIndex(const QString &name) const
{
    return holder(name, {ControlKind::List, ControlKind::EditableList}).index;
}

void ValueHolderControls::SetListIndex(const QString &name, int index)
{
    auto &h = holder(name, {ControlKind::List, ControlKind::EditableList});
    h.index = (index >= 0 && index < h.items.size()) ? index : -1;
    // A cleared selection leaves the text of an editable list as it was, so its text can stand
    // without an index.
    if (h.kind == ControlKind::EditableList && h.index >= 0)
        h.text = h.items[h.index];
}

QString ValueHolderControls::ListText(const QString &name) const
{
    const auto &h = holder(name, {ControlKind::List, ControlKind::EditableList});
    // The text counts here, not the index, which is -1 for text that is no item.
    if (h.kind == ControlKind::EditableList)
        return h.text;
    return h.index >= 0 ? h.items[h.index] : QString();
}

int ValueHolderControls::ListCount(const QString &name) const
{
    return static_cast<int>(holder(name, {ControlKind::List, ControlKind::EditableList}).items.size());
}

void ValueHolderControls::SetListText(const QString &name, const QString &text)
{
    // Called only for its check: SetText alone would also accept the number boxes.
    holder(name, {ControlKind::EditableList});
    SetText(name, text);
}

bool ValueHolderControls::IsChecked(const QString &name) const
{
    return holder(name, {ControlKind::CheckBox}).checked;
}

void ValueHolderControls::SetChecked(const QString &name, bool checked)
{
    auto &h = holder(name, {ControlKind::CheckBox});
    // Setting the state the box already has runs no reaction. This also ends the recursion when a
    // reaction sets its own box to the same state again.
    if (h.checked == checked)
        return;
    // Stored before the reaction runs, so that the reaction reads the new state.
    h.checked = checked;
    if (h.reaction)
        h.reaction();
}

int ValueHolderControls::IntegerValue(const QString &name) const
{
    return WholeNumber(name).value_or(holder(name, {ControlKind::Integer}).minimum);
}

std::optional<int> ValueHolderControls::WholeNumber(const QString &name) const
{
    const auto &h = holder(name, {ControlKind::Integer});
    const auto n = parseWhole(h.text);
    if (!n)
        return std::nullopt;
    // Equal limits mean no range at all, so the number passes as it is; the setters follow the
    // same rule.
    return h.minimum == h.maximum ? *n : std::clamp(*n, h.minimum, h.maximum);
}

int ValueHolderControls::TypedValue(const QString &name) const
{
    const auto &h = holder(name, {ControlKind::Integer});
    // Not limited, so a caller can notice a number past the range: with 0..31 and the text "40"
    // this gives 40, where WholeNumber gives 31.
    return parseWhole(h.text).value_or(h.minimum);
}

void ValueHolderControls::SetIntegerValue(const QString &name, qint64 value)
{
    auto &h = holder(name, {ControlKind::Integer});
    // Limited while still 64 bits wide: 3000000000 in a box of 0..255 becomes 255 rather than
    // wrapping in a conversion to int.
    if (h.minimum != h.maximum)
        value = std::clamp<qint64>(value, h.minimum, h.maximum);
    h.text = QString::number(value);
}

double ValueHolderControls::DecimalValue(const QString &name) const
{
    const auto &h = holder(name, {ControlKind::Decimal});
    // A typed number outside the range comes back as typed; only SetDecimalValue limits.
    return parseDecimal(h.text).value_or(h.decimalMinimum);
}

void ValueHolderControls::SetDecimalValue(const QString &name, double value)
{
    auto &h = holder(name, {ControlKind::Decimal});
    // As the decimal box: no number, or one that stays infinite, shows the minimum.
    if (std::isnan(value))
        value = h.decimalMinimum;
    // An infinite value becomes the nearer limit here, so in 0..1 plus infinity gives 1. Without a
    // range it stays infinite and the next check replaces it. NaN had to go earlier, since clamp
    // would let it through.
    if (h.decimalMinimum != h.decimalMaximum)
        value = std::clamp(value, h.decimalMinimum, h.decimalMaximum);
    if (!std::isfinite(value))
        value = h.decimalMinimum;
    // Seventeen significant digits are enough for a double to read back as exactly the same value.
    h.text = QString::number(value, 'g', 17);
}

QString ValueHolderControls::Caption(const QString &name) const
{
    return holder(name, {ControlKind::Caption}).text;
}

void ValueHolderControls::SetCaption(const QString &name, const QString &text)
{
    holder(name, {ControlKind::Caption}).text = text;
}

bool ValueHolderControls::IsEnabled(const QString &name) const
{
    return holder(name, {}).enabled;
}

void ValueHolderControls::SetEnabled(const QString &name, bool enabled)
{
    // Only the flag changes: the value of a disabled control can still be read and set here.
    holder(name, {}).enabled = enabled;
}

void AddWindowControls(ValueHolderControls &controls)
{
    for (const auto &row : ControlTable) {
        const QString name = ControlText(row.name);
        switch (row.kind) {
        case ControlKind::List:
            controls.AddList(name, ControlItems(row));
            // AddList leaves index 0, so the start index is set afterwards; one outside the list
            // leaves nothing selected.
            controls.SetListIndex(name, row.start);
            break;
        case ControlKind::EditableList:
            controls.AddEditableList(name, ControlItems(row), ControlText(row.text));
            break;
        case ControlKind::CheckBox:
            controls.AddCheckBox(name);
            // A newly added box has no reaction yet, so a ticked start state triggers nothing.
            controls.SetChecked(name, row.start != 0);
            break;
        case ControlKind::Integer:
            controls.AddInteger(name, row.minimum, row.maximum);
            controls.SetIntegerValue(name, row.start);
            break;
        case ControlKind::Decimal:
            controls.AddDecimal(name, row.decimal.minimum, row.decimal.maximum, row.decimal.start);
            break;
        case ControlKind::Caption:
            controls.AddCaption(name, ControlText(row.text));
            break;
        }
    }
}

} // namespace evalq74::config
