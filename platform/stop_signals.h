#pragma once

#include <csignal>
#include <system_error>
#include <vector>

namespace evalq74::platform {

/// SIGINT, SIGTERM and SIGHUP caught into a pipe: the handler only writes the signal's number
/// into it (async-signal-safe), and the reading end, watched by the event loop, tells that one
/// came. The previous handlers come back on destruction. One at a time in a process.
class StopSignalPipe
{
public:
    /// Installs the handlers; error is set (and nothing installed) when the pipe cannot be made.
    explicit StopSignalPipe(std::error_code& error);
    /// Restores the previous handlers and closes the pipe.
    ~StopSignalPipe();
    StopSignalPipe(const StopSignalPipe&) = delete;
    StopSignalPipe& operator=(const StopSignalPipe&) = delete;

    /// The pipe's reading end (non-blocking), readable once a signal came; -1 without a pipe.
    int ReadEnd() const { return pipe_[0]; }
    /// The numbers of the signals that came since the last call, oldest first.
    std::vector<int> Take();

private:
    int pipe_[2] = {-1, -1};
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    struct sigaction previousHup_ {};
};

} // namespace evalq74::platform
