#pragma once

#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace evalq74::platform {

/// One change of a serial (tty) device as the system's device manager reports it.
struct PortChange {
    /// What happened to the device.
    enum class Kind { Added, Removed, Changed };
    Kind kind = Kind::Changed;
    /// The device node, e.g. "/dev/ttyACM0"; empty when the device has none.
    std::string devnode;
};

/// The device manager's (udev's) monitor of serial devices. Where there is none (no udev,
/// a container), Handle() is -1 and nothing is ever received. Freed on destruction.
class PortHotplugMonitor {
public:
    /// Starts listening.
    PortHotplugMonitor();
    /// Stops listening.
    ~PortHotplugMonitor();
    PortHotplugMonitor(const PortHotplugMonitor&) = delete;
    PortHotplugMonitor& operator=(const PortHotplugMonitor&) = delete;

    /// Descriptor that turns readable when changes wait, or -1 without a monitor.
    int Handle() const;
    /// The changes waiting now, oldest first; never waits.
    std::vector<PortChange> Receive();

private:
    ::udev* udev_ = nullptr;
    ::udev_monitor* monitor_ = nullptr;
};

} // namespace evalq74::platform
