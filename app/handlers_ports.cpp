// Port list, Interface menu, the link's life (a lost port, a returning one, the caption) and
// window-close handlers.
#include "app/form_evalq74_main.h"

#include "app/error_guard.h"
#include "status/tick_timer.h"
#include "link/board_port.h"
#include "link/comm32.h"
#include "link/port_list.h"
#include "link/port_watcher.h"
#include "platform/tick_counter.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

using evalq74::Guarded;

namespace {

/// Settle time between stopping the polling and closing the port, ms.
constexpr std::uint32_t CloseSettleMs = 50;

/// A port whose requests went unanswered this long shows "(no reply)", ms.
constexpr std::uint32_t NoReplyAfterMs = 1000;

/// Period of the caption update and of the look for a lost port's path, ms: a stat() and a
/// compare, so it costs nothing worth counting, and a port is back within a quarter second.
constexpr int LinkWatchPeriodMs = 250;

/// How soon work that waits for the running handlers looks again, ms.
constexpr int IdleRetryMs = 20;

/// A menu caption shows "&" as it stands instead of taking it as an access key.
QString MenuCaption(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str()).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString Local(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str());
}

std::string Native(const QString &text)
{
    return text.toLocal8Bit().toStdString();
}

} // namespace

std::array<QWidget*, 19> TFormEvalQ74Main::LinkControls() const
{
    return {BtnDrvCtrlGet,     BtnDrvCtrlSet,     BtnChopConfGet, BtnChopConfSet,    BtnFtConfGet,
            BtnFtConfSet,      BtnLWSConfGet,     BtnLWSConfSet,  BtnDrvConfGet,     BtnDrvConfSet,
            BtnStepDirRun,     BtnStepDirStop,    BtnStepDirMoveAbs, BtnStepDirMoveRel, BtnDrvStatusReset,
            BtnStepDirEnable,  BtnStepDirDisable, LblClockFreq,   CbClockFreq};
}

void TFormEvalQ74Main::BuildPortList()
{
    Link.OnPollReply = [this] { ShowPollReply(); };
    Comm32->OnLost = Guarded([this](QObject *sender) { Comm32Lost(sender); });

    PortItemGroup = new QActionGroup(this);
    PortItemGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    RefreshPortMenu();
    // Whatever the watcher saw or missed, the submenu shows the ports present when it opens.
    connect(ItemInterfaceOpen, &QMenu::aboutToShow, this, Guarded([this] { RefreshPortMenu(); }));

    N4 = MenuInterface->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
    ItemInterfaceReopen = MenuInterface->addAction(QStringLiteral("&Reopen a returning board"));
    ItemInterfaceReopen->setObjectName(QStringLiteral("ItemInterfaceReopen"));
    ItemInterfaceReopen->setMenuRole(QAction::NoRole);
    ItemInterfaceReopen->setCheckable(true);
    ItemInterfaceReopen->setChecked(true);
    connect(ItemInterfaceReopen, &QAction::toggled, this, Guarded([this](bool) { ReopenReturnedPort(); }));

    PortWatch = new PortWatcher(this);
    PortWatch->OnChange = Guarded([this](const std::vector<evalq74::platform::PortChange> &changes) {
        PortsChanged(changes);
    });

    LinkWatchTimer = new QTimer(this);
    LinkWatchTimer->setObjectName(QStringLiteral("LinkWatchTimer"));
    LinkWatchTimer->setInterval(LinkWatchPeriodMs);
    connect(LinkWatchTimer, &QTimer::timeout, this, [this] {
        if (!Comm32->Enabled() && !AwaitedPort) {
            LinkWatchTimer->stop();
            return;
        }
        Guarded([this] { UpdateCaption(); })();
        ReopenReturnedPort();
    });

    // The loss message and a reopen wait until no handler runs, so neither ever starts
    // inside the wait of an operation (which a lost link ends, but only once it resumes).
    IdleTimer = new QTimer(this);
    IdleTimer->setObjectName(QStringLiteral("IdleTimer"));
    IdleTimer->setSingleShot(true);
    connect(IdleTimer, &QTimer::timeout, this, [this] {
        if (evalq74::RunningHandlers() > 0 || Operations.Busy()) {
            IdleTimer->start(IdleRetryMs);
            return;
        }
        if (!PendingLossMessage.isEmpty()) {
            Guarded([this] {
                const QString text = std::exchange(PendingLossMessage, QString());
                ShowMessageDialog(text, MessageKind::Error, {MessageButton::OK}, 0);
            })();
        }
        ReopenReturnedPort();
    });
}

