#pragma once

#include "platform/port_enumeration.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
};

/// Menu entries: each port-list caption opening deviceDirectory + its port name, then each extra device captioned and opened exactly as given.
std::vector<PortMenuEntry> BuildPortMenu(const std::vector<std::string> &portList,
                                         const std::vector<std::string> &extraDevices,
                                         std::string_view deviceDirectory);

/// The line under "Could not open port!" for the system error (errno) of a failed open; empty for 0.
std::string OpenFailureReason(int error);

/// The menu entries of this computer's ports plus extraDevices (paths from the command line).
std::vector<PortMenuEntry> EnumeratePortMenu(const std::vector<std::string> &extraDevices);
