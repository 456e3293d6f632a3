#include "cli/board_session.h"

#include "cli/cli_support.h"
#include "config/register_ops.h"
#include "link/board_error.h"
#include "link/board_port.h"

namespace evalq74::cli {

OfflineWindow::OfflineWindow()
{
    AddWindowControls(Controls);
    Controls.SetClickReaction(QStringLiteral("CheckDrvCtrlIntpol"), [this] { ApplyIntpolReaction(Controls); });
}

std::string AboutPath(const QString& path, const std::string& text)
{
    return path.toLocal8Bit().toStdString() + ": " + text;
}

BoardSession::BoardSession(const QString& device) : device_(device), link_(comm_), exchange_(link_)
{
    ConfigureBoardPort(comm_);
    const std::uint32_t error = OpenBoardPort(comm_, device);
    if (!comm_.Enabled()) {
        std::string text = CouldNotOpenPortText(error);
        // One line: the window's two lines joined.
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        throw CliFailure(ExitPortNotOpened, AboutPath(device, text));
    }
    comm_.OnRxChar = [this](QObject*, std::int32_t count) { link_.ReceiveReply(count); };
    // Nothing is outstanding on a port just opened, so the first operation need not wait out a
    // poll that was never sent.
    link_.ReplyReady = true;
}

BoardSession::~BoardSession()
{
    comm_.OnRxChar = nullptr;
    comm_.Close();
}

void BoardSession::Run(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const BoardError& error) {
        throw CliFailure(ExitNoResponse, AboutPath(device_, error.what()));
    }
}

} // namespace evalq74::cli
