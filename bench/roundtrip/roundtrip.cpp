// Median time of one SendCommand exchange against the simulated board over a pseudo-terminal.
#include "link/board_link.h"
#include "link/comm32.h"
#include "sim/pty_board.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace evalq74::link;
using namespace evalq74::sim;

namespace {

// Runs against a board and port of its own, so the two pacings share no state. Needs at least one
// exchange, since the median is read from a non-empty list; main clamps its argument to 1.
double MedianExchangeMs(const BoardFaults &faults, int exchanges)
{
    PtyBoard board(faults);
    TComm32 comm;
    BoardLink link(comm);
    comm.SetDeviceName(QString::fromStdString(board.SlavePath()));
    comm.SetBaudRate(cbr115200);
    comm.SetFlowControl(fcNone);
    comm.SetMonitorEvents({evRxChar});
    comm.Open();
    if (!comm.Enabled()) {
        std::fprintf(stderr, "cannot open %s\n", board.SlavePath().c_str());
        std::exit(1);
    }
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(exchanges));
    // Ten more rounds than asked for, none of the extra ones recorded: with 1000 exchanges i runs
    // to 1009 and rounds 10 to 1009 give the 1000 times.
    for (int i = 0; i < exchanges + 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        link.SendCommand(1, cmdReadParameter, 180, 0, 0, true, true);
        const auto end = std::chrono::steady_clock::now();
        if (i >= 10) // the first exchanges warm up the thread and the caches
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    comm.Close();
    // Puts only the middle element in its sorted place, which is all a median needs. An even count
    // takes the upper of the two middle values: index 500 of 1000.
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    BoardFaults paced;
    paced.PaceAtWireRate = true;
    std::printf("SendCommand round trip against the simulated board over a PTY, %d exchanges each\n", exchanges);
    std::printf("  unpaced:              median %.3f ms per exchange\n", MedianExchangeMs({}, exchanges));
    std::printf("  paced at 115200 baud: median %.3f ms per exchange\n", MedianExchangeMs(paced, exchanges));
    return 0;
}
