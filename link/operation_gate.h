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

    /// Number of requests held for their turn.
    std::size_t HeldCount() const { return held_.size(); }

private:
    struct Held {
        const void *key;
        Request request;
    };

    void RunAdmitted(const Request &request);

    bool busy_ = false;
    std::deque<Held> held_;
};

} // namespace evalq74::link
