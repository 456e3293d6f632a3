#pragma once

#include "link/board_link.h"
#include "link/comm32.h"
#include "link/operation_gate.h"
#include "status/polling_driver.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace evalq74::session {

/// The board as both programs hold it: the serial component (`Comm32`, at the board's line
/// settings), the link that takes its replies, the gate that admits one operation at a time and
/// the polling driver with its tick, made and wired together in one place, so that the window
/// and `evalq74-cli` talk to the board the same way. The link follows the component's
/// received-bytes event and the driver its own tick; an error that leaves the tick (a port lost
/// under a poll request) or a receiver of the driver's pollReplyDecoded goes to the sink given here.
/// UI thread only.
class BoardSession : public QObject {
public:
    /// Receives an error that left the session's own event handling.
    using ErrorSink = evalq74::status::PollingDriver::ErrorSink;

    /// A closed port at the board's settings, the polling off and its tick not started.
    explicit BoardSession(ErrorSink errors, QObject* parent = nullptr);
    /// Stops the tick and closes the port, while the link and the driver still exist.
    ~BoardSession() override;
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    /// Opens device (a path) exclusively; the system error of a failed open (0 when open, or
    /// when it failed without a code: check Comm().Enabled()).
    std::uint32_t Open(const QString& device);

    /// The serial component.
    TComm32& Comm() { return comm_; }
    /// The link state and the exchanges.
    evalq74::link::BoardLink& Link() { return link_; }
    /// One operation at a time: every command of the user's and whatever must not run inside one.
    evalq74::link::OperationGate& Operations() { return operations_; }
    /// The polling cycle with its 1 ms tick.
    evalq74::status::PollingDriver& Polling() { return polling_; }

private:
    // In this order: each is made after and gone before what it uses.
    TComm32 comm_;
    evalq74::link::BoardLink link_;
    evalq74::link::OperationGate operations_;
    evalq74::status::PollingDriver polling_;
};

} // namespace evalq74::session
