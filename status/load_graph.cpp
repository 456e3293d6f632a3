/*
 * Keeps two parallel histories under one shared index, which climbs to GraphWidth and then stays
 * there while the oldest samples shift out.
 */
#include "status/load_graph.h"

#include <cstring>

namespace evalq74::status {

void AppendGraphSample(std::span<std::uint16_t, GraphHistoryLength> loadWatchLine,
                       std::span<std::uint8_t, GraphHistoryLength> fluxTrimLine, std::uint32_t &timeStep,
                       std::uint16_t loadWatch, std::uint8_t fluxTrim)
{
    // The index moves before the write, so starting from 0 the first sample lands in entry 1.
    if (timeStep < static_cast<std::uint32_t>(GraphWidth)) {
        ++timeStep;
    } else {
        timeStep = GraphWidth;
        std::memmove(fluxTrimLine.data(), fluxTrimLine.data() + 1, GraphWidth * sizeof(std::uint8_t));
        std::memmove(loadWatchLine.data(), loadWatchLine.data() + 1, GraphWidth * sizeof(std::uint16_t));
    }
    loadWatchLine[timeStep] = loadWatch;
    fluxTrimLine[timeStep] = fluxTrim;
}

} // namespace evalq74::status
