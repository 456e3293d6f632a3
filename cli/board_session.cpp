/*
 * Holds one command-line connection to a board from opening to closing, and turns port and board
 * errors into CliFailure with an exit status and the device's path. Construction configures, opens
 * and drains the port, then routes received characters; operations go through Run afterwards.
 */
#include "cli/board_session.h"

#include "cli/cli_support.h"
#include "cli/line_drain.h"
#include "config/register_ops.h"
#include "link/board_error.h"
#include "link/board_port.h"
#include "platform/file_name.h"
#include "status/polling_driver.h"

#include <cerrno>

using namespace evalq74::link;
using namespace evalq74::config;
using namespace evalq74::status;

namespace evalq74::cli {

OfflineWindow::OfflineWindow()
{
    AddWindowControls(Controls);
    // The reaction captures this, so the object must stay at its address while clicks can arrive.
    Controls.SetClickReaction(QStringLiteral("CheckDrvCtrlIntpol"), [this] { ApplyIntpolReaction(Controls); });
}

int OpenFailureStatus(std::uint32_t error)
{
    switch (error) {
    case EBUSY:
    case EWOULDBLOCK:
        return ExitPortBusy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return ExitPortMissing;
    case EACCES:
    case EPERM:
        return ExitPortDenied;
    default:
        return ExitPortNotOpened;
    }
}

std::string AboutPath(const QString& path, const std::string& text)
{
    // The name's own bytes, also where they are no UTF-8.
    return platform::FileNameBytes(path.toStdU16String()) + ": " + text;
}

BoardSession::BoardSession(const QString& device, Polling polling) : device_(device), link_(comm_), exchange_(link_)
{
    ConfigureBoardPort(comm_);
    if (polling == Polling::On)
        poller_ = std::make_unique<status::PollingDriver>(link_);
    const std::uint32_t error = OpenBoardPort(comm_, device);
    // Enabled decides whether opening worked; the error code only selects the status and the text.
    if (!comm_.Enabled()) {
        std::string text = CouldNotOpenPortText(error);
        // One line: the window's two lines joined.
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        throw CliFailure(OpenFailureStatus(error), AboutPath(device, text));
    }
    // Draining comes before the handler is connected, so stale bytes are not handed on as a reply.
    DrainStaleInput(comm_);
    // Each notification goes to one receiver: the poller when polling was asked for, otherwise the
    // link itself.
    QObject::connect(&comm_, &TCustomComm32::OnRxChar, &linkContext_, [this](std::int32_t count) {
        if (poller_)
            poller_->ReceiveChars(count);
        else
            link_.ReceiveReply(count);
    });
    // The drain left nothing outstanding, so the first operation need not wait out a poll that
    // was never sent.
    link_.ReplyReady = true;
}

BoardSession::~BoardSession()
{
    // Closes the port while the poller and link that its handler uses still exist.
    comm_.Close();
}

// Only BoardError is translated, to ExitNoResponse; other exceptions reach the caller unchanged.
void BoardSession::Run(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const BoardError& error) {
        throw CliFailure(ExitNoResponse, AboutPath(device_, error.what()));
    }
}

} // namespace evalq74::cli
