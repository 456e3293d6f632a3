/*
 * Turns the system's serial port names and USB records into menu entries, and finds a lost port
 * again in a later listing. Names are filtered, sorted and captioned first; each caption is then
 * cut back to its port name to form the device path and look up the USB record. The identity taken
 * when a port opens is what the later search compares. The only state held between calls is the
 * replaceable inventory source.
 */
#include "link/port_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace evalq74::platform;

namespace evalq74::link {

namespace {

// Maps only a to z, whatever the locale; other bytes pass through unchanged.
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

// Compares character by character, so digits are not read as numbers: "ttyS10" sorts before
// "ttyS2".
bool LessIgnoringCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Without the casts, bytes from 0x80 up would sort before ASCII where char is signed.
        return static_cast<unsigned char>(AsciiUpper(x)) < static_cast<unsigned char>(AsciiUpper(y));
    });
}

} // namespace

bool IsBoardUsbInstance(std::string_view identifier)
{
    const std::string upper = AsciiUpper(identifier);
    char vendor[16];
    // %04X gives upper-case digits padded to four places, here "VID_16D0", so the search only
    // works on the upper-cased identifier.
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
    // With no blank, find returns npos and substr takes the whole caption; "ttyACM0 Board" gives
    // "ttyACM0".
    return std::string(caption.substr(0, caption.find(' ')));
}

