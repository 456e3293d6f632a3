// Port list, Interface menu and window-close handlers.
#include "app/form_evalq74_main.h"

#include "app/error_guard.h"
#include "status/tick_timer.h"
#include "link/board_port.h"
#include "link/comm32.h"
#include "link/port_list.h"
#include "platform/tick_counter.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

#include <array>
#include <string>
#include <utility>
#include <vector>

using evalq74::Guarded;

namespace {

/// Settle time between stopping the polling and closing the port, ms.
constexpr std::uint32_t CloseSettleMs = 50;

/// A menu caption shows "&" as it stands instead of taking it as an access key.
QString MenuCaption(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str()).replace(QLatin1Char('&'), QStringLiteral("&&"));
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

    std::vector<std::string> devices;
    devices.reserve(static_cast<std::size_t>(CommandLineDevices.size()));
    for (const QString &device : CommandLineDevices)
        devices.push_back(device.toLocal8Bit().toStdString());

    PortItemGroup = new QActionGroup(this);
    PortItemGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const PortMenuEntry &entry : EnumeratePortMenu(devices)) {
        auto *item = new QAction(MenuCaption(entry.Caption), this);
        item->setCheckable(true);
        item->setActionGroup(PortItemGroup);
        item->setData(QString::fromLocal8Bit(entry.DevicePath.c_str()));
        connect(item, &QAction::triggered, this, AsOperation(item, [this, item] { ItemPortClick(item); }));
        ItemInterfaceOpen->addAction(item);
    }
}

void TFormEvalQ74Main::ItemPortClick(QObject* Sender)
{
    auto *item = qobject_cast<QAction*>(Sender);
    if (!item)
        return;

    const std::uint32_t openError = OpenBoardPort(*Comm32, item->data().toString());
    if (!Comm32->Enabled()) {
        // Choosing the radio item checked it already; a failed open leaves no item checked.
        item->setChecked(false);
        ShowMessageDialog(QString::fromLocal8Bit(CouldNotOpenPortText(openError).c_str()), MessageKind::Error,
                          {MessageButton::OK}, 0);
        return;
    }

    item->setChecked(true);
    CheckedMenuItem = item;
    for (QAction *portItem : ItemInterfaceOpen->actions())
        portItem->setEnabled(false);
    ItemInterfaceClose->setEnabled(true);
    for (QWidget *control : LinkControls())
        control->setEnabled(true);
    // The polling timer rests while no port is open.
    Timer->start();

    // Called directly, not through the buttons' guarded clicks, so that a board that does not
    // answer ends the whole sequence at that register.
    BtnDrvCtrlGetClick(BtnDrvCtrlGet);
    BtnChopConfGetClick(BtnChopConfGet);
    BtnFtConfGetClick(BtnFtConfGet);
    BtnLWSConfGetClick(BtnLWSConfGet);
    BtnDrvConfGetClick(BtnDrvConfGet);

    Link.ResumeTracking();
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

    for (QAction *portItem : ItemInterfaceOpen->actions())
        portItem->setEnabled(true);
    ItemInterfaceClose->setEnabled(false);
    if (CheckedMenuItem)
        CheckedMenuItem->setChecked(false);
    for (QWidget *control : LinkControls())
        control->setEnabled(false);
}

void TFormEvalQ74Main::FormClose(QObject*)
{
    Link.SuspendTracking();
    Bitmap.reset();
    CloseLoadLog();
}
