#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <type_traits>

namespace evalq74::test {

/// The window or widget a test holds, however it holds it: by reference, pointer or owner.
template <typename Root>
const QObject& RootObject(const Root& root)
{
    if constexpr (std::is_pointer_v<Root>) {
        if (!root)
            qFatal("Looked for a named object under no object");
        return *root;
    } else if constexpr (requires { root.get(); }) {
        return RootObject(root.get());
    } else {
        return root;
    }
}

/// The object of type T named name under root (root itself included), found as a user or an
/// accessibility tool finds it: by its objectName. A missing or mistyped name ends the test
/// program with a message that names it, instead of a null pointer crashing somewhere later.
template <typename T>
T* NamedUnder(const QObject& root, const char* name)
{
    const QString wanted = QString::fromLatin1(name);
    if (auto* self = qobject_cast<T*>(const_cast<QObject*>(&root)); self && root.objectName() == wanted)
        return self;
    const QList<T*> found = root.findChildren<T*>(wanted);
    if (found.isEmpty())
        qFatal("No %s named \"%s\" under \"%s\"", T::staticMetaObject.className(), name,
               qPrintable(root.objectName()));
    if (found.size() > 1)
        qFatal("%lld objects of type %s named \"%s\" under \"%s\"", static_cast<long long>(found.size()),
               T::staticMetaObject.className(), name, qPrintable(root.objectName()));
    return found.first();
}

/// The object of type T named name under root, however the test holds root.
template <typename T, typename Root>
T* Named(const Root& root, const char* name)
{
    return NamedUnder<T>(RootObject(root), name);
}

/// The widget of type T named name under root.
template <typename T = QWidget, typename Root>
T* Widget(const Root& root, const char* name)
{
    return Named<T>(root, name);
}

/// The menu item named name under root.
template <typename Root>
QAction* Action(const Root& root, const char* name)
{
    return Named<QAction>(root, name);
}

/// The checked item of menu, or nullptr when none is.
inline QAction* CheckedItem(const QMenu& menu)
{
    for (QAction* action : menu.actions())
        if (action->isCheckable() && action->isChecked())
            return action;
    return nullptr;
}

} // namespace evalq74::test
