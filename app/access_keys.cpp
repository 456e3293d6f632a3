#include "app/access_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QShortcutEvent>

namespace evalq74::app {

void ImmediateAccessKeys::Install(QAbstractButton* button)
{
    button->installEventFilter(new ImmediateAccessKeys(button));
}

bool ImmediateAccessKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return QObject::eventFilter(watched, event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // An ambiguous key only moves the focus between its buttons; the button does that itself.
    if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous())
        return QObject::eventFilter(watched, event);
    // click() ignores a disabled button, as the animated press does.
    button->click();
    return true;
}

} // namespace evalq74::app
