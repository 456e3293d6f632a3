#include "app/menu_shortcuts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace evalq74::app {

namespace {

// Whether key is the shortcut of an enabled item in menu or its submenus.
bool IsItemShortcut(const QMenu* menu, const QKeySequence& key)
{
    for (const QAction* item : menu->actions()) {
        if (!item->isEnabled())
            continue;
        if (item->menu() && IsItemShortcut(item->menu(), key))
            return true;
        if (!item->shortcut().isEmpty() && item->shortcut().matches(key) == QKeySequence::ExactMatch)
            return true;
    }
    return false;
}

} // namespace

void ApplyMenuShortcuts(QMenuBar* menuBar)
{
    for (const WindowKey& key : WindowKeys) {
        if (key.Item.empty())
            continue;
        const QString name = QString::fromLatin1(key.Item.data(), static_cast<qsizetype>(key.Item.size()));
        if (auto* item = menuBar->findChild<QAction*>(name))
            item->setShortcut(QKeySequence(QString::fromLatin1(key.Keys), QKeySequence::PortableText));
    }
}

MenuShortcutKeeper::MenuShortcutKeeper(QWidget* window, QMenuBar* menuBar)
    : QObject(window)
    , menuBar_(menuBar)
{
    // A spin box or an editable list hands the key on to its line edit, so both are watched.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget))
            widget->installEventFilter(this);
    }
}

bool MenuShortcutKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QKeySequence key(keyEvent->keyCombination());
        for (const QAction* bar : menuBar_->actions()) {
            // Left unaccepted, the key goes on to the shortcut.
            if (bar->menu() && IsItemShortcut(bar->menu(), key))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace evalq74::app
