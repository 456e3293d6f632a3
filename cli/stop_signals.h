#pragma once

#include "platform/stop_signals.h"

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace evalq74::cli {

/// Turns SIGINT, SIGTERM and SIGHUP into a call of onStop on the thread's event loop, through
/// the platform's signal pipe watched by a socket notifier. One at a time.
class StopSignals
{
public:
    /// Installs the handlers; onStop runs once per signal, from the event loop, with its number.
    explicit StopSignals(std::function<void(int)> onStop);
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::error_code error_;
    platform::StopSignalPipe pipe_{error_};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace evalq74::cli
