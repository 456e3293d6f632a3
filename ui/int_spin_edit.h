#pragma once

#include <QSpinBox>

namespace evalq74::ui {

/// Integer spin box: the value is read from the text (text that is not a whole number reads as
/// the minimum), a set value is clamped to the range, and arrows step by 1.
class IntSpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    /// A box for minValue to maxValue that starts at 0 (clamped into the range).
    explicit IntSpinEdit(int minValue, int maxValue, QWidget* parent = nullptr);

    /// The whole number the text holds, or MinValue when it holds none. Not clamped.
    int Value() const;
    /// Shows value clamped to the range (unclamped when the limits are equal) as decimal text.
    void SetValue(qint64 value);

    /// Replaces the text as typing would, without normalising it (Value reads it as it stands).
    void SetText(const QString& text);

    /// Lower limit.
    int MinValue() const { return minimum(); }
    /// Upper limit.
    int MaxValue() const { return maximum(); }

    /// The value that text reads as in a box with the given minimum.
    static int ValueFromText(const QString& text, int minValue);

protected:
    /// Text left that is no whole number becomes the minimum when editing ends, as it reads.
    void fixup(QString& input) const override;
};

} // namespace evalq74::ui
