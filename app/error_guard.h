#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace evalq74::app {

/// The text of the error report for message: a "." is appended when message is not empty
/// and its last character's code is above that of ".".
QString ErrorReportText(const QString& message);

/// The message of the innermost error nested in error (std::throw_with_nested chains),
/// or of error itself when it nests none. UTF-8 is assumed for what().
QString InnermostMessage(const std::exception& error);

/// Receives the text of each error report instead of the modal box; set by tests.
using ErrorReporter = std::function<void(const QString& text)>;

/// Replaces the modal box by reporter until reset with an empty function. UI thread only.
void SetErrorReporter(ErrorReporter reporter);

/// Shows the error report for the exception now being handled: a modal box titled with the
/// application name, error icon, OK. Call only inside a catch block. UI thread only. An error
/// raised while a report is still open is not reported, nor is a LinkLostError (the loss
/// has its own message).
void ReportCurrentException() noexcept;

/// Guarded handlers running on this thread now, nested ones each counted; 0 at the event
/// loop's top (and in the loop of a dialog opened there outside a handler), so work that must
/// not open over a handler's own dialog or error report can wait for it.
int RunningHandlers();

/// Counts one running handler for its lifetime (used by Guarded).
class RunningHandlerScope {
public:
    RunningHandlerScope();
    ~RunningHandlerScope();
    RunningHandlerScope(const RunningHandlerScope&) = delete;
    RunningHandlerScope& operator=(const RunningHandlerScope&) = delete;
};

/// Wraps a handler so that no exception leaves it: an error ends the handler and shows the
/// error report, then the event loop goes on. Every signal-to-handler connection uses it.
/// The handler takes all of the signal's arguments or none of them.
template <class Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&... args) noexcept {
        const RunningHandlerScope running;
        try {
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (...) {
            ReportCurrentException();
        }
    };
}

} // namespace evalq74::app
