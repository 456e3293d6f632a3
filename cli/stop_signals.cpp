#include "cli/stop_signals.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace evalq74::cli {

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

StopSignals::StopSignals(std::function<void(int)> onStop)
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    stopPipeWrite = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    const int readEnd = pipe_[0];
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [readEnd, onStop = std::move(onStop)] {
        char bytes[16];
        ssize_t n = 0;
        while ((n = ::read(readEnd, bytes, sizeof bytes)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                onStop(static_cast<unsigned char>(bytes[i]));
    });

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so a signal does not break a read or write of the serial link or the output.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGHUP, &action, &previousHup_);
}

StopSignals::~StopSignals()
{
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGHUP, &previousHup_, nullptr);
    stopPipeWrite = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

} // namespace evalq74::cli
