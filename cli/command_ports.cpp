// ports: the serial ports as Interface > Open lists them, the board's marked.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/json_output.h"

#include "link/port_list.h"
#include "platform/port_enumeration.h"

#include <algorithm>
#include <cctype>
#include <optional>

using namespace evalq74::link;

namespace evalq74::cli {

namespace {

constexpr char Help[] = "Usage: evalq74-cli ports [DEVICE...]\n"
                        "Lists the serial ports as the window's Interface > Open does, one a line:\n"
                        "the device path, a tab and the menu caption; the board's ports end with a tab\n"
                        "and \"board\". Each DEVICE (a pseudo-terminal, a link) is listed after them\n"
                        "with its path as caption, as `evalq74 DEVICE` lists it.\n"
                        "\n"
                        "  --json   write one JSON array instead, an object per port: \"path\",\n"
                        "           \"caption\", \"board\" (true or false) and, for a USB port,\n"
                        "           \"usbVendorId\" and \"usbProductId\" as four hex digits (else null)\n";

// The four hex digits after tag ("VID_", "PID_") in a USB instance identifier, in lower case.
std::optional<std::string> UsbId(std::string_view instance, std::string_view tag)
{
    const std::size_t at = instance.find(tag);
    // The length test guarantees four characters after the tag, so the substr below cannot come
    // out short.
    if (at == std::string_view::npos || instance.size() < at + tag.size() + 4)
        return std::nullopt;
    std::string id(instance.substr(at + tag.size(), 4));
    for (char& c : id) {
        // The cast matters: isxdigit and tolower are undefined for negative values, which a plain
        // char may hold. With tag "VID_", "VID_12AB" gives "12ab", while "VID_12XZ" gives nothing.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return id;
}

bool SameName(std::string_view a, std::string_view b)
{
    // The form of equal that takes both ends also compares lengths, so "COM1" does not match
    // "COM10"; "com1" does match "COM1".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Joins two lists: the menu entries decide what is shown and in which order, and the USB list only
// adds the board mark and the identifiers. The output is gathered whole and written once at the
// end.
int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments("ports", args, {{"--json", false}});
    if (arguments.help)
        return WriteOut(Help);

    std::vector<std::string> devices;
    for (const QString& device : arguments.positionals)
        devices.push_back(device.toLocal8Bit().toStdString());
    // Enumerated once ahead of the loop, so every entry is compared with the same snapshot and the
    // iterators taken from it stay valid.
    const std::vector<UsbSerialPortInfo> usb = UsbSerialEnumerator();

    const bool json = arguments.Has("--json");
    std::string out;
    for (const PortMenuEntry& entry : EnumeratePortMenu(devices)) {
        // A command-line device is captioned by its path and never taken for the board's port.
        const bool fromCommandLine = entry.Caption == entry.DevicePath;
        const std::string name = PortNameOfCaption(entry.Caption);
        // The end iterator stands for "no USB port known", both for a command-line device and for
        // a name that is not found; the identifiers below then become null.
        const auto usbPort = fromCommandLine ? usb.end() : std::find_if(usb.begin(), usb.end(), [&name](const UsbSerialPortInfo& port) {
            return SameName(port.PortName, name);
        });
        // Searches anew instead of testing usbPort, so the mark is set if any USB entry of that
        // name is the board's, not just the first one found.
        const bool board = !fromCommandLine && std::any_of(usb.begin(), usb.end(), [&name](const UsbSerialPortInfo& port) {
            return IsBoardUsbInstance(port.InstanceId) && SameName(port.PortName, name);
        });
        if (!json) {
            out += entry.DevicePath + '\t' + entry.Caption + (board ? "\tboard\n" : "\n");
            continue;
        }
        // Null also results when the port was found but its instance identifier lacks four hex
        // digits after the tag, so the two identifiers can be null independently.
        const auto vendor = usbPort == usb.end() ? std::nullopt : UsbId(usbPort->InstanceId, "VID_");
        const auto product = usbPort == usb.end() ? std::nullopt : UsbId(usbPort->InstanceId, "PID_");
        // An empty buffer means this is the first object, which opens the array; later ones are
        // preceded by a comma.
        out += (out.empty() ? "[" : ",")
            + JsonObject()
                  .String("path", entry.DevicePath)
                  .String("caption", entry.Caption)
                  .Bool("board", board)
                  .Raw("usbVendorId", vendor ? JsonString(*vendor) : "null")
                  .Raw("usbProductId", product ? JsonString(*product) : "null")
                  .Text();
    }
    // With no ports the loop never wrote the opening bracket, so it is supplied here and the
    // output is "[]".
    if (json)
        out = (out.empty() ? "[" : out) + "]\n";
    return WriteOut(out);
}

} // namespace

const Command PortsCommand{"ports", "list the serial ports, the board's marked", Help, Run};

} // namespace evalq74::cli
