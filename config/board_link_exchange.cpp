#include "config/board_link_exchange.h"

#include "link/board_link.h"

namespace evalq74::config {

void BoardLinkExchange::SuspendTracking()
{
    link_.SuspendTracking();
}

std::array<std::uint8_t, 4> BoardLinkExchange::Exchange(std::uint8_t command, std::uint8_t type, std::int32_t value)
{
    link_.SendCommand(1, command, type, 0, value, true, true);
    // The reply is read before anything else is sent, so a later reply cannot replace it.
    const auto &rx = link_.RxData();
    return {rx[4], rx[5], rx[6], rx[7]};
}

void BoardLinkExchange::ResumeTracking()
{
    link_.ResumeTracking();
}

} // namespace evalq74::config