void TFormEvalQ74Main::RefreshPortMenu()
{
    std::vector<std::string> devices;
    devices.reserve(static_cast<std::size_t>(CommandLineDevices.size()));
    for (const QString &device : CommandLineDevices)
        devices.push_back(Native(device));
    std::vector<PortMenuEntry> fresh = EnumeratePortMenu(devices);
    // The open port keeps its item even if the system stopped listing it for a moment.
    if (Comm32->Enabled()
        && std::none_of(fresh.begin(), fresh.end(),
                        [this](const PortMenuEntry &e) { return e.DevicePath == OpenEntry.DevicePath; }))
        fresh.push_back(OpenEntry);

    QList<QAction*> kept = ItemInterfaceOpen->actions();
    ItemInterfaceOpen->clear();
    const bool open = Comm32->Enabled();
    for (const PortMenuEntry &entry : fresh) {
        const QString path = Local(entry.DevicePath);
        const auto same = std::find_if(kept.begin(), kept.end(), [&path](QAction *a) { return a->data().toString() == path; });
        QAction *item = nullptr;
        if (same != kept.end()) {
            item = *same;
            kept.erase(same);
        } else {
            item = new QAction(this);
            item->setCheckable(true);
            item->setActionGroup(PortItemGroup);
            item->setData(path);
            connect(item, &QAction::triggered, this, AsOperation(item, [this, item] { ItemPortClick(item); }));
        }
        item->setText(MenuCaption(entry.Caption));
        item->setEnabled(!open);
        ItemInterfaceOpen->addAction(item);
    }
    // The items of ports that are gone go with them.
    for (QAction *gone : kept) {
        if (CheckedMenuItem == gone)
            CheckedMenuItem = nullptr;
        delete gone;
    }
    PortEntries = std::move(fresh);
}

void TFormEvalQ74Main::ItemPortClick(QObject* Sender)
{
    if (auto *item = qobject_cast<QAction*>(Sender))
        OpenPortItem(item, true);
}

bool TFormEvalQ74Main::OpenPortItem(QAction* item, bool reportFailure)
{
    const std::string path = Native(item->data().toString());
    PortMenuEntry entry{path, path, false, {}};
    const auto listed = std::find_if(PortEntries.begin(), PortEntries.end(),
                                     [&path](const PortMenuEntry &e) { return e.DevicePath == path; });
    if (listed != PortEntries.end())
        entry = *listed;
    const QString name = Local(PortDisplayName(path));

    const std::uint32_t openError = OpenBoardPort(*Comm32, item->data().toString());
    if (!Comm32->Enabled()) {
        // Choosing the radio item checked it already; a failed open leaves no item checked.
        item->setChecked(false);
        if (reportFailure)
            ShowMessageDialog(Local(CouldNotOpenPortText(openError, Native(name), entry.IsBoard)), MessageKind::Error,
                              {MessageButton::OK}, 0);
        return false;
    }

    // A port opened now is the one the window is about; a lost one is no longer awaited.
    AwaitedPort.reset();
    // The user's own choice: its loss would be news again.
    if (reportFailure)
        LossTold = false;
    OpenEntry = entry;
    OpenDeviceNode = QFileInfo(item->data().toString()).canonicalFilePath();
    UpdateCaption();
    LinkWatchTimer->start();

    item->setChecked(true);
    CheckedMenuItem = item;
    for (QAction *portItem : ItemInterfaceOpen->actions())
        portItem->setEnabled(false);
    ItemInterfaceClose->setEnabled(true);
    for (QWidget *control : LinkControls())
        control->setEnabled(true);
    // The polling timer rests while no port is open.
    Timer->start();
    // Another board may answer at another pace.
    ReplyPace.Reset();

    // Called directly, not through the buttons' guarded clicks, so that a board that does not
    // answer ends the whole sequence at that register.
    BtnDrvCtrlGetClick(BtnDrvCtrlGet);
    BtnChopConfGetClick(BtnChopConfGet);
    BtnFtConfGetClick(BtnFtConfGet);
    BtnLWSConfGetClick(BtnLWSConfGet);
    BtnDrvConfGetClick(BtnDrvConfGet);

    Link.ResumeTracking();
    // The board is back for real: a later loss is told again.
    LossTold = false;
    return true;
}