std::vector<std::string> BuildPortList(std::vector<std::string> portNames,
                                       const std::vector<UsbSerialPortInfo> &usbPorts,
                                       std::string_view namePrefix)
{
    // Empty names need their own test, because an empty prefix would let them through.
    std::erase_if(portNames, [namePrefix](const std::string &name) {
        return name.empty() || !name.starts_with(namePrefix);
    });
    // Stable, so names that differ only in letter case keep the system's order.
    std::stable_sort(portNames.begin(), portNames.end(), LessIgnoringCase);

    // Captions are set after the sort, so descriptions have no influence on the order.
    for (const UsbSerialPortInfo &usb : usbPorts) {
        if (!IsBoardUsbInstance(usb.InstanceId))
            continue;
        // An entry that already has its description no longer equals the bare name, so a repeated
        // USB record does not append to it again.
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
                                         std::string_view deviceDirectory,
                                         const std::vector<UsbSerialPortInfo> &usbPorts)
{
    std::vector<PortMenuEntry> entries;
    entries.reserve(portList.size() + extraDevices.size());
    for (const std::string &caption : portList) {
        // The directory and the name are joined as they are, so deviceDirectory must bring its own
        // trailing separator: "/dev/" and "ttyACM0" give "/dev/ttyACM0".
        PortMenuEntry entry{caption, std::string(deviceDirectory) + PortNameOfCaption(caption), false, {}};
        const std::string name = PortNameOfCaption(caption);
        for (const UsbSerialPortInfo &usb : usbPorts) {
            if (!EqualIgnoringCase(usb.PortName, name))
                continue;
            entry.IsBoard = IsBoardUsbInstance(usb.InstanceId);
            // The instance identifier ends in the serial number, behind the last backslash.
            const std::size_t cut = usb.InstanceId.rfind('\\');
            // Something must follow the last backslash. Otherwise UsbInstance stays empty and
            // IdentityOfOpened falls back to the link or to no identity.
            if (cut != std::string::npos && cut + 1 < usb.InstanceId.size())
                entry.UsbInstance = usb.InstanceId;
            // The first USB record with this name decides, even if it is not the board's.
            break;
        }
        entries.push_back(std::move(entry));
    }
    for (const std::string &device : extraDevices) {
        // These entries carry no USB instance, so only a symbolic link at their path can identify
        // them after a loss.
        if (!device.empty())
            entries.push_back({device, device, false, {}});
    }
    return entries;
}

std::string OpenFailureReason(int error, bool boardPort)
{
    switch (error) {
    case 0:
        return {};
    case EACCES:
    case EPERM:
        if (boardPort)
            return "Permission denied: install the udev rule that comes with the program (70-kvxq74-eval.rules), "
                   "then plug the board in again.";
        return "Permission denied: add your user to the dialout group, then log in again.";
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
        // A later strerror call may overwrite its text, so it is copied into the returned string
        // at once.
        return std::strerror(error);
    }
}

namespace {

// Returns a reference so that SetPortInventorySource can assign through it; the static is built on
// first use, as an empty function.
PortInventorySource &InventorySource()
{
    static PortInventorySource source;
    return source;
}

PortInventory SystemInventory()
{
    return {SerialPortEnumerator(), UsbSerialEnumerator(), std::string(SerialDeviceDirectory())};
}

} // namespace

void SetPortInventorySource(PortInventorySource source)
{
    InventorySource() = std::move(source);
}

std::vector<PortMenuEntry> EnumeratePortMenu(const std::vector<std::string> &extraDevices)
{
    // The inventory is taken once, so names, USB records and directory belong to the same listing.
    // The name prefix below still comes from the platform, so a replacement source must supply
    // names that start with it.
    const PortInventory inventory = InventorySource() ? InventorySource()() : SystemInventory();
    return BuildPortMenu(BuildPortList(inventory.PortNames, inventory.UsbPorts, SerialPortNamePrefix()),
                         extraDevices, inventory.DeviceDirectory, inventory.UsbPorts);
}

std::string PortDisplayName(std::string_view devicePath)
{
    constexpr std::string_view devices = "/dev/";
    // "/dev/pts/3" gives "pts/3", where cutting at the last slash would leave just "3". A bare
    // "/dev/" fails the size test and is returned whole below.
    if (devicePath.starts_with(devices) && devicePath.size() > devices.size())
        return std::string(devicePath.substr(devices.size()));
    const std::size_t slash = devicePath.find_last_of('/');
    if (slash == std::string_view::npos || slash + 1 == devicePath.size())
        return std::string(devicePath);
    return std::string(devicePath.substr(slash + 1));
}

std::string WindowCaption(std::string_view base, std::string_view portName, LinkCaptionState state)
{
    std::string caption(base);
    // An empty name gives the base alone whatever the state; Open adds the name but no suffix.
    if (state == LinkCaptionState::NoPort || portName.empty())
        return caption;
    caption.append(" - ").append(portName);
    if (state == LinkCaptionState::NoReply)
        caption.append(" (no reply)");
    else if (state == LinkCaptionState::PollingStopped)
        caption.append(" (polling stopped)");
    else if (state == LinkCaptionState::Lost)
        caption.append(" (lost)");
    return caption;
}

std::string LostPortMessage(std::string_view portName, bool reopening)
{
    std::string text = "Port " + std::string(portName) + " is gone!\nThe link was closed";
    text += reopening ? "; it opens again by itself when the board comes back." : ".";
    return text;
}

PortIdentity IdentityOfOpened(const PortMenuEntry &entry, const std::optional<LinkStamp> &linkAtPath)
{
    // The USB instance goes first because it holds at any path, while a link stamp is tied to one.
    if (!entry.UsbInstance.empty())
        return {PortIdentityKind::Usb, entry.UsbInstance, {}};
    if (linkAtPath)
        return {PortIdentityKind::Link, {}, *linkAtPath};
    return {};
}

std::optional<PortMenuEntry> FindReturnedPort(const LostPort &lost, const std::vector<PortMenuEntry> &present,
                                              const std::optional<LinkStamp> &linkNow)
{
    switch (lost.Identity.Kind) {
    case PortIdentityKind::None:
        return std::nullopt;
    case PortIdentityKind::Usb:
        // The path is not compared: a board lost at ttyACM0 and back at ttyACM1 is found, and the
        // returned entry carries the new path.
        for (const PortMenuEntry &entry : present)
            if (entry.UsbInstance == lost.Identity.UsbInstance)
                return entry;
        return std::nullopt;
    case PortIdentityKind::Link:
        // The link the board left still there leads where its terminal was, which may be
        // another program's by now.
        if (!linkNow || *linkNow == lost.Identity.Stamp)
            return std::nullopt;
        // A new link is not enough by itself; its path must also be among the present entries,
        // spelled as it was when opened.
        for (const PortMenuEntry &entry : present)
            if (entry.DevicePath == lost.DevicePath)
                return entry;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace evalq74::link
