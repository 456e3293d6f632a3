#pragma once

#include "config/control_access.h"

#include <QHash>

class QComboBox;
class QWidget;

namespace evalq74::app {

/// Shows text in an editable list: the item of that text is selected; other text stands as
/// the edit text with no item selected. Runs no handler.
void SelectListText(QComboBox &list, const QString &text);

/// The window's controls by component name (every widget's objectName is its name), for the
/// widget-free logic. The names are resolved once, when this is made, so that reading a
/// control costs no search of the widget tree. UI thread only.
class WindowControls final : public evalq74::config::ControlAccess
{
public:
    /// The named widgets under window as they are now; they must outlive this.
    explicit WindowControls(QWidget &window);

    /// The widget of that name, or null.
    QWidget *Widget(const QString &name) const { return widgets_.value(name); }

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

    QHash<QString, QWidget *> widgets_;
};

} // namespace evalq74::app
