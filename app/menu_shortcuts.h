#pragma once

// The window's keys in one table: the menus take their shortcuts from it, and the help and the
// manual page list it, so the page cannot lag behind the menus. The table is Qt Core only.
#include <QObject>

#include <array>
#include <string_view>

class QMenuBar;
class QWidget;

namespace evalq74::app {

/// A key of the main window, as the help lists it.
struct WindowKey
{
    /// The keys as written in the help, each in QKeySequence's portable text ("Ctrl+O").
    const char* Keys;
    /// Object name of the menu item the key is the shortcut of; empty for a key of its own.
    std::string_view Item;
    /// What the key does: the item's place in the menus, or a sentence.
    const char* Text;
};

/// Every key of the main window beyond the ones each control has for itself.
inline constexpr std::array<WindowKey, 8> WindowKeys{{
    {"Alt+F, Alt+W, Alt+I", "", "open the File, View and Interface menu; the underlined letter of an item chooses it."},
    {"Ctrl+O", "ItemFileLoad", "File > Load..."},
    {"Ctrl+S", "ItemFileSave", "File > Save..."},
    {"Ctrl+E", "ItemFileExport", "File > Export..."},
    {"Ctrl+Q", "ItemFileExit", "File > Exit"},
    {"Ctrl+P", "ItemViewPause", "View > Pause"},
    {"Space", "", "View > Pause, on the chart once it was clicked."},
    {"Escape", "",
     "stops the motor from any tab, as the Step/Dir tab's Stop does, while a port is open; an open list, menu or "
     "dialog takes the key for itself first."},
}};

/// Gives each menu item under menuBar that WindowKeys names its shortcut.
void ApplyMenuShortcuts(QMenuBar* menuBar);

/// Lets the menu shortcuts win over a text box's own use of the same key: on X11 a line edit
/// takes Ctrl+E (end of line) for itself, so File > Export... would never come from a box.
class MenuShortcutKeeper : public QObject
{
    Q_OBJECT
public:
    /// Watches every text box, spin box and list under window; menuBar holds the items whose
    /// shortcuts keep their keys. Owned by window.
    MenuShortcutKeeper(QWidget* window, QMenuBar* menuBar);

protected:
    /// Refuses a box's claim on a key that an enabled menu item has as its shortcut.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar* menuBar_;
};

} // namespace evalq74::app
