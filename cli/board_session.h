#pragma once

#include "config/board_link_exchange.h"
#include "config/driver_fields.h"
#include "config/value_holder_controls.h"
#include "link/board_link.h"
#include "link/comm32.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace evalq74::status {
class PollingDriver;
}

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

/// The board's port opened as the window opens it (exclusively, 115200 baud), with its link
/// and the exchange the register and Step/Dir operations use. UI thread only.
class BoardSession
{
public:
    /// Opens device and drains what the line still holds from before; a failed open throws
    /// CliFailure with the status OpenFailureStatus gives and the window's message and reason.
    /// Whether the session runs the status polling.
    enum class Polling { Off, On };

    /// With Polling::On the polling driver is set up before the port opens, and the
    /// received bytes go to it.
    explicit BoardSession(const QString& device, Polling polling = Polling::Off);
    /// Closes the port.
    ~BoardSession();
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    /// Runs operation; a board that does not respond throws CliFailure with ExitNoResponse,
    /// naming the port.
    void Run(const std::function<void()>& operation);

    /// The link and polling state.
    evalq74::link::BoardLink& Link() { return link_; }
    /// The exchange of user operations.
    evalq74::config::BoardExchange& Exchange() { return exchange_; }
    /// The polling driver (Polling::On), else nullptr.
    status::PollingDriver* Poller() { return poller_.get(); }
    /// The device path as given.
    const QString& Device() const { return device_; }

private:
    QString device_;
    TComm32 comm_;
    evalq74::link::BoardLink link_;
    evalq74::config::BoardLinkExchange exchange_;
    std::unique_ptr<status::PollingDriver> poller_;
    // The context of the port's connections to the link; gone first, so no event reaches a
    // link that is being destroyed.
    QObject linkContext_;
};

/// The exit status of an open that failed with errno value error: busy, missing, denied or
/// (any other reason) ExitPortNotOpened.
int OpenFailureStatus(std::uint32_t error);

/// The message of a failure about a device or file: its path, ": " and text.
std::string AboutPath(const QString& path, const std::string& text);

} // namespace evalq74::cli
