/*
 * Turns udev's events for tty devices into PortChange values. The constructor creates a context
 * and then a filtered monitor; if either step fails, monitor_ stays null, and Handle and Receive
 * answer with -1 and an empty list.
 */
#include "platform/port_hotplug.h"

#include <libudev.h>

#include <string_view>

namespace evalq74::platform {

PortHotplugMonitor::PortHotplugMonitor()
    : udev_(udev_new())
{
    if (!udev_)
        return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_)
        return;
    // The filter is set before receiving starts, so that events of other subsystems do not queue
    // up. A monitor that fails here is dropped at once, because the other methods test only for
    // null.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0
        || udev_monitor_enable_receiving(monitor_) < 0) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

PortHotplugMonitor::~PortHotplugMonitor()
{
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
}

int PortHotplugMonitor::Handle() const
{
    return monitor_ ? udev_monitor_get_fd(monitor_) : -1;
}

std::vector<PortChange> PortHotplugMonitor::Receive()
{
    std::vector<PortChange> changes;
    if (!monitor_)
        return changes;
    // The monitor's socket does not block, so this ends when nothing more waits.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        PortChange change;
        const char* action = udev_device_get_action(device);
        // An action other than these two leaves Kind::Changed, the default.
        const std::string_view what = action ? action : "";
        if (what == "add")
            change.kind = PortChange::Kind::Added;
        else if (what == "remove")
            change.kind = PortChange::Kind::Removed;
        if (const char* node = udev_device_get_devnode(device))
            change.devnode = node;
        changes.push_back(std::move(change));
        udev_device_unref(device);
    }
    return changes;
}

} // namespace evalq74::platform
