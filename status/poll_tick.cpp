#include "status/poll_tick.h"

#include "link/board_link.h"
#include "link/comm32.h"
#include "platform/tick_counter.h"

using namespace evalq74::link;
using namespace evalq74::platform;

namespace evalq74::status {

PollTickAction RunPollTick(BoardLink &link, std::uint32_t &timeStamp, std::uint32_t now)
{
    // A reply held back for this tick is taken first, so the tick can send the next request.
    link.Comm().DeliverHeldRx();
    // Inside an exchange's wait the line is taken, whatever the polling state says.
    if (link.Waiting())
        return PollTickAction::Nothing;
    const PollTickAction action = DecidePollTick(link.TrackingEnabled(), link.ReplyReady(), timeStamp, now);
    switch (action) {
    case PollTickAction::SendRequest:
        link.SendPollRequest();
        // Taken after the send, so the give-up time counts from the request on the line.
        timeStamp = TickCountMs();
        break;
    case PollTickAction::GiveUp:
        // Never reported: the next tick asks for the same parameter again.
        link.GiveUpReply();
        break;
    case PollTickAction::Nothing:
        break;
    }
    return action;
}

} // namespace evalq74::status
