#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace evalq74::status {

/// Learns how many tick periods after a poll request its reply is first found, so the tick can
/// skip the ticks before it: at 115200 baud a request and its reply take 1.56 ms on the wire,
/// so every other 1 ms tick would find nothing. A request sent while no tick is skipped shows
/// the true count; so does every ProbeEvery-th request, which skips none, and a board that got
/// quicker is followed from the next such request on. Only a reply seen arriving in parts (the
/// line's own pace) counts as slow: one that was late but came whole may have been a busy
/// moment of the board or the machine, and the next one may be quick. Pure logic; UI thread.
class PollReplyPace {
public:
    /// Every how many requests one skips no tick.
    static constexpr unsigned ProbeEvery = 8;
    /// How many true counts the estimate keeps (it takes the smallest).
    static constexpr std::size_t CountsKept = 4;
    /// The most periods a request lets pass before its first look.
    static constexpr unsigned MostPeriods = 100;

    /// A request went out: the periods until the first tick that should look for its reply
    /// (1: the next tick, nothing skipped).
    unsigned RequestSent();
    /// A tick found part of the reply to the last request, not all of it.
    void PartOfReplySeen();
    /// The reply to the last request was taken by the tick `periods` periods after it.
    void ReplyTaken(unsigned periods);
    /// Forgets what it learned: the next requests skip nothing until a new count is in.
    void Reset();

    /// Whole periods between two ticks taken at `sent` and `taken` (at least 1), rounded to
    /// the nearest: ticks are taken a little after their point of the grid.
    static unsigned PeriodsBetween(std::chrono::steady_clock::time_point sent,
                                   std::chrono::steady_clock::time_point taken,
                                   std::chrono::microseconds period);

private:
    unsigned Quickest() const;

    std::array<unsigned, CountsKept> counts_{1, 1, 1, 1};
    std::size_t nextCount_ = 0;
    unsigned sinceProbe_ = 0;
    // The periods the last request let pass; 0 once its reply was taken or none is out.
    unsigned lookedAfter_ = 0;
    bool partSeen_ = false;
};

} // namespace evalq74::status
