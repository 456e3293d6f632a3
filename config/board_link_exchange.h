#pragma once

#include "config/board_exchange.h"

namespace evalq74::link {
class BoardLink;
}

namespace evalq74::config {

/// BoardExchange over the window's BoardLink: every exchange is SendCommand(1, command, type,
/// 0, value, true, true), its reply value taken from RxData. UI thread only.
class BoardLinkExchange final : public BoardExchange
{
public:
    /// An exchange through link, which must outlive it.
    explicit BoardLinkExchange(evalq74::link::BoardLink &link) : link_(link) {}

    /// BoardLink::SuspendTracking.
    void SuspendTracking() override;
    /// SendCommand waiting and raising, then RxData bytes 4..7.
    std::array<std::uint8_t, 4> Exchange(std::uint8_t command, std::uint8_t type, std::int32_t value) override;
    /// BoardLink::ResumeTracking.
    void ResumeTracking() override;

private:
    evalq74::link::BoardLink &link_;
};

} // namespace evalq74::config
