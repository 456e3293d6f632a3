#include "platform/port_enumeration.h"

#include <QSerialPortInfo>

#include <cstdio>

using namespace evalq74::platform;

std::vector<std::string> SerialPortEnumerator()
{
    std::vector<std::string> names;
    const auto ports = QSerialPortInfo::availablePorts();
    names.reserve(static_cast<std::size_t>(ports.size()));
    for (const QSerialPortInfo &port : ports)
        names.push_back(port.portName().toStdString());
    return names;
}

std::vector<UsbSerialPortInfo> UsbSerialEnumerator()
{
    std::vector<UsbSerialPortInfo> usb;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        // Only USB devices report both ids; on-board UARTs and Bluetooth ports do not.
        if (!port.hasVendorIdentifier() || !port.hasProductIdentifier())
            continue;
        usb.push_back({FormUsbInstanceId(port.vendorIdentifier(), port.productIdentifier(),
                                         port.serialNumber().toStdString()),
                       port.portName().toStdString(), port.description().trimmed().toStdString()});
    }
    return usb;
}

namespace evalq74::platform {

std::string_view SerialPortNamePrefix()
{
    // The system lists serial devices only, whatever their driver calls them (ttyS, ttyUSB,
    // ttyACM, rfcomm, ...), so no name is dropped here.
    return {};
}

std::string_view SerialDeviceDirectory()
{
    return "/dev/";
}

std::string FormUsbInstanceId(std::uint16_t vendorId, std::uint16_t productId, std::string_view serial)
{
    char ids[32];
    std::snprintf(ids, sizeof ids, "USB\\VID_%04X&PID_%04X\\", unsigned{vendorId}, unsigned{productId});
    std::string id(ids);
    id.append(serial);
    return id;
}

} // namespace evalq74::platform
