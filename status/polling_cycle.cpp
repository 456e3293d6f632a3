/*
 * Turns one reply into the values to display and picks the next parameter: 180, 206, then 182, 208
 * and 207 if the tab is on view, and back to 180. Nothing is kept between calls, so the caller
 * carries the state.
 */
#include "status/polling_cycle.h"

namespace evalq74::status {

namespace {

constexpr bool Bit(unsigned value, unsigned bit)
{
    return ((value >> bit) & 1u) != 0;
}

} // namespace

PollReplyEffect DecodePollReply(std::uint8_t state, std::span<const std::uint8_t, 9> reply, bool drvStatusOnView)
{
    const unsigned low = reply[7];
    const unsigned word = reply[6] * 256u + low;

    PollReplyEffect effect;
    effect.Handled = state;
    switch (state) {
    case ParamFluxTrim:
        effect.Value = static_cast<std::uint16_t>(low);
        effect.Next = ParamLoadWatch;
        break;
    case ParamLoadWatch:
        effect.Value = static_cast<std::uint16_t>(word);
        // The tab matters only here, so a pass that has reached 182 still runs through 208 and 207
        // after the tab is left.
        effect.Next = drvStatusOnView ? ParamMicroStep : ParamFluxTrim;
        break;
    case ParamMicroStep:
        effect.Value = static_cast<std::uint16_t>(word);
        effect.PhaseURed = Bit(word, 9);
        // Bytes 6 and 7 of 3 and 0 give 768, where bits 9 and 8 are both set: U is red and V is
        // not.
        effect.PhaseVRed = Bit(word, 8) != Bit(word, 9);
        effect.Next = ParamStatusFlags;
        break;
    case ParamStatusFlags:
        effect.Value = static_cast<std::uint16_t>(low);
        effect.Flags = {Bit(low, 7), Bit(low, 5), Bit(low, 3), Bit(low, 2), Bit(low, 1), Bit(low, 0)};
        effect.Next = ParamLwTestPin;
        break;
    case ParamLwTestPin:
        effect.Value = static_cast<std::uint16_t>(low);
        effect.LwTestPin = Bit(low, 0);
        effect.Next = ParamFluxTrim;
        break;
    default:
        // Not a state of the cycle: start the pass again rather than ask for it forever.
        effect.Next = ParamFluxTrim;
        break;
    }
    return effect;
}

} // namespace evalq74::status
