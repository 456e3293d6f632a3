// Per-sample cost of the graph's bookkeeping: the per-sample history alone against the
// per-sample history plus every time span (bench_render times the span chart's render).
//
//   bench_graph_span [SAMPLES]
//
// Samples are 2.4 ms apart (about 410 a second, the polling rate with the motor turning), so
// the spans scroll as they do in use. Prints nanoseconds per sample.
#include "status/graph_span.h"
#include "status/load_graph.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace evalq74::status;

namespace {

using Clock = std::chrono::steady_clock;

double NanosecondsPer(Clock::duration elapsed, long count)
{
    return std::chrono::duration<double, std::nano>(elapsed).count() / double(count);
}

} // namespace

int main(int argc, char **argv)
{
    const long samples = argc > 1 ? std::atol(argv[1]) : 5'000'000;
    std::array<std::uint16_t, GraphHistoryLength> lw{};
    std::array<std::uint8_t, GraphHistoryLength> ft{};
    std::uint32_t timeStep = 0;
    static GraphSpans spans;

    auto sample = [](long i) { return std::pair{std::uint16_t(i * 37 % 1024), std::uint8_t(i * 13 % 32)}; };

    const Clock::time_point t0 = Clock::now();
    for (long i = 0; i < samples; ++i) {
        const auto [l, f] = sample(i);
        AppendGraphSample(lw, ft, timeStep, l, f);
    }
    const Clock::time_point t1 = Clock::now();
    for (long i = 0; i < samples; ++i) {
        const auto [l, f] = sample(i);
        AppendGraphSample(lw, ft, timeStep, l, f);
        spans.Add(static_cast<std::uint32_t>(i * 24 / 10), l, f); // 2.4 ms apart, in whole ms
    }
    const Clock::time_point t2 = Clock::now();

    std::printf("per sample, history only:            %.1f ns\n", NanosecondsPer(t1 - t0, samples));
    std::printf("per sample, history + all %zu spans:   %.1f ns\n", GraphSpanChoicesMs.size() - 1,
                NanosecondsPer(t2 - t1, samples));
    // Keeps the work from being optimised away.
    return lw[0] == 0xFFFF && spans.Span(1).Column(0).Samples == 0xFFFFFFFFu ? 1 : 0;
}
