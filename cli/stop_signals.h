#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace evalq74::cli {

/// Turns SIGINT, SIGTERM and SIGHUP into a call of onStop on the thread's event loop: the signal
/// handler only writes a byte into a pipe (async-signal-safe), a socket notifier on the pipe's
/// other end runs onStop. The previous handlers come back on destruction. One at a time.
class StopSignals
{
public:
    /// Installs the handlers; onStop runs once per signal, from the event loop, with its number.
    explicit StopSignals(std::function<void(int)> onStop);
    /// Restores the previous handlers and closes the pipe.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    struct sigaction previousHup_ {};
};

} // namespace evalq74::cli
