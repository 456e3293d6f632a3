#pragma once

#include "status/polling_cycle.h"

#include <cstdint>

namespace evalq74::link {
class BoardLink;
}

namespace evalq74::status {

/// One timer tick of the polling cycle on link (TimerTimer without its re-entry guard): runs
/// the received-characters event held back for the tick (TCustomComm32::HoldRxForTick), sends
/// the request for link.ActualParameterIndex without waiting when the link is free and stamps
/// timeStamp (ms tick) right after it, or frees the link when the awaited reply is more than
/// PollGiveUpMs overdue. now is the tick count at the start of the tick. UI thread only.
PollTickAction RunPollTick(evalq74::link::BoardLink &link, std::uint32_t &timeStamp, std::uint32_t now);

} // namespace evalq74::status
