#include "app/window_controls.h"

#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <stdexcept>

using namespace evalq74::config;
using namespace evalq74::ui;

namespace evalq74::app {

namespace {

// A typed number beyond the range reads as the nearest limit, as the box shows it when editing ends.
int clamped(const IntSpinEdit &box, int value)
{
    return box.MinValue() == box.MaxValue() ? value : std::clamp(value, box.MinValue(), box.MaxValue());
}

} // namespace

WindowControls::WindowControls(QWidget &window)
{
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets_.reserve(widgets.size());
    // The window's names are unique; Qt's own inner widgets take names of their own ("qt_...").
    for (QWidget *widget : widgets)
        if (!widget->objectName().isEmpty() && !widgets_.contains(widget->objectName()))
            widgets_.insert(widget->objectName(), widget);
}

template <typename T>
T *WindowControls::find(const QString &name) const
{
    auto *control = qobject_cast<T *>(widgets_.value(name));
    if (!control)
        throw std::invalid_argument("the window has no control " + name.toStdString() + " of that kind");
    return control;
}

int WindowControls::ListIndex(const QString &name) const { return find<QComboBox>(name)->currentIndex(); }

void WindowControls::SetListIndex(const QString &name, int index)
{
    auto *list = find<QComboBox>(name);
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QString WindowControls::ListText(const QString &name) const { return find<QComboBox>(name)->currentText(); }

int WindowControls::ListCount(const QString &name) const { return find<QComboBox>(name)->count(); }

void SelectListText(QComboBox &list, const QString &text)
{
    const int index = list.findText(text);
    list.setCurrentIndex(index);
    // An index of -1 empties an editable list's edit text, which then shows the text as given.
    if (index < 0)
        list.setEditText(text);
}

void WindowControls::SetListText(const QString &name, const QString &text)
{
    auto *list = find<QComboBox>(name);
    if (!list->isEditable())
        throw std::invalid_argument("the window's list " + name.toStdString() + " takes no typed text");
    SelectListText(*list, text);
}

bool WindowControls::IsChecked(const QString &name) const { return find<QCheckBox>(name)->isChecked(); }

// QCheckBox::setChecked emits toggled only on a change, which runs the click handler.
void WindowControls::SetChecked(const QString &name, bool checked) { find<QCheckBox>(name)->setChecked(checked); }

int WindowControls::IntegerValue(const QString &name) const
{
    const auto *box = find<IntSpinEdit>(name);
    return clamped(*box, box->Value());
}

std::optional<int> WindowControls::WholeNumber(const QString &name) const
{
    const auto *box = find<IntSpinEdit>(name);
    // A whole number reads the same whatever the minimum; other text reads as the minimum.
    const int a = IntSpinEdit::ValueFromText(box->text(), 0);
    const int b = IntSpinEdit::ValueFromText(box->text(), 1);
    if (a != b)
        return std::nullopt;
    return clamped(*box, a);
}

int WindowControls::TypedValue(const QString &name) const { return find<IntSpinEdit>(name)->Value(); }

void WindowControls::SetIntegerValue(const QString &name, qint64 value) { find<IntSpinEdit>(name)->SetValue(value); }

double WindowControls::DecimalValue(const QString &name) const { return find<TFloatSpinEdit>(name)->Value(); }

// A change of its text runs EditRSenseChange through the box's change signal.
void WindowControls::SetDecimalValue(const QString &name, double value) { find<TFloatSpinEdit>(name)->SetValue(value); }

QString WindowControls::Caption(const QString &name) const { return find<QLabel>(name)->text(); }

void WindowControls::SetCaption(const QString &name, const QString &text) { find<QLabel>(name)->setText(text); }

bool WindowControls::IsEnabled(const QString &name) const { return find<QWidget>(name)->isEnabled(); }

void WindowControls::SetEnabled(const QString &name, bool enabled) { find<QWidget>(name)->setEnabled(enabled); }

} // namespace evalq74::app
