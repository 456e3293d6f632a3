#include "platform/stop_signals.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace evalq74::platform {

namespace {

// Written by the handler only; set before the handlers are installed and cleared after they go.
volatile int stopPipeWrite = -1;

extern "C" void OnStopSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a stop that is not taken yet.
    [[maybe_unused]] const auto written = ::write(stopPipeWrite, &byte, 1);
    errno = saved;
}

} // namespace

StopSignalPipe::StopSignalPipe(std::error_code& error)
{
    error.clear();
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error.assign(errno, std::generic_category());
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    stopPipeWrite = pipe_[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so a signal does not break a read or write of the serial link or an output.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGHUP, &action, &previousHup_);
}

StopSignalPipe::~StopSignalPipe()
{
    if (pipe_[0] < 0)
        return;
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGHUP, &previousHup_, nullptr);
    stopPipeWrite = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

std::vector<int> StopSignalPipe::Take()
{
    std::vector<int> signals;
    char bytes[16];
    ssize_t n = 0;
    while (pipe_[0] >= 0 && ((n = ::read(pipe_[0], bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)))
        for (ssize_t i = 0; i < n; ++i)
            signals.push_back(static_cast<unsigned char>(bytes[i]));
    return signals;
}

} // namespace evalq74::platform
