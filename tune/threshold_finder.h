#pragma once

#include "tune/run_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace evalq74::tune {

/// The LWT a pair of LWT sweeps suggests, or why there is none.
struct ThresholdSuggestion {
    /// A window was found: LWT low..high (values swept in both runs) flags no sample of the
    /// normal run and every sample of the stall run.
    bool found = false;
    std::int32_t low = 0;
    std::int32_t high = 0;
    /// The window's middle, rounded down.
    std::int32_t suggestion = 0;
    /// The velocity both runs turned at, pps.
    std::int32_t velocity = 0;
    /// CS both runs held, and the RMS current it gives with their VSENSE and Rsense, amperes.
    std::int32_t currentScale = 0;
    double currentRmsA = 0.0;
    /// Why there is no window (found false), or the runs cannot be compared; one sentence.
    std::string reason;
};

/// The threshold from an LWT sweep under normal load and one under a stall at the same
/// velocity and current. Of the LWT values both runs swept, in order, the longest run of
/// consecutive values where normal's flag rate is 0 and the stall's is 1 is the window (the
/// first such run among equals).
ThresholdSuggestion SuggestThreshold(const Run& normal, const Run& stall);

/// The result as the tool prints it: "LWT window -20..-12, suggestion -16 (at 2000 pps, CS 16,
/// 0.709 A RMS)", or the reason.
std::string DescribeSuggestion(const ThresholdSuggestion& suggestion);

} // namespace evalq74::tune
