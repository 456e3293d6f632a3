#pragma once

#include <QString>

#include <cstdint>
#include <string>

class TCustomComm32;
namespace evalq74::link {


/// Gives the serial component the board's line settings: 115200 baud, 8N1, no handshake, the
/// monitor reporting received characters only. UI thread.
void ConfigureBoardPort(TCustomComm32 &comm);

/// Opens device (a path) on comm, exclusively as every open of the component is. Returns the
/// system error (errno) of the step that failed, which the component reports only through its
/// open event; 0 when it is open (or failed without a code: check comm.Enabled()). UI thread.
std::uint32_t OpenBoardPort(TCustomComm32 &comm, const QString &device);

/// The message of a failed open: "Could not open port!" and, on a second line, portName (when
/// given) and the reason OpenFailureReason gives for error and the kind of port (nothing more
/// when it gives none), e.g. "ttyACM0: The port is in use by another program.".
std::string CouldNotOpenPortText(std::uint32_t error, const std::string &portName = {}, bool boardPort = false);

} // namespace evalq74::link
