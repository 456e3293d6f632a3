/*
 * Passes signals from the platform's pipe to a callback through the event loop.
 */
#include "cli/stop_signals.h"

#include <system_error>

namespace evalq74::cli {

StopSignals::StopSignals(std::function<void(int)> onStop)
{
    // pipe_ reports its failure through error_, which must stay declared before it.
    if (error_)
        throw std::system_error(error_, "pipe2");
    notifier_ = std::make_unique<QSocketNotifier>(pipe_.ReadEnd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this, onStop = std::move(onStop)] {
        for (const int signal : pipe_.Take())
            onStop(signal);
    });
}

} // namespace evalq74::cli
