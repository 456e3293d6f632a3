#include "link/board_port.h"

#include "link/comm32.h"
#include "link/datagram.h"
#include "link/port_list.h"

#include <QObject>

namespace evalq74::link {

void ConfigureBoardPort(TCustomComm32 &comm)
{
    comm.SetBaudRate(cbr115200);
    comm.SetMonitorEvents({evRxChar});
    comm.SetFlowControl(fcNone);
    comm.SetOptions({});
    comm.SetSimple(false);
    // Only a whole reply is handled, so the monitor need not wake for less.
    comm.SetRxThreshold(static_cast<std::int32_t>(DatagramSize));
}

std::uint32_t OpenBoardPort(TCustomComm32 &comm, const QString &device)
{
    std::uint32_t openError = 0;
    // Connected for this one open only: the connection ends with the context.
    QObject thisOpen;
    QObject::connect(&comm, &TCustomComm32::OnOpen, &thisOpen,
                     [&openError](std::uint32_t, std::uint32_t error) { openError = error; });
    comm.SetDeviceName(device);
    comm.Open();
    return comm.Enabled() ? 0 : openError;
}

std::string CouldNotOpenPortText(std::uint32_t error, const std::string &portName, bool boardPort)
{
    std::string text = "Could not open port!";
    const std::string reason = OpenFailureReason(static_cast<int>(error), boardPort);
    if (!portName.empty())
        text += "\n" + portName + (reason.empty() ? "" : ": " + reason);
    else if (!reason.empty())
        text += "\n" + reason;
    return text;
}

} // namespace evalq74::link
