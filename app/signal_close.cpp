#include "app/signal_close.h"

#include <QApplication>
#include <QWidget>

namespace evalq74::app {

SignalClose::SignalClose(QWidget& window)
    : QObject(&window), window_(window), notifier_(pipe_.ReadEnd(), QSocketNotifier::Read)
{
    // Without the pipe the signals keep their usual effect, as before the window existed.
    notifier_.setEnabled(!error_);
    connect(&notifier_, &QSocketNotifier::activated, this, [this] {
        if (!pipe_.Take().empty())
            closeWindow();
    });
}

void SignalClose::closeWindow()
{
    // A dialog's own event loop ends once it is closed; the window closes after it, from the
    // loop that then runs, so no close runs inside a dialog's handler.
    QWidget* last = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == last)
            break;
        modal->close();
        last = modal;
    }
    QMetaObject::invokeMethod(&window_, [this] { window_.close(); }, Qt::QueuedConnection);
}

} // namespace evalq74::app
