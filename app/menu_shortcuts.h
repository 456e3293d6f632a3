#pragma once

#include <QObject>

class QMenuBar;
class QWidget;

/// Lets the menu shortcuts win over a text box's own use of the same key: on X11 a line edit
/// takes Ctrl+E (end of line) for itself, so File > Export... would never come from a box.
class TMenuShortcutKeeper : public QObject
{
    Q_OBJECT
public:
    /// Watches every text box, spin box and list under window; menuBar holds the items whose
    /// shortcuts keep their keys. Owned by window.
    TMenuShortcutKeeper(QWidget* window, QMenuBar* menuBar);

protected:
    /// Refuses a box's claim on a key that an enabled menu item has as its shortcut.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar* menuBar_;
};
