#pragma once

#include "platform/stop_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <system_error>

class QWidget;

namespace evalq74::app {

/// SIGTERM, SIGHUP and SIGINT (a logout, kill, a service manager, Ctrl+C in the terminal) close
/// window as File > Exit does, so its close writes the settings, ends the log whole and closes
/// the port: a modal dialog open then is closed first, as a Cancel would. UI thread; one at a
/// time in a process.
class SignalClose : public QObject
{
    Q_OBJECT
public:
    explicit SignalClose(QWidget& window);

private:
    void closeWindow();

    QWidget& window_;
    std::error_code error_;
    platform::StopSignalPipe pipe_{error_};
    QSocketNotifier notifier_;
};

} // namespace evalq74::app
