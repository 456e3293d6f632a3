#include "cli/line_drain.h"

#include "link/board_link.h"
#include "link/comm32.h"
#include "platform/tick_counter.h"

#include <algorithm>

using namespace evalq74::link;
using namespace evalq74::platform;

namespace evalq74::cli {

namespace {

// Bytes are looked for at least this often; a hand-over of the monitor wakes the wait sooner.
constexpr std::uint32_t LookMs = 10;

} // namespace

void DrainStaleInput(TCustomComm32& comm, std::uint32_t quietMs, std::uint32_t limitMs)
{
    const std::uint32_t start = TickCountMs();
    std::uint32_t quietSince = start;
    comm.PurgeIn();
    for (;;) {
        const std::uint32_t now = TickCountMs();
        const std::uint32_t quiet = ElapsedMs(quietSince, now);
        if (quiet >= quietMs || ElapsedMs(start, now) >= limitMs || comm.Lost())
            return;
        WaitForEvents(std::min(LookMs, quietMs - quiet));
        if (comm.InQueCount() > 0) {
            comm.PurgeIn();
            quietSince = TickCountMs();
        }
    }
}

} // namespace evalq74::cli