void TFormEvalQ74Main::ItemCloseClick(QObject*)
{
    Link.SuspendTracking();
    // A reply still on its way is taken before the device goes.
    const std::uint32_t start = TickCountMs();
    for (std::uint32_t elapsed = 0; elapsed <= CloseSettleMs; elapsed = ElapsedMs(start, TickCountMs())) {
        PumpPendingEvents();
        WaitForEvents(CloseSettleMs + 1 - elapsed);
    }
    Comm32->Close();
    // A device that went in the settle is closed as asked; there is nothing to tell or await.
    AwaitedPort.reset();
    PendingLossMessage.clear();
    ShowLinkClosed();
    UpdateCaption();
}

void TFormEvalQ74Main::ShowLinkClosed()
{
    for (QAction *portItem : ItemInterfaceOpen->actions())
        portItem->setEnabled(true);
    ItemInterfaceClose->setEnabled(false);
    if (CheckedMenuItem)
        CheckedMenuItem->setChecked(false);
    for (QWidget *control : LinkControls())
        control->setEnabled(false);
    // No port, no polling: the timer stops until the next open starts it.
    Timer->stop();
}

void TFormEvalQ74Main::Comm32Lost(QObject*)
{
    // As Interface > Close ends the link, but with nothing to wait for: the device is gone
    // (the component closed it already), so nothing is sent and the values stay.
    Link.TrackingEnabled = false;
    Link.WaitForAsyncReply = false;
    ShowLinkClosed();
    AwaitedPort = LostPort{OpenEntry.DevicePath, OpenEntry.UsbSerial};
    UpdateCaption();
    LinkWatchTimer->start();
    // A board lost again before its reopened link was up is not told twice.
    if (!LossTold) {
        LossTold = true;
        PendingLossMessage = Local(LostPortMessage(PortDisplayName(OpenEntry.DevicePath), ItemInterfaceReopen->isChecked()));
    }
    IdleTimer->start(0);
}

void TFormEvalQ74Main::PortsChanged(const std::vector<evalq74::platform::PortChange> &changes)
{
    for (const evalq74::platform::PortChange &change : changes) {
        // A node removed under the open port: the device is gone even before any hang-up.
        if (change.kind == evalq74::platform::PortChange::Kind::Removed && Comm32->Enabled()
            && !OpenDeviceNode.isEmpty() && Local(change.devnode) == OpenDeviceNode)
            Comm32->DeviceGone();
    }
    RefreshPortMenu();
    if (AwaitedPort)
        IdleTimer->start(0);
}

void TFormEvalQ74Main::ReopenReturnedPort()
{
    if (!AwaitedPort || Comm32->Enabled() || !ItemInterfaceReopen->isChecked() || !PendingLossMessage.isEmpty())
        return;
    if (evalq74::RunningHandlers() > 0 || Operations.Busy()) {
        IdleTimer->start(IdleRetryMs);
        return;
    }
    // Cheap first: a path that is not there needs no listing. A serial number under another
    // name shows in a fresh list: the watcher's event makes one, and since a device manager
    // may be there but silent (a container), so does every fourth look (once a second).
    const bool pathPresent = QFileInfo::exists(Local(AwaitedPort->DevicePath));
    std::optional<PortMenuEntry> back = FindReturnedPort(*AwaitedPort, PortEntries, pathPresent);
    const bool listAgain = pathPresent || (!AwaitedPort->UsbSerial.empty() && ++ReturnLooks % 4 == 0);
    if (!back && listAgain) {
        RefreshPortMenu();
        back = FindReturnedPort(*AwaitedPort, PortEntries, pathPresent);
    }
    if (!back)
        return;
    const QString path = Local(back->DevicePath);
    for (QAction *item : ItemInterfaceOpen->actions()) {
        // Opened as the user's choice of the item would, but a device not ready yet (its node
        // there before its permissions) is tried again quietly.
        if (item->data().toString() == path) {
            // One operation like any other (nothing else runs now, so it runs at once).
            Operations.Run(&AwaitedPort, [this, item] { Guarded([this, item] { OpenPortItem(item, false); })(); });
            return;
        }
    }
}

void TFormEvalQ74Main::UpdateCaption()
{
    LinkCaptionState state = LinkCaptionState::NoPort;
    if (Comm32->Enabled())
        state = Comm32->UnansweredForMs(TickCountMs()) > NoReplyAfterMs ? LinkCaptionState::NoReply
                                                                        : LinkCaptionState::Open;
    else if (AwaitedPort)
        state = LinkCaptionState::Lost;
    const QString caption =
        Local(WindowCaption(DesignCaption, PortDisplayName(OpenEntry.DevicePath), state));
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TFormEvalQ74Main::FormClose(QObject*)
{
    Link.SuspendTracking();
    Bitmap.reset();
    CloseLoadLog();
}
