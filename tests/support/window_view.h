#pragma once

#include "tests/support/named_widgets.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>
#include <QWidget>

namespace evalq74::test {

/// A port is open, as the menu shows it: Interface > Close is enabled.
template <typename Window>
bool PortOpen(const Window& window)
{
    return Action(window, "ItemInterfaceClose")->isEnabled();
}

/// The caption says that the polling stopped after an operation the board did not complete.
/// The caption follows the link a few times a second, so a test waits for it (QTRY_VERIFY).
template <typename Window>
bool PollingStopped(const Window& window)
{
    return static_cast<const QWidget&>(RootObject(window)).windowTitle().endsWith(QStringLiteral(" (polling stopped)"));
}

/// A port is open and the caption tells of no trouble: the board answers the polling.
template <typename Window>
bool PollingOn(const Window& window)
{
    return PortOpen(window) && !static_cast<const QWidget&>(RootObject(window)).windowTitle().endsWith(u')');
}

/// The caption says that the open port went away.
template <typename Window>
bool PortLost(const Window& window)
{
    return static_cast<const QWidget&>(RootObject(window)).windowTitle().endsWith(QStringLiteral(" (lost)"));
}

/// File > Stop file logging is enabled: a load log is being written.
template <typename Window>
bool FileLogging(const Window& window)
{
    return Action(window, "ItemFileStopLogging")->isEnabled();
}

/// The checked port item of Interface > Open: the port opened last, or nullptr.
template <typename Window>
QAction* CheckedPortItem(const Window& window)
{
    return CheckedItem(*Widget<QMenu>(window, "ItemInterfaceOpen"));
}

/// The View > Span items in the menu's order ("Every sample" first).
template <typename Window>
QList<QAction*> SpanItems(const Window& window)
{
    QList<QAction*> items;
    for (QAction* action : Widget<QMenu>(window, "ItemViewSpan")->actions())
        if (action->isCheckable())
            items << action;
    return items;
}

} // namespace evalq74::test
