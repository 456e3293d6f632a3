/*
 * An integer spin box that takes its visible text, not the value QSpinBox stores, as the number it
 * holds: Value parses the text, and SetValue writes both.
 */
#include "ui/int_spin_edit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace evalq74::ui {

IntSpinEdit::IntSpinEdit(int minValue, int maxValue, QWidget* parent)
    : QSpinBox(parent)
{
    setRange(minValue, maxValue);
    setSingleStep(1);
    // Plain decimal, whatever the locale: no group separators.
    setGroupSeparatorShown(false);
    setValue(0);
}

int IntSpinEdit::ValueFromText(const QString& text, int minValue)
{
    bool ok = false;
    // Parsed as 64 bits so that "3000000000" is recognised as too large for int and reads as the
    // minimum instead of wrapping round.
    const qlonglong parsed = text.trimmed().toLongLong(&ok, 10);
    if (!ok || parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max())
        return minValue;
    return static_cast<int>(parsed);
}

int IntSpinEdit::Value() const
{
    return ValueFromText(lineEdit()->text(), minimum());
}

void IntSpinEdit::SetValue(qint64 value)
{
    if (minimum() != maximum())
        value = std::clamp<qint64>(value, minimum(), maximum());
    else
        value = std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // With equal limits QSpinBox still holds its stored value at that limit, and only the text
    // carries the number: limits 0 and 0 with value 7 store 0 but show and read 7.
    setValue(static_cast<int>(value));
    // QSpinBox keeps its text when the value does not change; the text must always show it.
    lineEdit()->setText(QString::number(value));
}

void IntSpinEdit::SetText(const QString& text)
{
    lineEdit()->setText(text);
}

void IntSpinEdit::fixup(QString& input) const
{
    bool ok = false;
    input.trimmed().toLongLong(&ok, 10);
    if (!ok)
        input = QString::number(minimum());
    else
        QSpinBox::fixup(input);
}

} // namespace evalq74::ui
