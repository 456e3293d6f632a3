#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One USB virtual serial port as the system reports it.
struct UsbSerialPortInfo {
    /// Device instance identifier, formed as "USB\VID_xxxx&PID_xxxx\serial" (upper-case hex).
    std::string InstanceId;
    /// Port name, e.g. "ttyACM0".
    std::string PortName;
    /// The device's description (product text), empty if the system has none.
    std::string Description;
};

/// Serial port names of the computer ("ttyS0", "ttyUSB0", ...), in no particular order.
std::vector<std::string> SerialPortEnumerator();

/// Every USB virtual serial port of the computer, in no particular order.
std::vector<UsbSerialPortInfo> UsbSerialEnumerator();

namespace evalq74::platform {

/// Names that SerialPortEnumerator yields and the port list keeps start with this (case-sensitive).
std::string_view SerialPortNamePrefix();

/// Directory that a port name is opened in: the device path is this followed by the name.
std::string_view SerialDeviceDirectory();

/// Instance identifier "USB\VID_xxxx&PID_xxxx\serial" for a USB device; ids in four upper-case hex digits.
std::string FormUsbInstanceId(std::uint16_t vendorId, std::uint16_t productId, std::string_view serial);

} // namespace evalq74::platform
