#include "link/port_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char &c : upper)
        c = AsciiUpper(c);
    return upper;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(),
                         [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool LessIgnoringCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiUpper(x)) < static_cast<unsigned char>(AsciiUpper(y));
    });
}

} // namespace

bool IsBoardUsbInstance(std::string_view identifier)
{
    const std::string upper = AsciiUpper(identifier);
    char vendor[16];
    std::snprintf(vendor, sizeof vendor, "VID_%04X", unsigned{BoardUsbVendorId});
    if (upper.find(vendor) == std::string::npos)
        return false;
    for (std::uint16_t productId : BoardUsbProductIds) {
        char product[16];
        std::snprintf(product, sizeof product, "PID_%04X", unsigned{productId});
        if (upper.find(product) != std::string::npos)
            return true;
    }
    return false;
}

std::string PortNameOfCaption(std::string_view caption)
{
    return std::string(caption.substr(0, caption.find(' ')));
}

std::vector<std::string> BuildPortList(std::vector<std::string> portNames,
                                       const std::vector<UsbSerialPortInfo> &usbPorts,
                                       std::string_view namePrefix)
{
    std::erase_if(portNames, [namePrefix](const std::string &name) {
        return name.empty() || !name.starts_with(namePrefix);
    });
    // Stable, so names that differ only in letter case keep the system's order.
    std::stable_sort(portNames.begin(), portNames.end(), LessIgnoringCase);

    for (const UsbSerialPortInfo &usb : usbPorts) {
        if (!IsBoardUsbInstance(usb.InstanceId))
            continue;
        const auto match = std::find_if(portNames.begin(), portNames.end(), [&usb](const std::string &entry) {
            return EqualIgnoringCase(entry, usb.PortName);
        });
        if (match == portNames.end())
            continue;
        // A board without a description keeps its plain name rather than a trailing blank.
        if (!usb.Description.empty())
            *match = usb.PortName + ' ' + usb.Description;
    }
    return portNames;
}

std::vector<PortMenuEntry> BuildPortMenu(const std::vector<std::string> &portList,
                                         const std::vector<std::string> &extraDevices,
                                         std::string_view deviceDirectory)
{
    std::vector<PortMenuEntry> entries;
    entries.reserve(portList.size() + extraDevices.size());
    for (const std::string &caption : portList)
        entries.push_back({caption, std::string(deviceDirectory) + PortNameOfCaption(caption)});
    for (const std::string &device : extraDevices) {
        if (!device.empty())
            entries.push_back({device, device});
    }
    return entries;
}

std::string OpenFailureReason(int error)
{
    switch (error) {
    case 0:
        return {};
    case EACCES:
    case EPERM:
        return "Permission denied: install the udev rule that comes with the program (70-kvxq74-eval.rules) "
               "or add your user to the dialout group, then log in again.";
    case EBUSY:
    case EWOULDBLOCK:
        return "The port is in use by another program.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "The device is not there; is the board plugged in?";
    case ENOTTY:
        return "The device is not a serial port.";
    default:
        return std::strerror(error);
    }
}

std::vector<PortMenuEntry> EnumeratePortMenu(const std::vector<std::string> &extraDevices)
{
    return BuildPortMenu(BuildPortList(SerialPortEnumerator(), UsbSerialEnumerator(), SerialPortNamePrefix()),
                         extraDevices, SerialDeviceDirectory());
}
