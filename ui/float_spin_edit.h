#pragma once

#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

class QToolButton;

namespace evalq74::ui {

/// Parses decimal text with "." as separator and no thousands separators; nullopt when it is no
/// finite number.
std::optional<double> ParseDecimalText(const QString& text);

/// The fixed-point text of value with 12 digits after ".", e.g. 0.165 -> "0.165000000000".
QString FormatDecimalText(double value);

/// value limited to [minValue, maxValue]; unchanged when the two limits are equal.
double ClampToLimits(double value, double minValue, double maxValue);

/// Whether a typed character may enter a decimal box's text.
bool FloatSpinCharAllowed(QChar ch, bool editorEnabled);

/// Least height of a decimal box, from its font height, the system font height and the border.
int FloatSpinMinHeight(int fontHeight, int systemFontHeight, int borderLineHeight);

/// Where the arrow pair sits in a box of the given outer size, in the box's own coordinates;
/// a 3D border puts the client area 2 pixels in from the outer edge.
QRect FloatSpinButtonRect(int width, int height, int buttonWidth, bool themed3DBorder);

/// The text area of a box of the given client size, kept clear of the arrows.
QRect FloatSpinTextRect(int clientWidth, int clientHeight, int buttonWidth);

/// The up and down arrow pair inside a TFloatSpinEdit; 15 x 17, never takes the focus.
class SpinButton : public QWidget
{
    Q_OBJECT
public:
    /// An arrow pair that repeats while held: first after 400 ms, then every 100 ms.
    explicit SpinButton(QWidget* parent = nullptr);

    /// The up arrow.
    QToolButton* UpButton() const { return FUp; }
    /// The down arrow.
    QToolButton* DownButton() const { return FDown; }

signals:
    /// The up arrow was pressed or repeats.
    void OnUpClick();
    /// The down arrow was pressed or repeats.
    void OnDownClick();

protected:
    /// Splits the height between the two arrows.
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* FUp = nullptr;
    QToolButton* FDown = nullptr;
};

} // namespace evalq74::ui

/// A single-line box for a decimal number with limits and a step, and up/down arrows.
class TFloatSpinEdit : public QLineEdit
{
    Q_OBJECT
public:
    /// A box showing "0.0", limits 0 and 0, step 1.0, typing allowed.
    explicit TFloatSpinEdit(QWidget* parent = nullptr);

    /// The number the text holds, MinValue when it holds none; not clamped.
    double Value() const;
    /// Shows the clamped value with 12 decimals from its first digit; replaces the text only when it differs.
    void SetValue(double value);
    /// value within the limits, or unchanged when MaxValue equals MinValue.
    double ClampValue(double value) const;

    /// Lower limit.
    double MinValue() const { return FMinValue; }
    /// Sets the lower limit; the text is left as it is.
    void SetMinValue(double value) { FMinValue = value; }
    /// Upper limit; equal limits mean no limits.
    double MaxValue() const { return FMaxValue; }
    /// Sets the upper limit; the text is left as it is.
    void SetMaxValue(double value) { FMaxValue = value; }
    /// Step of the arrows and the Up/Down keys.
    double Increment() const { return FIncrement; }
    /// Sets the step.
    void SetIncrement(double value) { FIncrement = value; }

    /// Whether text may be typed, pasted or cut.
    bool EditorEnabled() const { return FEditorEnabled; }
    /// Allows or forbids typing, pasting and cutting.
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    /// Whether the box is read only (the arrows beep instead of stepping).
    bool ReadOnly() const { return isReadOnly(); }
    /// Makes the box read only or editable.
    void SetReadOnly(bool value) { setReadOnly(value); }
    /// Whether the whole text is selected when the focus comes other than by the left mouse button.
    bool AutoSelect() const { return FAutoSelect; }
    /// Sets AutoSelect.
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    /// Most characters the user can type or paste; 0 for no limit. Text set by code is not cut.
    int MaxLength() const { return FMaxLength; }
    /// Sets MaxLength; use this, not QLineEdit::setMaxLength, which would cut the shown value.
    void SetMaxLength(int value) { FMaxLength = value < 0 ? 0 : value; }

    /// The arrow pair.
    evalq74::ui::SpinButton* Button() const { return FButton; }
    /// The least height for the box's font.
    int MinHeight() const;

    /// Up arrow: beeps when read only, else writes Value + Increment.
    void StepUp();
    /// Down arrow: beeps when read only, else writes Value - Increment.
    void StepDown();
    /// Writes the value just read, so the text shows a clamped number.
    void Normalize();

signals:
    /// The text has changed, by typing or by code.
    void OnChange();

protected:
    /// Arrow keys, Enter, the typed-character filter, paste and cut rules.
    void keyPressEvent(QKeyEvent* event) override;
    /// Selects the whole text when AutoSelect asks for it.
    void focusInEvent(QFocusEvent* event) override;
    /// Normalises the text.
    void focusOutEvent(QFocusEvent* event) override;
    /// Keeps the minimum height, places the arrows and the text area.
    void resizeEvent(QResizeEvent* event) override;
    /// Offers paste and cut only when they are allowed.
    void contextMenuEvent(QContextMenuEvent* event) override;
    /// Redoes the layout when the font changes.
    void changeEvent(QEvent* event) override;

private:
    bool PasteAllowed() const { return FEditorEnabled && !isReadOnly(); }
    void PasteLimited();
    void Relayout();

    double FMinValue = 0.0;
    double FMaxValue = 0.0;
    double FIncrement = 1.0;
    evalq74::ui::SpinButton* FButton = nullptr;
    bool FEditorEnabled = true;
    bool FAutoSelect = true;
    int FMaxLength = 0;
};
