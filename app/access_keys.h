#pragma once

#include <QObject>

class QAbstractButton;

namespace evalq74::app {

/// Makes a button's access key (Alt+R for "&Rotate") press it when the key is pressed. Qt's own
/// press plays a 100 ms click animation first, so a command given during it (Escape, a menu
/// item, a click) would reach the board before the one whose key came first. The operation now
/// takes its place in the queue at the key press; the button is not shown pressed for a moment.
class ImmediateAccessKeys : public QObject
{
    Q_OBJECT
public:
    /// Watches button for its access key; the watcher belongs to button.
    static void Install(QAbstractButton* button);

protected:
    /// A shortcut event that is the button's own, unambiguous, clicks it at once.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ImmediateAccessKeys(QObject* parent) : QObject(parent) {}
};

} // namespace evalq74::app
