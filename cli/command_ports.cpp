// ports: the serial ports as Interface > Open lists them, the board's marked.
#include "cli/cli_support.h"
#include "cli/commands.h"

#include "link/port_list.h"
#include "platform/port_enumeration.h"

#include <algorithm>

namespace evalq74::cli {

namespace {

constexpr char Help[] = "Usage: evalq74-cli ports [DEVICE...]\n"
                        "Lists the serial ports as the window's Interface > Open does, one a line:\n"
                        "the device path, a tab and the menu caption; the board's ports end with a tab\n"
                        "and \"board\". Each DEVICE (a pseudo-terminal, a link) is listed after them\n"
                        "with its path as caption, as `evalq74 DEVICE` lists it.\n";

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments("ports", args, {});
    if (arguments.help)
        return WriteOut(Help) ? ExitSuccess : ExitFileError;

    std::vector<std::string> devices;
    for (const QString& device : arguments.positionals)
        devices.push_back(device.toLocal8Bit().toStdString());
    const std::vector<UsbSerialPortInfo> usb = UsbSerialEnumerator();

    std::string out;
    for (const PortMenuEntry& entry : EnumeratePortMenu(devices)) {
        // A command-line device is captioned by its path and never taken for the board's port.
        const bool fromCommandLine = entry.Caption == entry.DevicePath;
        const std::string name = PortNameOfCaption(entry.Caption);
        const bool board = !fromCommandLine && std::any_of(usb.begin(), usb.end(), [&name](const UsbSerialPortInfo& port) {
            return IsBoardUsbInstance(port.InstanceId) && SameName(port.PortName, name);
        });
        out += entry.DevicePath + '\t' + entry.Caption + (board ? "\tboard\n" : "\n");
    }
    return WriteOut(out) ? ExitSuccess : ExitFileError;
}

} // namespace

const Command PortsCommand{"ports", "list the serial ports, the board's marked", Help, Run};

} // namespace evalq74::cli
