#pragma once

#include <array>
#include <cstdint>

namespace evalq74::config {

/// The board exchanges of a user operation: suspend the polling, exchange datagrams one at a
/// time, resume the polling. UI thread only.
class BoardExchange
{
public:
    virtual ~BoardExchange() = default;

    /// Stops the status polling and waits until no poll reply is outstanding.
    virtual void SuspendTracking() = 0;
    /// Sends one command datagram (address 1, motor 0), waits for its reply and returns the
    /// reply's value bytes 4..7. Throws the no-reply board error when no reply comes in time.
    virtual std::array<std::uint8_t, 4> Exchange(std::uint8_t command, std::uint8_t type, std::int32_t value) = 0;
    /// Restarts the status polling at its first parameter.
    virtual void ResumeTracking() = 0;
};

} // namespace evalq74::config
