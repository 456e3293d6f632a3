#pragma once

#include "platform/node_identity.h"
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
    /// The port's USB device instance, "USB\VID_xxxx&PID_xxxx\serial": its vendor, product and
    /// serial number. Empty for a port that is no USB device or whose device has no serial number,
    /// since two such devices of one make cannot be told apart.
    std::string UsbInstance;
};

/// Menu entries: each port-list caption opening deviceDirectory + its port name (marked as
/// the board's and given its USB device instance from usbPorts), then each extra device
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

/// By what an opened port is known again when it returns.
enum class PortIdentityKind {
    None, ///< named by its own path only (a pseudo-terminal, a device with no serial number): its
          ///< path may be another device's or another program's terminal next, so it never returns by itself
    Usb,  ///< a USB device: its vendor, product and serial number, at whatever path it comes up
    Link, ///< a symbolic link: one made anew at its path is the board's return, the one it left is not
};

/// What an opened port was, to know it again.
struct PortIdentity {
    PortIdentityKind Kind = PortIdentityKind::None;
    /// For Usb: the device instance, as PortMenuEntry::UsbInstance.
    std::string UsbInstance;
    /// For Link: the link as it was when the port opened.
    evalq74::platform::LinkStamp Stamp{};
};

/// The identity of the port opened by entry: its USB device if it has one, else the link at its
/// path if linkAtPath (the symbolic link there when it opened) is given, else none.
PortIdentity IdentityOfOpened(const PortMenuEntry &entry, const std::optional<evalq74::platform::LinkStamp> &linkAtPath);

/// What is known of a lost port, to know it again when it returns.
struct LostPort {
    /// The path it was opened by.
    std::string DevicePath;
    /// What it was.
    PortIdentity Identity;
};

/// The entry of present by which the lost port is back, or none: for a USB device the entry with
/// its instance at any path (present must be listed after the loss, or the lost entry itself
/// would be taken for its return); for a link the entry of its path when linkNow (the symbolic
/// link at that path now) is another link than the one it left; never for a port with no identity.
std::optional<PortMenuEntry> FindReturnedPort(const LostPort &lost, const std::vector<PortMenuEntry> &present,
                                              const std::optional<evalq74::platform::LinkStamp> &linkNow);

} // namespace evalq74::link
