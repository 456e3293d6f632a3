#pragma once

#include "app/user_settings.h"

#include <QObject>

class QAction;
class FileDialog;
class TFormEvalQ74Main;

namespace evalq74::app {

/// Binds the window to the user's settings: restores the span, the reopen setting, the file
/// dialogs' folders and the window's place at start, marks the last port in Interface > Open,
/// adds "Open the last port at start" and opens that port when it is on; stores each change.
class DeskSettings : public QObject
{
public:
    /// Reads the settings; nothing is applied before Restore.
    explicit DeskSettings(TFormEvalQ74Main& window);

    /// Applies what was remembered; the window and its port list are built.
    void Restore();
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

    TFormEvalQ74Main& window_;
    RememberedDesk desk_;
    QAction* openLastPortItem_ = nullptr;
};

} // namespace evalq74::app
