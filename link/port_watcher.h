#pragma once

#include "platform/port_hotplug.h"

#include <QObject>

#include <memory>
#include <vector>

class QSocketNotifier;
namespace evalq74::link {


/// Watches serial ports come and go through the device manager and emits portsChanged on the
/// thread that made it, in its event loop; without a device manager it never emits.
class PortWatcher : public QObject {
    Q_OBJECT
public:
    /// Starts watching; parent deletes it.
    explicit PortWatcher(QObject* parent = nullptr);
    ~PortWatcher() override;

    /// True when the device manager reports changes; else only re-listing shows them.
    bool Watching() const;

signals:
    /// The changes that came together (never empty).
    void portsChanged(const std::vector<evalq74::platform::PortChange>& changes);

private:
    evalq74::platform::PortHotplugMonitor monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace evalq74::link
