// The window's port entries (the port list, Interface > Open and Close, a lost port), each handed
// to the port's life, and the window-close handler.
#include "app/form_evalq74_main.h"

#include "app/desk_settings.h"
#include "app/error_guard.h"
#include "app/load_chart.h"
#include "app/port_life.h"
#include "app/register_tabs.h"
#include "config/parameter_map.h"
#include "status/polling_driver.h"
#include "link/comm32.h"

#include <QAction>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>

#include <array>
#include <memory>

using namespace evalq74::app;
using namespace evalq74::config;
using namespace evalq74::status;

using evalq74::app::Guarded;

void TFormEvalQ74Main::createPortLife()
{
    Ports = std::make_unique<evalq74::app::PortLife>(evalq74::app::PortLifeWiring
        {.Serial = *Comm32,
         .Link = Link,
         .Operations = Operations,
         .InterfaceMenu = MenuInterface,
         .OpenMenu = ItemInterfaceOpen,
         .CloseItem = ItemInterfaceClose,
         .LinkControls = evalq74::app::LinkControls(*this),
         .CommandLineDevices = CommandLineDevices,
         .DesignCaption = DesignCaption,
         .SetCaption =
             [this](const QString &caption) {
                 portCaption_ = caption;
                 showCaption();
             },
         .PortItemSlot = [this](QAction *item) { return AsOperation(item, [this, item] { ItemPortClick(item); }); },
         .StartTick =
             [this] {
                 // The polling timer rests while no port is open.
                 Polling->Start();
                 // Another board may answer at another pace.
                 Polling->ForgetReplyPace();
             },
         .StopTick = [this] { Polling->Stop(); },
         // Called directly, not through the buttons' guarded clicks, so that a board that does not
         // answer ends the whole sequence at that register.
         .ReadRegisters =
             [this](bool returned) {
                 for (const RegisterId reg : RegisterOrder()) {
                     if (returned)
                         registers_->GetKeepingEdits(reg);
                     else
                         registers_->Get(reg);
                 }
             },
         .PollingStopped = [this] { return !Link.TrackingEnabled() && !Link.Waiting(); }});
}

void TFormEvalQ74Main::BuildPortList()
{
    connect(Comm32, &TCustomComm32::OnLost, this, Guarded([this] { Comm32Lost(Comm32); }));
    Ports->BuildPortList();
}

void TFormEvalQ74Main::ItemPortClick(QObject* Sender)
{
    if (auto *item = qobject_cast<QAction*>(Sender))
        if (Ports->OpenPortItem(item, true))
            Desk->PortOpened(item->data().toString());
}

void TFormEvalQ74Main::ItemCloseClick(QObject*)
{
    Ports->Close();
}

void TFormEvalQ74Main::Comm32Lost(QObject*)
{
    Ports->Lost();
}

void TFormEvalQ74Main::FormClose(QObject*)
{
    Link.SuspendTracking();
    Chart().FreeBitmap();
    Files.CloseLoadLog();
}
