#pragma once

#include "platform/tick_counter.h"

#include <array>
#include <cstdint>
#include <span>

namespace evalq74::status {

/// Status parameters that the polling cycle reads, in the order of one pass.
enum StatusParameter : std::uint8_t {
    /// fluxTrim current value, byte 7 of the reply.
    ParamFluxTrim = 180,
    /// loadWatch load value, bytes 6 and 7 of the reply.
    ParamLoadWatch = 206,
    /// Microstep position, bytes 6 and 7; bits 9 and 8 give the phase polarities.
    ParamMicroStep = 182,
    /// Status flags, byte 7.
    ParamStatusFlags = 208,
    /// Level of the LW_TST pin, bit 0 of byte 7.
    ParamLwTestPin = 207,
};

/// Milliseconds after which an unanswered poll request is given up and asked again.
inline constexpr std::uint32_t PollGiveUpMs = 500;

/// What one timer tick of the polling cycle does.
enum class PollTickAction {
    /// Polling is off, or a reply is awaited and not yet overdue.
    Nothing,
    /// The link is free: send the request for the current parameter.
    SendRequest,
    /// The awaited reply is more than PollGiveUpMs overdue: free the link, the next tick asks again.
    GiveUp,
};

/// Decides a tick from the link state; timeStamp is the tick count of the last request, now the current one (ms).
constexpr PollTickAction DecidePollTick(bool trackingEnabled, bool replyReady, std::uint32_t timeStamp,
                                        std::uint32_t now)
{
    if (!trackingEnabled)
        return PollTickAction::Nothing;
    if (replyReady)
        return PollTickAction::SendRequest;
    return evalq74::platform::ElapsedMs(timeStamp, now) > PollGiveUpMs ? PollTickAction::GiveUp : PollTickAction::Nothing;
}

/// When the polling cycle next has something for its tick to do, decided after a tick.
struct PollTickNeed {
    /// Every period: the link is free, so the next tick sends.
    bool EveryPeriod = true;
    /// Otherwise: milliseconds until the awaited reply is overdue, or 0 when no tick has
    /// anything to do until the polling is resumed (or the reply comes, which wakes the tick).
    std::uint32_t WakeInMs = 0;
};

/// The need of the cycle in the state a tick left (as DecidePollTick reads it); with
/// repliesTakenByTick the tick itself reads the awaited reply. A tick that rests through it
/// changes nothing: every tick it skips would have done nothing.
constexpr PollTickNeed NextPollTickNeed(bool trackingEnabled, bool replyReady, bool repliesTakenByTick,
                                        std::uint32_t timeStamp, std::uint32_t now)
{
    if (!trackingEnabled)
        return {false, 0};
    if (replyReady || repliesTakenByTick)
        return {true, 0};
    const std::uint32_t elapsed = evalq74::platform::ElapsedMs(timeStamp, now);
    // The first tick at which the give-up test holds.
    return {false, elapsed > PollGiveUpMs ? 1 : PollGiveUpMs + 1 - elapsed};
}

/// Index of each flag lamp in PollReplyEffect::Flags, in the order they are set.
enum StatusFlag : std::size_t {
    /// STST, stand still: byte 7 bit 7.
    FlagStandStill,
    /// OL, open load: bit 5.
    FlagOpenLoad,
    /// S2G, short to ground: bit 3.
    FlagShortToGround,
    /// OTPW, over-temperature pre-warning: bit 2.
    FlagOverTempPreWarning,
    /// OT, over-temperature: bit 1.
    FlagOverTemp,
    /// loadWatch flag: bit 0.
    FlagLoadWatch,
    /// Number of flag lamps.
    FlagCount,
};

/// What a poll reply shows and where the cycle goes next.
struct PollReplyEffect {
    /// The parameter (state) whose reply was handled.
    std::uint8_t Handled = ParamFluxTrim;
    /// The parameter the cycle asks for next.
    std::uint8_t Next = ParamFluxTrim;
    /// The displayed number: byte 7 for 180, W = byte 6 * 256 + byte 7 for 206 and 182, byte 7 for 208 and 207.
    std::uint16_t Value = 0;
    /// 182: phase U lamp red (bit 9 of W), else green.
    bool PhaseURed = false;
    /// 182: phase V lamp red (bit 8 XOR bit 9 of W), else green.
    bool PhaseVRed = false;
    /// 208: each flag lamp lit (cyan) or dark (dark cyan), indexed by StatusFlag.
    std::array<bool, FlagCount> Flags{};
    /// 207: LW_TST pin lamp lit.
    bool LwTestPin = false;
};

/// Decodes a poll reply for the state `state`; drvStatusOnView says whether the DRVSTATUS tab is the active page now.
PollReplyEffect DecodePollReply(std::uint8_t state, std::span<const std::uint8_t, 9> reply, bool drvStatusOnView);

} // namespace evalq74::status
