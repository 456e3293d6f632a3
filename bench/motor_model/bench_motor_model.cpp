// The simulated motor as a tuning engineer measures it, straight on the engine (no line):
//
//   bench_motor_model [PPS] [SECONDS]
//
// Setup: MRES 16, CS 31, VSENSE 0, the current regulation off (FTMIN 0), no ramp. Prints
// loadWatch (mean and spread, SFILT off and on) against speed at loads 0, 0.3 and 1.0 with
// LWT 0, the speed band (where the unloaded reading is at least half its best), and, at PPS
// (default 6400) for SECONDS (default 10) of 1 ms samples per point, the LWT values at which
// load 0.3 never sets the loadWatch flag and load 1.0 always does.
#include "link/datagram.h"
#include "sim/board_engine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace evalq74::link;
using namespace evalq74::sim;

namespace {

constexpr int Microsteps = 16;

struct Run {
    double mean = 0.0;
    double spread = 0.0;
    long flagged = 0;
    long samples = 0;
};

Run Measure(int pps, double load, int lwt, bool filter, double seconds)
{
    BoardEngine engine(0);
    std::uint32_t now = 0;
    auto write = [&](std::uint8_t parameter, std::int32_t value) {
        engine.Handle(BuildCommandDatagram(1, cmdWriteParameter, parameter, 0, value), now);
    };
    BoardConditions conditions;
    conditions.Load = load;
    engine.SetConditions(conditions);
    write(140, 4);
    write(6, 31);
    write(179, 0);
    write(172, 0);
    write(173, filter ? 1 : 0);
    write(174, lwt);
    write(5, 0);
    engine.Handle(BuildCommandDatagram(1, cmdRotate, 0, 0, pps), now);
    now += 500; // settle
    engine.Advance(now);
    Run run;
    double sum = 0.0;
    double squares = 0.0;
    const long count = std::lround(seconds * 1000.0);
    for (long i = 0; i < count; ++i) {
        engine.Advance(++now);
        const double lw = engine.Parameter(206);
        sum += lw;
        squares += lw * lw;
        run.flagged += engine.Parameter(208) & 0x01;
    }
    run.samples = count;
    run.mean = sum / count;
    run.spread = std::sqrt(std::max(0.0, squares / count - run.mean * run.mean));
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    const int pps = argc > 1 ? std::atoi(argv[1]) : 6400;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    if (pps <= 0 || seconds <= 0.0) {
        std::fprintf(stderr, "usage: bench_motor_model [PPS] [SECONDS]\n");
        return 2;
    }

    std::printf("MRES 16, CS 31, VSENSE 0, FTMIN 0, LWT 0; loadWatch mean (spread) over 2 s\n");
    std::printf("%8s %8s | %14s %14s %14s | %14s\n", "pps", "fs/s", "load 0", "load 0.3", "load 1.0",
                "0.3, SFILT on");
    double best = 0.0;
    std::vector<std::pair<int, double>> unloaded;
    for (int fs = 5; fs <= 2000; fs += fs < 100 ? 5 : (fs < 400 ? 25 : 100)) {
        const int v = fs * Microsteps;
        const Run idle = Measure(v, 0.0, 0, false, 2.0);
        const Run normal = Measure(v, 0.3, 0, false, 2.0);
        const Run stall = Measure(v, 1.0, 0, false, 2.0);
        const Run filtered = Measure(v, 0.3, 0, true, 2.0);
        std::printf("%8d %8d | %7.1f (%4.1f) %7.1f (%4.1f) %7.1f (%4.1f) | %7.1f (%4.1f)\n", v, fs, idle.mean,
                    idle.spread, normal.mean, normal.spread, stall.mean, stall.spread, filtered.mean, filtered.spread);
        unloaded.emplace_back(fs, idle.mean);
        best = std::max(best, idle.mean);
    }
    int low = 0;
    int high = 0;
    for (const auto &[fs, mean] : unloaded) {
        if (mean >= best / 2.0) {
            if (low == 0)
                low = fs;
            high = fs;
        }
    }
    std::printf("band (unloaded reading >= half its best, %.0f): %d to %d full steps/s = %d to %d pps at MRES 16\n",
                best, low, high, low * Microsteps, high * Microsteps);

    std::printf("\nLWT at %d pps (%d full steps/s), %.0f s a point, SFILT off:\n", pps, pps / Microsteps, seconds);
    std::printf("%5s %18s %20s\n", "LWT", "0.3 flagged", "1.0 not flagged");
    int first = 100;
    int last = -100;
    std::vector<std::pair<Run, Run>> points;
    for (int lwt = -64; lwt <= 63; ++lwt) {
        points.emplace_back(Measure(pps, 0.3, lwt, false, seconds), Measure(pps, 1.0, lwt, false, seconds));
        const auto &[normal, stall] = points.back();
        if (normal.flagged == 0 && stall.flagged == stall.samples) {
            first = std::min(first, lwt);
            last = std::max(last, lwt);
        }
    }
    // The window's edges and a few values on either side.
    for (int lwt = -64; lwt <= 63; ++lwt) {
        if (first <= last && lwt > first + 1 && lwt < last - 1)
            continue;
        if (first <= last && (lwt < first - 3 || lwt > last + 3))
            continue;
        const auto &[normal, stall] = points[static_cast<std::size_t>(lwt + 64)];
        const bool works = lwt >= first && lwt <= last;
        std::printf("%5d %11ld/%ld %13ld/%ld%s\n", lwt, normal.flagged, normal.samples, stall.samples - stall.flagged,
                    stall.samples, works ? "  window" : "");
    }
    if (first > last) {
        std::printf("no LWT separates load 0.3 from load 1.0 at %d pps\n", pps);
        return 1;
    }
    std::printf("LWT window at %d pps: %d to %d\n", pps, first, last);
    return 0;
}
