/*
 * Delays the first look for a reply by the smallest of the last few measured counts, and learns a
 * new count only from requests that skipped nothing. Calls follow each request in order:
 * RequestSent, PartOfReplySeen if a part arrives, then ReplyTaken.
 */
#include "status/poll_reply_pace.h"

#include <algorithm>

namespace evalq74::status {

unsigned PollReplyPace::Quickest() const
{
    return *std::min_element(counts_.begin(), counts_.end());
}

unsigned PollReplyPace::RequestSent()
{
    unsigned periods = Quickest();
    // With every count at 2, seven requests return 2 and the eighth returns 1.
    if (periods > 1 && ++sinceProbe_ >= ProbeEvery) {
        sinceProbe_ = 0;
        periods = 1;
    }
    lookedAfter_ = periods;
    partSeen_ = false;
    return periods;
}

void PollReplyPace::PartOfReplySeen()
{
    partSeen_ = lookedAfter_ != 0;
}

void PollReplyPace::ReplyTaken(unsigned periods)
{
    // Only a request that skipped nothing tells when its reply really came; later ones only
    // that it came no earlier than their first look.
    if (lookedAfter_ == 1) {
        // A reply that came whole stores 1, which pulls the minimum down at once and holds it
        // there until four further counts overwrite it.
        counts_[nextCount_] = partSeen_ ? std::clamp(periods, 1u, MostPeriods) : 1u;
        nextCount_ = (nextCount_ + 1) % counts_.size();
    }
    lookedAfter_ = 0;
    partSeen_ = false;
}

void PollReplyPace::Reset()
{
    counts_.fill(1);
    nextCount_ = 0;
    sinceProbe_ = 0;
    lookedAfter_ = 0;
    partSeen_ = false;
}

unsigned PollReplyPace::PeriodsBetween(std::chrono::steady_clock::time_point sent,
                                       std::chrono::steady_clock::time_point taken,
                                       std::chrono::microseconds period)
{
    if (taken <= sent || period.count() <= 0)
        return 1;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(taken - sent);
    // Half a period is added to round: 2600 us at a 1000 us period gives 3.
    const auto periods = (elapsed + period / 2) / period;
    return static_cast<unsigned>(std::clamp<std::chrono::microseconds::rep>(periods, 1, MostPeriods));
}

} // namespace evalq74::status
