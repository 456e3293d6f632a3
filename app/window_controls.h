#pragma once

#include "config/control_access.h"
#include "config/driver_fields.h"
#include "config/register_ops.h"

class QComboBox;
class QWidget;
class TFormEvalQ74Main;

namespace evalq74::app {

/// Shows text in an editable list: the item of that text is selected; other text stands as
/// the edit text with no item selected. Runs no handler.
void SelectListText(QComboBox &list, const QString &text);

/// The window's controls found by component name (every widget's objectName is its name), for
/// the widget-free logic. UI thread only.
class WindowControls final : public evalq74::config::ControlAccess
{
public:
    /// Controls of window, which must outlive this.
    explicit WindowControls(QWidget &window) : window_(window) {}

    /// QComboBox::currentIndex.
    int ListIndex(const QString &name) const override;
    /// Selects index, or nothing when it is outside the list.
    void SetListIndex(const QString &name, int index) override;
    /// QComboBox::currentText.
    QString ListText(const QString &name) const override;
    /// QComboBox::count.
    int ListCount(const QString &name) const override;
    /// SelectListText on an editable list.
    void SetListText(const QString &name, const QString &text) override;
    /// QCheckBox::isChecked.
    bool IsChecked(const QString &name) const override;
    /// QCheckBox::setChecked; a change runs the click handler.
    void SetChecked(const QString &name, bool checked) override;
    /// The spin box's value clamped to its range.
    int IntegerValue(const QString &name) const override;
    /// The spin box's text as a whole number clamped to its range, or nothing.
    std::optional<int> WholeNumber(const QString &name) const override;
    /// IntSpinEdit::Value.
    int TypedValue(const QString &name) const override;
    /// IntSpinEdit::SetValue.
    void SetIntegerValue(const QString &name, qint64 value) override;
    /// TFloatSpinEdit::Value.
    double DecimalValue(const QString &name) const override;
    /// TFloatSpinEdit::SetValue; a change runs its change handler.
    void SetDecimalValue(const QString &name, double value) override;
    /// QLabel::text.
    QString Caption(const QString &name) const override;
    /// QLabel::setText.
    void SetCaption(const QString &name, const QString &text) override;
    /// QWidget::isEnabled.
    bool IsEnabled(const QString &name) const override;
    /// QWidget::setEnabled.
    void SetEnabled(const QString &name, bool enabled) override;

private:
    template <typename T>
    T *find(const QString &name) const;

    QWidget &window_;
};

/// The window's state fields that the register operations and calculators keep current.
evalq74::config::DriverFields WindowDriverFields(TFormEvalQ74Main &window);

/// A register's Get or Set on the window, as its button runs it: the exchanges, the follow-up
/// and the unsent marks. A board that does not answer ends it with the error.
void RunRegisterOperation(TFormEvalQ74Main &window, evalq74::config::RegisterId reg, evalq74::config::RegisterOperation op);

} // namespace evalq74::app
