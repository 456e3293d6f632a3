#include "cli/line_drain.h"

#include "link/board_link.h"
#include "link/comm32.h"
#include "platform/tick_counter.h"

#include <QObject>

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
    // A whole reply may be taken by the link as it arrives, before the queue is looked at:
    // its arrival breaks the quiet all the same.
    bool arrived = false;
    const QObject thisDrain;
    QObject::connect(&comm, &TCustomComm32::OnRxChar, &thisDrain, [&arrived](std::int32_t count) {
        if (count > 0)
            arrived = true;
    });
    comm.PurgeIn();
    for (;;) {
        const std::uint32_t now = TickCountMs();
        const std::uint32_t quiet = ElapsedMs(quietSince, now);
        if (quiet >= quietMs || ElapsedMs(start, now) >= limitMs || comm.Lost())
            return;
        WaitForEvents(std::min(LookMs, quietMs - quiet));
        if (arrived || comm.InQueCount() > 0) {
            arrived = false;
            comm.PurgeIn();
            quietSince = TickCountMs();
        }
    }
}

} // namespace evalq74::cli
