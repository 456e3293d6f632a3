#include "cli/board_session.h"

#include "cli/cli_support.h"
#include "cli/line_drain.h"
#include "config/register_ops.h"
#include "link/board_error.h"
#include "link/board_port.h"
#include "platform/file_name.h"

#include <cerrno>

using namespace evalq74::link;
using namespace evalq74::config;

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

OpenedBoard::OpenedBoard(const QString& device, ErrorSink errors)
    : device_(device), session_(std::move(errors)), exchange_(session_.Link())
{
    if (TraceWanted())
        trace_.emplace(session_.Link());
    const std::uint32_t error = session_.Open(device);
    if (!session_.Comm().Enabled()) {
        std::string text = CouldNotOpenPortText(error);
        // One line: the window's two lines joined.
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        throw CliFailure(OpenFailureStatus(error), AboutPath(device, text));
    }
    DrainStaleInput(session_.Comm());
    // The drain left nothing outstanding, so the first operation need not wait out a poll that
    // was never sent.
    session_.Link().MarkFree();
}

void OpenedBoard::Run(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const BoardError& error) {
        throw CliFailure(ExitNoResponse, AboutPath(device_, error.what()));
    }
}

} // namespace evalq74::cli
