#include "link/operation_gate.h"

#include <algorithm>
#include <utility>

namespace evalq74::link {

bool OperationGate::Run(const void *key, Request request)
{
    if (busy_) {
        const bool alreadyHeld
            = std::any_of(held_.begin(), held_.end(), [key](const Held &held) { return held.key == key; });
        if (!alreadyHeld)
            held_.push_back({key, std::move(request)});
        return false;
    }
    RunAdmitted(request);
    RunHeld();
    return true;
}

void OperationGate::RunHeld()
{
    // Each held request had to wait for the one before it; they run one after the other here,
    // not nested, so a long chain does not deepen the stack. One that keeps the gate busy
    // leaves the rest for its Release.
    while (!busy_ && !held_.empty()) {
        const Request next = std::move(held_.front().request);
        held_.pop_front();
        RunAdmitted(next);
    }
}

void OperationGate::KeepBusy()
{
    if (busy_)
        kept_ = true;
}

void OperationGate::Release()
{
    if (!kept_)
        return;
    kept_ = false;
    busy_ = false;
    RunHeld();
}

void OperationGate::RunAdmitted(const Request &request)
{
    busy_ = true;
    kept_ = false;
    // A request that throws against the rule still leaves the gate open for the next one,
    // unless it asked to keep it busy.
    struct Leave {
        bool &busy;
        const bool &kept;
        ~Leave() { busy = kept; }
    } leave{busy_, kept_};
    request();
}

} // namespace evalq74::link
