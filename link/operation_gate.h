#pragma once

#include <deque>
#include <functional>

namespace evalq74::link {

/// Admits one operation on the board at a time. An operation asked for while another runs
/// (a timer, a queued event or a hand-over inside the running one's wait) is held and run
/// after it, in the order asked; one held request per key, so the queue never grows past the
/// number of keys. Needs no widget; UI thread only.
class OperationGate {
public:
    /// One operation's work. It must not throw: wrap it in the error guard.
    using Request = std::function<void()>;

    /// Runs request now when no operation runs, then every request held meanwhile; while one
    /// runs, holds request unless one for the same key is held already. True if it ran now.
    bool Run(const void *key, Request request);

    /// True while an operation runs (the held ones included, as each takes its turn).
    bool Busy() const { return busy_; }

    /// Called by the running request: its operation goes on after the request returns (a sweep
    /// that runs over many turns of the event loop), and everything asked for meanwhile is held
    /// until Release.
    void KeepBusy();
    /// Ends the operation KeepBusy kept going and runs the requests held meanwhile. Does nothing
    /// when none is kept.
    void Release();
    /// An operation goes on after its request returned, until Release.
    bool Kept() const { return kept_; }

    /// Number of requests held for their turn.
    std::size_t HeldCount() const { return held_.size(); }

private:
    struct Held {
        const void *key;
        Request request;
    };

    void RunAdmitted(const Request &request);
    void RunHeld();

    bool busy_ = false;
    bool kept_ = false;
    std::deque<Held> held_;
};

} // namespace evalq74::link
