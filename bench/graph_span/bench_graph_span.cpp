// Per-sample cost of the graph's bookkeeping: the per-sample history alone against the
// per-sample history plus every time span; and one render of each chart.
//
//   bench_graph_span [SAMPLES]
//
// Samples are 2.4 ms apart (about 410 a second, the polling rate with the motor turning), so
// the spans scroll as they do in use. Prints nanoseconds per sample and microseconds per render.
#include "status/graph_painter.h"
#include "status/graph_span.h"
#include "status/graph_span_painter.h"
#include "status/load_graph.h"

#include <QImage>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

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

    QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
    const LoadGraphView view{lw, ft, timeStep, 31, 0, 2, 1};
    constexpr int renders = 2000;
    const Clock::time_point r0 = Clock::now();
    for (int i = 0; i < renders; ++i)
        RenderLoadGraph(image, view);
    const Clock::time_point r1 = Clock::now();
    for (int i = 0; i < renders; ++i)
        RenderSpanGraph(image, view, spans.Span(1));
    const Clock::time_point r2 = Clock::now();

    std::printf("per sample, history only:            %.1f ns\n", NanosecondsPer(t1 - t0, samples));
    std::printf("per sample, history + all %zu spans:   %.1f ns\n", GraphSpanChoicesMs.size() - 1,
                NanosecondsPer(t2 - t1, samples));
    std::printf("render, every sample:                %.1f us\n", NanosecondsPer(r1 - r0, renders) / 1000.0);
    std::printf("render, 5 s span:                    %.1f us\n", NanosecondsPer(r2 - r1, renders) / 1000.0);
    // Keeps the work from being optimised away.
    return lw[0] == 0xFFFF && image.pixel(0, 0) == 0 ? 1 : 0;
}
