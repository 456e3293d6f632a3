#include "app/port_life.h"

#include "app/error_guard.h"
#include "link/board_link.h"
#include "link/board_port.h"
#include "link/comm32.h"
#include "link/operation_gate.h"
#include "link/port_watcher.h"
#include "platform/file_name.h"
#include "platform/node_identity.h"
#include "platform/tick_counter.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

using namespace evalq74::link;
using namespace evalq74::platform;

namespace evalq74::app {

namespace {

/// Settle time between stopping the polling and closing the port, ms.
constexpr std::uint32_t CloseSettleMs = 50;

/// A port whose requests went unanswered this long shows "(no reply)", ms.
constexpr std::uint32_t NoReplyAfterMs = 1000;

/// Period of the caption update and of the look for a lost port's path, ms: a stat() and a
/// compare, so it costs nothing worth counting, and a port is back within a quarter second.
constexpr int LinkWatchPeriodMs = 250;

/// How soon work that waits for an operation (or the loss message for other handlers) looks again, ms.
constexpr int IdleRetryMs = 20;

/// Positions up to this one have their number as access key.
constexpr int LastKeyedPosition = 9;

/// Text to show (a caption, a message): bytes that are no UTF-8 show as replacement characters.
QString Local(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

/// A device path as the items keep it: the same bytes come back from PathBytes, whatever their encoding.
QString PathText(const std::string& bytes)
{
    return QString::fromStdU16String(FileNameText(bytes));
}

std::string PathBytes(const QString& text)
{
    return FileNameBytes(text.toStdU16String());
}

} // namespace

QString PortItemText(int position, const QString& caption)
{
    QString shown = caption;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QString number = QString::number(position);
    return (position <= LastKeyedPosition ? QStringLiteral("&") + number : number) + QLatin1Char(' ') + shown;
}

QString PortItemCaption(const QString& itemText)
{
    return itemText.section(QLatin1Char(' '), 1).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

PortLife::PortLife(PortLifeWiring wiring, QObject* parent)
    : QObject(parent)
    , wiring_(std::move(wiring))
{
}

PortLife::~PortLife() = default;

void PortLife::BuildPortList()
{
    portItemGroup_ = new QActionGroup(this);
    portItemGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    refreshPortMenu();
    // Whatever the watcher saw or missed, the submenu shows the ports present when it opens.
    connect(wiring_.OpenMenu, &QMenu::aboutToShow, this, Guarded([this] { refreshPortMenu(); }));

    QAction* separator = wiring_.InterfaceMenu->addSeparator();
    separator->setObjectName(QStringLiteral("N4"));
    reopenItem_ = wiring_.InterfaceMenu->addAction(QStringLiteral("&Reopen a returning board"));
    reopenItem_->setObjectName(QStringLiteral("ItemInterfaceReopen"));
    reopenItem_->setMenuRole(QAction::NoRole);
    reopenItem_->setCheckable(true);
    reopenItem_->setChecked(true);
    connect(reopenItem_, &QAction::toggled, this, Guarded([this](bool) { reopenReturnedPort(); }));

    portWatch_ = new PortWatcher(this);
    connect(portWatch_, &PortWatcher::portsChanged, this,
            Guarded([this](const std::vector<evalq74::platform::PortChange>& changes) { PortsChanged(changes); }));

    linkWatchTimer_ = new QTimer(this);
    linkWatchTimer_->setObjectName(QStringLiteral("LinkWatchTimer"));
    linkWatchTimer_->setInterval(LinkWatchPeriodMs);
    connect(linkWatchTimer_, &QTimer::timeout, this, [this] {
        // A lost port that cannot come back by itself has nothing to be watched for.
        if (!wiring_.Serial.Enabled() && (!awaitedPort_ || awaitedPort_->Identity.Kind == PortIdentityKind::None)) {
            linkWatchTimer_->stop();
            return;
        }
        Guarded([this] { updateCaption(); })();
        reopenReturnedPort();
    });

    // The loss message and a reopen wait for the operation under way, so neither starts inside
    // its wait (which a lost link ends, but only once it resumes).
    idleTimer_ = new QTimer(this);
    idleTimer_->setObjectName(QStringLiteral("IdleTimer"));
    idleTimer_->setSingleShot(true);
    connect(idleTimer_, &QTimer::timeout, this, [this] { runWhenIdle(); });
}

bool PortLife::operationUnderWay() const
{
    return wiring_.Operations.Busy() || wiring_.Link.Waiting();
}

void PortLife::runWhenIdle()
{
    if (!pendingLossMessage_.isEmpty()) {
        // Nor does the message open over another handler's dialog.
        if (evalq74::app::RunningHandlers() > 0 || operationUnderWay()) {
            idleTimer_->start(IdleRetryMs);
            return;
        }
        const QString text = std::exchange(pendingLossMessage_, QString());
        // Not counted as a running handler: the message is no operation, and a board that
        // returns while it is up is opened under it, as the message says, and closes it.
        shownLossMessage_ = text;
        const auto shown = qScopeGuard([this] { shownLossMessage_.clear(); });
        try {
            ShowMessageDialog(text, MessageKind::Error, {MessageButton::OK}, 0);
        } catch (...) {
            evalq74::app::ReportCurrentException();
        }
    }
    reopenReturnedPort();
}

void PortLife::refreshPortMenu()
{
    std::vector<std::string> devices;
    devices.reserve(static_cast<std::size_t>(wiring_.CommandLineDevices.size()));
    for (const QString& device : wiring_.CommandLineDevices)
        devices.push_back(PathBytes(device));
    std::vector<PortMenuEntry> fresh = EnumeratePortMenu(devices);
    const bool open = wiring_.Serial.Enabled();
    // The open port keeps its item even if the system stopped listing it for a moment.
    if (open
        && std::none_of(fresh.begin(), fresh.end(),
                        [this](const PortMenuEntry& e) { return e.DevicePath == openEntry_.DevicePath; }))
        fresh.push_back(openEntry_);

    QList<QAction*> kept = wiring_.OpenMenu->actions();
    wiring_.OpenMenu->clear();
    for (const PortMenuEntry& entry : fresh) {
        const QString path = PathText(entry.DevicePath);
        const auto same = std::find_if(kept.begin(), kept.end(), [&path](QAction* a) { return a->data().toString() == path; });
        QAction* item = nullptr;
        if (same != kept.end()) {
            item = *same;
            kept.erase(same);
        } else {
            item = new QAction(this);
            item->setCheckable(true);
            item->setActionGroup(portItemGroup_);
            item->setData(path);
            connect(item, &QAction::triggered, this, wiring_.PortItemSlot(item));
        }
        item->setText(PortItemText(int(wiring_.OpenMenu->actions().size()) + 1, Local(entry.Caption)));
        item->setEnabled(!open);
        wiring_.OpenMenu->addAction(item);
    }
    // The items of ports that are gone go with them.
    for (QAction* gone : kept) {
        if (checkedMenuItem_ == gone)
            checkedMenuItem_ = nullptr;
        delete gone;
    }
    portEntries_ = std::move(fresh);
    listedSinceLoss_ = true;
}

bool PortLife::OpenPortItem(QAction* item, bool reportFailure)
{
    const std::string path = PathBytes(item->data().toString());
    PortMenuEntry entry{path, path, false, {}};
    const auto listed = std::find_if(portEntries_.begin(), portEntries_.end(),
                                     [&path](const PortMenuEntry& e) { return e.DevicePath == path; });
    if (listed != portEntries_.end())
        entry = *listed;

    changingLink_ = true;
    const auto changed = qScopeGuard([this] { changingLink_ = false; });
    TComm32& serial = wiring_.Serial;
    const std::uint32_t openError = OpenBoardPort(serial, item->data().toString());
    if (!serial.Enabled()) {
        // Choosing the radio item checked it already; a failed open leaves no item checked.
        item->setChecked(false);
        if (reportFailure)
            ShowMessageDialog(Local(CouldNotOpenPortText(openError, PortDisplayName(path), entry.IsBoard)),
                              MessageKind::Error, {MessageButton::OK}, 0);
        return false;
    }

    // A port opened now is the one the window is about; a lost one is no longer awaited.
    awaitedPort_.reset();
    // The user's own choice: its loss would be news again.
    if (reportFailure)
        lossTold_ = false;
    openEntry_ = entry;
    // Taken right after the open: the link that led to the device opened is the one its
    // board leaves behind when it goes.
    openIdentity_ = IdentityOfOpened(entry, SymbolicLinkStamp(path));
    openDeviceNode_ = ResolvedPath(path);
    updateCaption();
    linkWatchTimer_->start();

    item->setChecked(true);
    checkedMenuItem_ = item;
    for (QAction* portItem : wiring_.OpenMenu->actions())
        portItem->setEnabled(false);
    wiring_.CloseItem->setEnabled(true);
    for (QWidget* control : wiring_.LinkControls)
        control->setEnabled(true);
    wiring_.StartTick();

    // A board that does not answer ends the whole sequence at that register.
    wiring_.ReadRegisters(!reportFailure);

    wiring_.Link.ResumeTracking();
    // The board is back for real: a later loss is told again, and the message of this one,
    // if still up, would say what is no longer so.
    lossTold_ = false;
    if (!shownLossMessage_.isEmpty())
        evalq74::ui::CloseMessageDialogs(shownLossMessage_, mrOk);
    return true;
}

void PortLife::Close()
{
    changingLink_ = true;
    const auto changed = qScopeGuard([this] { changingLink_ = false; });
    wiring_.Link.SuspendTracking();
    // A reply still on its way is taken before the device goes.
    const std::uint32_t start = TickCountMs();
    for (std::uint32_t elapsed = 0; elapsed <= CloseSettleMs; elapsed = ElapsedMs(start, TickCountMs())) {
        PumpPendingEvents();
        WaitForEvents(CloseSettleMs + 1 - elapsed);
    }
    wiring_.Serial.Close();
    // A device that went in the settle is closed as asked; there is nothing to tell or await.
    awaitedPort_.reset();
    pendingLossMessage_.clear();
    showLinkClosed();
    updateCaption();
}

void PortLife::showLinkClosed()
{
    for (QAction* portItem : wiring_.OpenMenu->actions())
        portItem->setEnabled(true);
    wiring_.CloseItem->setEnabled(false);
    if (checkedMenuItem_)
        checkedMenuItem_->setChecked(false);
    for (QWidget* control : wiring_.LinkControls)
        control->setEnabled(false);
    wiring_.StopTick();
}

void PortLife::Lost()
{
    // As Interface > Close ends the link, but with nothing to wait for: the device is gone
    // (the component closed it already), so nothing is sent and the values stay.
    wiring_.Link.AbandonTracking();
    showLinkClosed();
    awaitedPort_ = LostPort{openEntry_.DevicePath, openIdentity_};
    // A list made before the loss shows the lost device itself where something else may be now.
    listedSinceLoss_ = false;
    updateCaption();
    linkWatchTimer_->start();
    // A board lost again before its reopened link was up is not told twice.
    if (!lossTold_) {
        lossTold_ = true;
        const bool reopening = reopenItem_->isChecked() && openIdentity_.Kind != PortIdentityKind::None;
        pendingLossMessage_ = Local(LostPortMessage(PortDisplayName(openEntry_.DevicePath), reopening));
    }
    idleTimer_->start(0);
}

void PortLife::PortsChanged(const std::vector<evalq74::platform::PortChange>& changes)
{
    for (const evalq74::platform::PortChange& change : changes) {
        // A node removed under the open port: the device is gone even before any hang-up.
        if (change.kind == evalq74::platform::PortChange::Kind::Removed && wiring_.Serial.Enabled()
            && !openDeviceNode_.empty() && change.devnode == openDeviceNode_)
            wiring_.Serial.DeviceGone();
    }
    refreshPortMenu();
    if (awaitedPort_)
        idleTimer_->start(0);
}

void PortLife::reopenReturnedPort()
{
    if (!awaitedPort_ || wiring_.Serial.Enabled() || !reopenItem_->isChecked() || !pendingLossMessage_.isEmpty())
        return;
    // Any dialog's loop will do (the loss message's, an error report of a handler that is no
    // operation); an operation's wait, its dialogs and its error report will not.
    if (operationUnderWay()) {
        idleTimer_->start(IdleRetryMs);
        return;
    }
    if (awaitedPort_->Identity.Kind == PortIdentityKind::None)
        return;
    std::optional<PortMenuEntry> back;
    if (awaitedPort_->Identity.Kind == PortIdentityKind::Link) {
        // A stat of the link itself; the list is made again only for a path it no longer holds.
        const std::optional<LinkStamp> linkNow = SymbolicLinkStamp(awaitedPort_->DevicePath);
        back = FindReturnedPort(*awaitedPort_, portEntries_, linkNow);
        if (!back && linkNow && *linkNow != awaitedPort_->Identity.Stamp) {
            refreshPortMenu();
            back = FindReturnedPort(*awaitedPort_, portEntries_, linkNow);
        }
    } else {
        // The device under another name shows in a fresh list: the watcher's event makes one,
        // and since a device manager may be there but silent (a container), so does every
        // fourth look (once a second), and every look while a node is at its old path.
        if (!listedSinceLoss_ || !ResolvedPath(awaitedPort_->DevicePath).empty() || ++returnLooks_ % 4 == 0)
            refreshPortMenu();
        back = FindReturnedPort(*awaitedPort_, portEntries_, std::nullopt);
    }
    if (!back)
        return;
    const QString path = PathText(back->DevicePath);
    for (QAction* item : wiring_.OpenMenu->actions()) {
        // Opened as the user's choice of the item would, but a device not ready yet (its node
        // there before its permissions) is tried again quietly.
        if (item->data().toString() == path) {
            // One operation like any other (nothing else runs now, so it runs at once).
            wiring_.Operations.Run(&awaitedPort_, [this, item] { Guarded([this, item] { OpenPortItem(item, false); })(); });
            return;
        }
    }
}

bool PortLife::pollingStopped() const
{
    return !changingLink_ && wiring_.PollingStopped();
}

void PortLife::updateCaption()
{
    LinkCaptionState state = LinkCaptionState::NoPort;
    // A stopped polling asks nothing, so its "no reply" would only repeat the failed operation's
    // error; what the user must know is that the live display stands still until an operation
    // completes.
    if (wiring_.Serial.Enabled() && pollingStopped())
        state = LinkCaptionState::PollingStopped;
    else if (wiring_.Serial.Enabled())
        state = wiring_.Serial.UnansweredForMs(TickCountMs()) > NoReplyAfterMs ? LinkCaptionState::NoReply
                                                                              : LinkCaptionState::Open;
    else if (awaitedPort_)
        state = LinkCaptionState::Lost;
    wiring_.SetCaption(Local(WindowCaption(wiring_.DesignCaption, PortDisplayName(openEntry_.DevicePath), state)));
}

} // namespace evalq74::app
