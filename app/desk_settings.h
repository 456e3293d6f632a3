#pragma once

#include "app/user_settings.h"

#include <QObject>

#include <functional>
#include <span>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace evalq74::app {

class FileDialog;

/// What the settings keep and where they show: each file dialog by the key its folder is
/// stored under, the View > Span items (in GraphSpanChoicesMs order) with the chart's choice of
/// one, Interface with its Open submenu and Close
/// item, and the window whose place is kept.
struct DeskItems {
    std::vector<std::pair<const char*, FileDialog*>> Dialogs;
    std::span<QAction* const> SpanItems;
    std::function<void(QAction*)> ChooseSpan;
    QMenu* InterfaceMenu = nullptr;
    QMenu* OpenMenu = nullptr;
    QAction* CloseItem = nullptr;
    QWidget* Window = nullptr;
};

/// Binds the desk to the user's settings: restores the span, the reopen setting, the file
/// dialogs' folders and the window's place at start, marks the last port in Interface > Open,
/// adds "Open the last port at start" and opens that port when it is on; stores each change.
class DeskSettings : public QObject
{
public:
    /// Reads the settings; nothing is applied before Restore. Lives as long as items.Window.
    explicit DeskSettings(DeskItems items);

    /// Applies what was remembered; the window and its port list are built, with reopenItem
    /// ("Reopen a returning board", may be null).
    void Restore(QAction* reopenItem);
    /// A port opened: it is the last port from now on.
    void PortOpened(const QString& devicePath);
    /// The window closes: stores its place and the dialogs' folders.
    void WindowClosing();

    /// Interface > "Open the last port at start", checkable, off unless remembered on.
    QAction* OpenLastPortItem() const { return openLastPortItem_; }

private:
    void markLastPort();
    void openLastPort();
    void store(const QMap<QString, QVariant>& values);

    DeskItems items_;
    RememberedDesk desk_;
    QAction* openLastPortItem_ = nullptr;
};

} // namespace evalq74::app
