#pragma once

#include "cli/trace.h"
#include "config/board_link_exchange.h"
#include "config/driver_fields.h"
#include "config/value_holder_controls.h"
#include "session/board_session.h"

#include <QString>

#include <functional>
#include <optional>

namespace evalq74::cli {

/// The window's controls and state fields as plain value holders, at a fresh window's values,
/// with the INTPOL box's reaction bound as in the window. UI thread only.
struct OfflineWindow {
    /// Every control the register map, the calculators, the files and Step/Dir use.
    evalq74::config::ValueHolderControls Controls;
    /// The state fields the register operations keep current.
    evalq74::config::DriverFieldValues Fields;

    /// A fresh window.
    OfflineWindow();
    OfflineWindow(const OfflineWindow&) = delete;
    OfflineWindow& operator=(const OfflineWindow&) = delete;
};

/// The board's port opened in a board session, as the window opens it (exclusively, 115200
/// baud), with the exchange the register and Step/Dir operations use. UI thread only.
class OpenedBoard
{
public:
    /// Receives an error that left the session's polling tick.
    using ErrorSink = evalq74::session::BoardSession::ErrorSink;

    /// Opens device and drains what the line still holds from before; a failed open throws
    /// CliFailure with the status OpenFailureStatus gives and the window's message and reason.
    /// Errors of the polling (only `watch` runs it) go to errors.
    explicit OpenedBoard(const QString& device, ErrorSink errors = {});
    OpenedBoard(const OpenedBoard&) = delete;
    OpenedBoard& operator=(const OpenedBoard&) = delete;

    /// Runs operation; a board that does not respond throws CliFailure with ExitNoResponse,
    /// naming the port.
    void Run(const std::function<void()>& operation);

    /// The session: the port, the link, the polling driver.
    evalq74::session::BoardSession& Session() { return session_; }
    /// The exchange of user operations.
    evalq74::config::BoardExchange& Exchange() { return exchange_; }
    /// The device path as given.
    const QString& Device() const { return device_; }

private:
    QString device_;
    evalq74::session::BoardSession session_;
    evalq74::config::BoardLinkExchange exchange_;
    // Made last, so it is gone before the link it listens to.
    std::optional<TraceWriter> trace_;
};

/// The exit status of an open that failed with errno value error: busy, missing, denied or
/// (any other reason) ExitPortNotOpened.
int OpenFailureStatus(std::uint32_t error);

/// The message of a failure about a device or file: its path, ": " and text.
std::string AboutPath(const QString& path, const std::string& text);

} // namespace evalq74::cli
