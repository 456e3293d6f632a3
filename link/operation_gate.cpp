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
    // Each held request had to wait for the one before it; they run one after the other here,
    // not nested, so a long chain does not deepen the stack.
    while (!held_.empty()) {
        const Request next = std::move(held_.front().request);
        held_.pop_front();
        RunAdmitted(next);
    }
    return true;
}

void OperationGate::RunAdmitted(const Request &request)
{
    busy_ = true;
    // A request that throws against the rule still leaves the gate open for the next one.
    struct Release {
        bool &busy;
        ~Release() { busy = false; }
    } release{busy_};
    request();
}

} // namespace evalq74::link
