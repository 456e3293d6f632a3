/*
 * Reads hotplug changes whenever the monitor's handle turns readable and passes on each non-empty
 * batch as one signal.
 */
#include "link/port_watcher.h"

#include <QSocketNotifier>

namespace evalq74::link {

PortWatcher::PortWatcher(QObject* parent)
    : QObject(parent)
{
    if (monitor_.Handle() < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(monitor_.Handle(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        const std::vector<evalq74::platform::PortChange> changes = monitor_.Receive();
        if (!changes.empty())
            emit portsChanged(changes);
    });
}

// Defined here, where QSocketNotifier is complete; notifier_ is destroyed before monitor_, whose
// handle it watches.
PortWatcher::~PortWatcher() = default;

bool PortWatcher::Watching() const
{
    return notifier_ != nullptr;
}

} // namespace evalq74::link
