#include "app/error_guard.h"

#include "link/board_error.h"

#include <QApplication>
#include <QMessageBox>

using namespace evalq74::link;

namespace evalq74::app {

namespace {

ErrorReporter& reporter()
{
    static ErrorReporter instance;
    return instance;
}

void showReport(const QString& text)
{
    // The box runs its own event loop, where timer ticks and line events go on. An error
    // raised there while a report is open is dropped: a handler failing on every 1 ms tick
    // would otherwise stack boxes, one nested loop each, until the stack ran out.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    const struct Reset {
        ~Reset() { showing = false; }
    } reset;
    if (reporter()) {
        reporter()(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

thread_local int runningHandlers = 0;

} // namespace

int RunningHandlers()
{
    return runningHandlers;
}

RunningHandlerScope::RunningHandlerScope()
{
    ++runningHandlers;
}

RunningHandlerScope::~RunningHandlerScope()
{
    --runningHandlers;
}

QString ErrorReportText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString InnermostMessage(const std::exception& error)
{
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return InnermostMessage(inner);
    } catch (...) {
        // A nested error that is no std::exception carries no message; the outer one is the
        // best text left.
    }
    return QString::fromUtf8(error.what());
}

void SetErrorReporter(ErrorReporter newReporter)
{
    reporter() = std::move(newReporter);
}

void ReportCurrentException() noexcept
{
    try {
        QString message;
        try {
            throw;
        } catch (const LinkLostError&) {
            // The loss has its own message; the operation it ended says nothing more.
            return;
        } catch (const std::exception& error) {
            message = InnermostMessage(error);
        } catch (...) {
            message = QStringLiteral("Unknown error");
        }
        showReport(ErrorReportText(message));
    } catch (...) {
        // The report itself failed (out of memory, a throwing test reporter): nothing sensible
        // is left to show, and no exception may reach the event loop.
    }
}

} // namespace evalq74::app
