#pragma once

#include "status/poll_reply_pace.h"
#include "status/polling_cycle.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>

namespace evalq74::link {
class BoardLink;
}

namespace evalq74::status {

class TickTimer;

/// The status polling's whole exchange cycle over one BoardLink: the 1 ms tick, its re-entry
/// guard, the request's time stamp, the hold of received bytes for the tick, rest, skip and
/// resume, the reply pace and the give-up. It decodes every poll reply and hands the effect to
/// its owner (pollReplyDecoded); the owner shows it. The window and `evalq74-cli watch` both run it.
///
/// Threads: everything here runs on the thread that created it (the UI thread), which also
/// owns the link. The serial monitor thread only wakes the tick (the wake handed to the serial
/// component) and hands received bytes over; it never calls into this object.
///
/// Who calls what:
/// - the driver runs Tick on its own Timer().timeout and follows the link's received-bytes
///   events (BoardLink::rxCharHandled); an error that leaves a tick or a pollReplyDecoded receiver goes
///   to the sink it was given, never into the event dispatch;
/// - the owner calls Start at start-up and when a port opens, Stop when the port closes,
///   ForgetReplyPace when another board may answer, SetStatusOnView as its view changes.
///
/// What holds between ticks (the tick's handler has returned):
/// - at most one poll request is out, and then the link's WaitForAsyncReply is set and
///   TimeStamp() is the tick count right after it was written;
/// - while a request is out and its reply not overdue, either the serial component holds the
///   received bytes for the tick (the tick runs every period, or skips the periods before the
///   reply can have come at the learned pace), or, once the reply is late, the hold is off and
///   the tick sleeps until the give-up; bytes arriving then are handed over by the monitor and
///   wake the tick, so the next request goes out on the next period;
/// - while the polling is off, or no port is open, the tick rests (no wake-up until
///   ResumeTracking, a reply taken outside a tick, or Start).
class PollingDriver : public QObject {
    Q_OBJECT
public:
    /// Milliseconds a poll reply may keep the tick looking every period; a reply later than
    /// this is late, and the tick sleeps until the give-up unless the reply wakes it.
    static constexpr std::uint32_t LateReplyMs = 10;

    /// Receives an error that left a tick or a pollReplyDecoded receiver (UI thread).
    using ErrorSink = std::function<void(std::exception_ptr)>;

    /// Drives the polling over link, which must outlive it; errors go to errors. Create it
    /// before link's port opens: the tick's wake goes to the serial component for its next Open.
    PollingDriver(evalq74::link::BoardLink &link, ErrorSink errors, QObject *parent = nullptr);
    ~PollingDriver() override;

    /// Starts the tick (at start-up and when a port opens); it stops itself at its first tick
    /// that finds neither polling nor an open port.
    void Start();
    /// Stops the tick: no tick follows until Start.
    void Stop();
    /// Forgets the learned reply pace (another board may answer at another pace).
    void ForgetReplyPace();
    /// Whether the DRVSTATUS values are polled too: decides the state after loadWatch's reply.
    void SetStatusOnView(bool onView) { statusOnView_ = onView; }

    /// One tick of the cycle (TimerTimer, run on each of Timer()'s timeouts): takes the
    /// received bytes held for it, sends the next request or gives an overdue one up, and lets
    /// the tick rest, skip or sleep until the next tick has work. Returns at once inside
    /// another tick. Throws what the link throws (LinkLostError).
    void Tick();
    /// Takes whatever has arrived for the link now, held for the tick or not, as the tick and
    /// the received-bytes event would.
    void TakeArrived();

    /// The tick (the window's Timer).
    const TickTimer &Timer() const { return *timer_; }
    TickTimer &Timer() { return *timer_; }
    /// Tick count right after the last poll request was written, ms.
    std::uint32_t TimeStamp() const { return timeStamp_; }
    /// True while a tick is being handled.
    bool InTimer() const { return inTimer_; }

signals:
    /// A poll reply was taken into the link's RxData and decoded; the link's
    /// ActualParameterIndex moves on to effect.Next right after this returns (also when a
    /// receiver throws: the error goes to the sink).
    void pollReplyDecoded(const PollReplyEffect &effect);

private:
    void TakePollReply();
    /// After the link handled a received-bytes event of Count waiting bytes.
    void FollowRxChar(std::int32_t Count);

    evalq74::link::BoardLink &link_;
    ErrorSink errors_;
    TickTimer *timer_;
    std::uint32_t timeStamp_ = 0;
    bool inTimer_ = false;
    bool statusOnView_ = false;
    // Part of the reply to the request now out was seen by a tick.
    bool replyStarted_ = false;
    std::chrono::steady_clock::time_point tickTakenAt_;
    std::chrono::steady_clock::time_point pollSentAt_;
    PollReplyPace replyPace_;
};

} // namespace evalq74::status
