#pragma once

#include "platform/port_enumeration.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace evalq74::link {

/// USB vendor id of the evaluation board.
inline constexpr std::uint16_t BoardUsbVendorId = 0x16D0;

/// USB product ids under which the evaluation board appears.
inline constexpr std::array<std::uint16_t, 1> BoardUsbProductIds{0x045E};

/// True if a USB device instance identifier carries the board's vendor id and one of its product ids, in any letter case.
bool IsBoardUsbInstance(std::string_view identifier);

/// The port name of a menu caption: its text up to the first blank, or the whole caption.
std::string PortNameOfCaption(std::string_view caption);

/// The port list: names starting with namePrefix (case-sensitive), sorted ignoring case, each board port captioned "name description".
std::vector<std::string> BuildPortList(std::vector<std::string> portNames,
                                       const std::vector<UsbSerialPortInfo> &usbPorts,
                                       std::string_view namePrefix);

/// One item of the Interface > Open submenu.
struct PortMenuEntry {
    /// Caption shown in the menu.
    std::string Caption;
    /// Device path opened when the item is chosen.
    std::string DevicePath;
    /// The port belongs to the evaluation board's USB interface (its vendor and product ids).
    bool IsBoard = false;
    /// Serial number of the port's USB device, empty when it has none or is no USB port.
    std::string UsbSerial;
};

/// Menu entries: each port-list caption opening deviceDirectory + its port name (marked as
/// the board's and given its USB serial number from usbPorts), then each extra device
/// captioned and opened exactly as given.
std::vector<PortMenuEntry> BuildPortMenu(const std::vector<std::string> &portList,
                                         const std::vector<std::string> &extraDevices,
                                         std::string_view deviceDirectory,
                                         const std::vector<UsbSerialPortInfo> &usbPorts = {});

/// The line under "Could not open port!" for the system error (errno) of a failed open; empty
/// for 0. A refused permission points to the shipped udev rule for the board's own port and
/// to the dialout group for any other.
std::string OpenFailureReason(int error, bool boardPort = false);

/// What the system reports of its serial ports.
struct PortInventory {
    /// Serial port names, any order.
    std::vector<std::string> PortNames;
    /// The USB virtual serial ports among them.
    std::vector<UsbSerialPortInfo> UsbPorts;
    /// Directory the names are opened in.
    std::string DeviceDirectory;
};

/// Gives the ports present now.
using PortInventorySource = std::function<PortInventory()>;

/// Replaces the system's enumerators as the source of EnumeratePortMenu until reset with an
/// empty function (a test seam). UI thread only.
void SetPortInventorySource(PortInventorySource source);

/// The menu entries of the ports present now plus extraDevices (paths from the command line).
std::vector<PortMenuEntry> EnumeratePortMenu(const std::vector<std::string> &extraDevices);

/// The short name a port goes by in the caption and the messages: the device path without
/// "/dev/" for a device node (ttyACM0, pts/3), else the path's file name.
std::string PortDisplayName(std::string_view devicePath);

/// The state of the link the caption shows.
enum class LinkCaptionState {
    NoPort,  ///< no port open and none lost
    Open,    ///< the port is open and the board answers
    NoReply, ///< the port is open, but no reply came for more than a second
    PollingStopped, ///< the port is open, but the polling stopped with a failed operation
    Lost,    ///< the port went away
};

/// The window caption: base alone without a port, else base, " - ", the port's name and its state.
std::string WindowCaption(std::string_view base, std::string_view portName, LinkCaptionState state);

/// The message that a port went away; reopening tells whether it opens again by itself.
std::string LostPortMessage(std::string_view portName, bool reopening);

/// What is known of a lost port, to know it again when it returns.
struct LostPort {
    /// The path it was opened by.
    std::string DevicePath;
    /// Its USB device's serial number, empty if none.
    std::string UsbSerial;
};

/// The entry of present by which the lost port is back: the same device path (if
/// pathPresent, for paths the enumeration does not list) or the same USB serial number
/// under another name; none if it is not back.
std::optional<PortMenuEntry> FindReturnedPort(const LostPort &lost, const std::vector<PortMenuEntry> &present,
                                              bool pathPresent);

} // namespace evalq74::link
