#pragma once

#include "link/port_list.h"
#include "platform/port_hotplug.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace evalq74::link {
class BoardLink;
class OperationGate;
class PortWatcher;
}
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class QWidget;
class TComm32;

namespace evalq74::app {

/// The text of the Interface > Open item at position (1 for the first) for caption: "&1 " to
/// "&9 " before the first nine, so their number chooses them, and the plain number before the
/// later ones; an "&" of the caption is shown as it stands.
QString PortItemText(int position, const QString& caption);

/// The caption a port item's text shows after its number, as PortItemText was given it.
QString PortItemCaption(const QString& itemText);

/// What the port's life works on, all owned by the window; it reaches nothing else.
struct PortLifeWiring {
    TComm32& Serial;
    evalq74::link::BoardLink& Link;
    /// Runs a reopen as one operation, and tells whether one runs now.
    evalq74::link::OperationGate& Operations;
    /// The Interface menu; the part adds the reopen item at its end.
    QMenu* InterfaceMenu = nullptr;
    /// Interface > Open; the part fills it with one radio item per port.
    QMenu* OpenMenu = nullptr;
    /// Interface > Close, enabled while a port is open.
    QAction* CloseItem = nullptr;
    /// The controls enabled only while a port is open, in the order they are switched.
    std::array<QWidget*, 19> LinkControls{};
    /// DEVICE paths of the command line, listed after the enumerated ports.
    QStringList CommandLineDevices;
    /// The caption with no port; the port and its state follow it.
    std::string DesignCaption;
    /// Shows the window's caption.
    std::function<void(const QString& caption)> SetCaption;
    /// The slot a port item's trigger runs: the user's choice of that item.
    std::function<std::function<void()>(QAction* item)> PortItemSlot;
    /// A port opened: the polling tick runs from now on.
    std::function<void()> StartTick;
    /// The link ended: the polling tick rests.
    std::function<void()> StopTick;
    /// Reads the five registers into the window; a board that does not answer raises, which ends
    /// the opening there with polling off. returned: the same board came back by itself, and a
    /// control holding an edit not yet sent keeps it.
    std::function<void(bool returned)> ReadRegisters;
    /// Whether the polling is off with no exchange waiting: an operation that talks to the board
    /// failed, and it stays off until the next one completes.
    std::function<bool()> PollingStopped;
};

/// The board port's life in the window: the Interface > Open list kept current, opening and
/// closing, a device that goes away, its return, and the caption naming the port and its state.
/// UI thread only.
class PortLife : public QObject {
public:
    /// Nothing is built yet; BuildPortList does that.
    explicit PortLife(PortLifeWiring wiring, QObject* parent = nullptr);
    ~PortLife() override;

    /// Lists the ports under Interface > Open, adds the reopen item and starts watching the ports.
    void BuildPortList();
    /// Opens item's port and reads the registers; a failed open is told only with reportFailure.
    bool OpenPortItem(QAction* item, bool reportFailure);
    /// Interface > Close: lets a reply on its way arrive, closes the port, shows the window without one.
    void Close();
    /// The serial component lost its device (it is closed already).
    void Lost();
    /// Serial ports came or went.
    void PortsChanged(const std::vector<evalq74::platform::PortChange>& changes);

    /// Menu item of the port opened last; none at start or once that port's item went.
    QAction* CheckedMenuItem() const { return checkedMenuItem_; }
    /// Radio group of the port items.
    QActionGroup* PortItemGroup() const { return portItemGroup_; }
    /// "&Reopen a returning board", checkable, on at start: a lost port opens again when it is back.
    QAction* ReopenItem() const { return reopenItem_; }

private:
    void refreshPortMenu();
    void showLinkClosed();
    void reopenReturnedPort();
    void runWhenIdle();
    /// An operation runs, or the link waits for a reply: no reopen may start now.
    bool operationUnderWay() const;
    void updateCaption();
    /// The polling stopped after a failed operation; not while this part opens or closes the port.
    bool pollingStopped() const;

    PortLifeWiring wiring_;
    QActionGroup* portItemGroup_ = nullptr;
    QAction* reopenItem_ = nullptr;
    QAction* checkedMenuItem_ = nullptr;
    evalq74::link::PortWatcher* portWatch_ = nullptr;
    /// Every 250 ms while a port is open or a lost one is awaited: caption, return of the port.
    QTimer* linkWatchTimer_ = nullptr;
    /// Runs what waits for the operation under way to end (the loss message, a reopen).
    QTimer* idleTimer_ = nullptr;
    /// The Interface > Open entries as last listed, in menu order.
    std::vector<evalq74::link::PortMenuEntry> portEntries_;
    /// The entry of the port open now (or lost last).
    evalq74::link::PortMenuEntry openEntry_;
    /// What the open port (or the one lost last) is known again by.
    evalq74::link::PortIdentity openIdentity_;
    /// The device node the open port's path led to when it opened.
    std::string openDeviceNode_;
    /// The lost port that is awaited back; none while a port is open or after a Close.
    std::optional<evalq74::link::LostPort> awaitedPort_;
    /// The loss message still to be shown; empty when none.
    QString pendingLossMessage_;
    /// The loss message up now; empty when none.
    QString shownLossMessage_;
    /// The loss of the awaited port was told; no more until a reopened link is up again.
    bool lossTold_ = false;
    /// True while this part opens or closes the port: the polling is off for that, not stopped.
    bool changingLink_ = false;
    /// Looks for the awaited port so far, for listing afresh only every so many.
    unsigned returnLooks_ = 0;
    /// The port list was made after the awaited port was lost.
    bool listedSinceLoss_ = false;
};

} // namespace evalq74::app
