// Time of one chart render: a steady chart and the worst case, every column jumping between
// loadWatch 0 and 65535 (and fluxTrim 0 and 255); the same two for the chart of a 5 s span,
// where each column's stroke covers its samples' range; then frame after frame into one image
// (what the window does), with 8 new samples a frame, of a line moving a few counts and of the
// worst case, and of the moving line with a mark every 150 samples scrolling with it.
//
//   bench_render [RENDERS]
#include "status/graph_painter.h"
#include "status/graph_readout.h"
#include "status/graph_span_painter.h"
#include "status/load_graph.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>

#include <array>
#include <utility>
#include <vector>
#include <cstdio>
#include <cstdlib>

using namespace evalq74::status;

namespace {

/// Microseconds per render of the given histories, the mean over renders.
double MicrosecondsPerRender(const std::array<std::uint16_t, GraphHistoryLength> &loadWatch,
                             const std::array<std::uint8_t, GraphHistoryLength> &fluxTrim, int renders)
{
    QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
    const LoadGraphView view{loadWatch, fluxTrim, GraphWidth, 31, 0, 15, 15};
    RenderLoadGraph(image, view);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < renders; ++i)
        RenderLoadGraph(image, view);
    return double(clock.nsecsElapsed()) / 1e3 / renders;
}

/// Microseconds per render of a 5 s span filled with samples 2.4 ms apart from the histories, in turn.
double MicrosecondsPerSpanRender(const std::array<std::uint16_t, GraphHistoryLength> &loadWatch,
                                 const std::array<std::uint8_t, GraphHistoryLength> &fluxTrim, int renders)
{
    GraphSpanHistory span(5000);
    for (int i = 0; i < 5 * 410; ++i)
        span.Add(static_cast<std::uint32_t>(i * 24 / 10), loadWatch[i % GraphHistoryLength], fluxTrim[i % GraphHistoryLength]);
    QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
    const LoadGraphView bars{loadWatch, fluxTrim, GraphWidth, 31, 0, 15, 15};
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < renders; ++i)
        RenderSpanGraph(image, bars, span);
    return double(clock.nsecsElapsed()) / 1e3 / renders;
}

/// Microseconds per frame when each frame brings 8 new samples from next (and a mark every
/// markEvery samples unless 0, its columns found for each frame as the window does), and the
/// mean count of rows a frame reports changed, counted as the area of whole rows.
template <typename Next>
std::pair<double, double> MicrosecondsPerFrame(Next next, int frames, int markEvery = 0)
{
    GraphSpans spans;
    GraphMarks marks;
    std::array<std::uint16_t, GraphHistoryLength> loadWatch{};
    std::array<std::uint8_t, GraphHistoryLength> fluxTrim{};
    std::uint32_t timeStep = 0;
    int sample = 0;
    auto add = [&] {
        const auto [lw, ft] = next(sample);
        AppendGraphSample(loadWatch, fluxTrim, timeStep, lw, ft);
        if (markEvery > 0) {
            spans.Add(static_cast<std::uint32_t>(sample * 2), lw, ft);
            if (sample % markEvery == 0)
                marks.Add("Set CHOPCONF", spans, static_cast<std::uint32_t>(sample * 2));
        }
        ++sample;
    };
    for (int i = 0; i < GraphHistoryLength; ++i)
        add();
    QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
    LoadGraphFrames chart;
    chart.Render(image, {loadWatch, fluxTrim, timeStep, 31, 0, 15, 15});
    long long rows = 0;
    qint64 nanoseconds = 0;
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < 8; ++i)
            add();
        QElapsedTimer clock;
        clock.start();
        const std::vector<int> columns
            = markEvery > 0 ? GraphMarkColumns({loadWatch, fluxTrim, timeStep, &spans, 0, &marks}) : std::vector<int>{};
        const QRegion changed = chart.Render(image, {loadWatch, fluxTrim, timeStep, 31, 0, 15, 15, columns});
        nanoseconds += clock.nsecsElapsed();
        for (const QRect &rect : changed)
            rows += static_cast<long long>(rect.width()) * rect.height();
    }
    return {double(nanoseconds) / 1e3 / frames, double(rows) / GraphWidth / frames};
}

} // namespace

int main(int argc, char *argv[])
{
    const int renders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::array<std::uint16_t, GraphHistoryLength> loadWatch{};
    std::array<std::uint8_t, GraphHistoryLength> fluxTrim{};
    for (int i = 0; i < GraphHistoryLength; ++i) {
        loadWatch[i] = static_cast<std::uint16_t>(500 + i % 40);
        fluxTrim[i] = static_cast<std::uint8_t>(10 + i % 5);
    }
    std::printf("steady chart:           %8.1f us per render\n", MicrosecondsPerRender(loadWatch, fluxTrim, renders));
    std::printf("steady, 5 s span:       %8.1f us per render\n", MicrosecondsPerSpanRender(loadWatch, fluxTrim, renders));
    for (int i = 0; i < GraphHistoryLength; ++i) {
        loadWatch[i] = i % 2 ? 65535 : 0;
        fluxTrim[i] = i % 2 ? 255 : 0;
    }
    std::printf("every column 0<->65535: %8.1f us per render\n", MicrosecondsPerRender(loadWatch, fluxTrim, renders));
    std::printf("0<->65535, 5 s span:    %8.1f us per render\n", MicrosecondsPerSpanRender(loadWatch, fluxTrim, renders));
    const auto moving = MicrosecondsPerFrame(
        [](int i) { return std::pair{static_cast<std::uint16_t>(500 + (i * 7919) % 25 - 12), std::uint8_t(12)}; }, renders);
    std::printf("frames, line moving:    %8.1f us per frame, %.1f rows\n", moving.first, moving.second);
    const auto marked = MicrosecondsPerFrame(
        [](int i) { return std::pair{static_cast<std::uint16_t>(500 + (i * 7919) % 25 - 12), std::uint8_t(12)}; }, renders, 150);
    std::printf("frames, moving, marks:  %8.1f us per frame, %.1f rows\n", marked.first, marked.second);
    const auto wild = MicrosecondsPerFrame(
        [](int i) {
            // Pseudo-random jumps: a strict alternation scrolled by 8 columns would repeat its picture.
            const bool top = ((static_cast<std::uint32_t>(i) * 2654435761u) >> 16) & 1u;
            return std::pair{static_cast<std::uint16_t>(top ? 65535 : 0), std::uint8_t(top ? 255 : 0)};
        },
        renders);
    std::printf("frames, random 0<->65535:%7.1f us per frame, %.1f rows\n", wild.first, wild.second);
    return 0;
}
