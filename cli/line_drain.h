#pragma once

#include <cstdint>

class TCustomComm32;

namespace evalq74::cli {

/// How long the line must stay quiet after opening before the first request: a reply still on
/// its way to an earlier process (killed, or ended before a late reply came) arrives in this
/// time from a board that answers within a quarter second.
inline constexpr std::uint32_t DrainQuietMs = 250;
/// Longest drain of a line that never falls quiet; the exchanges then find what it holds.
inline constexpr std::uint32_t DrainLimitMs = 1200;

/// Throws away whatever comm (just opened) holds or receives until it has been quiet for
/// quietMs, or limitMs have passed: no reply meant for an earlier process is taken as one of
/// this process's. Pumps events. UI thread.
void DrainStaleInput(TCustomComm32& comm, std::uint32_t quietMs = DrainQuietMs, std::uint32_t limitMs = DrainLimitMs);

} // namespace evalq74::cli
