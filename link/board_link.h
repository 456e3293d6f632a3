#pragma once

#include "link/datagram.h"
#include "link/traffic.h"
#include "platform/tick_counter.h"

#include <QObject>

#include <cstdint>
#include <functional>

class TCustomComm32;
namespace evalq74::link {


/// Handles every pending event of the calling thread except user input, then returns: the pump of the waits.
void PumpPendingEvents();

/// Sleeps until an event arrives for the calling thread or MaxWaitMs pass, handling what arrives except user input.
void WaitForEvents(std::uint32_t MaxWaitMs);

/// The link state and the exchanges with the board: one request, then at most one reply.
/// It takes the replies from its serial component's received-bytes event itself. Its state is
/// read-only outside it and changes only through the exchanges and the named transitions
/// below. Owned by the board session, used on the UI thread only; needs no widget.
class BoardLink : public QObject {
    Q_OBJECT
public:
    /// Handles all pending events and returns.
    using PumpFunction = std::function<void()>;
    /// Reads the 32-bit millisecond tick.
    using TickFunction = std::function<std::uint32_t()>;
    /// Waits at most the given milliseconds for an event to handle; may return early.
    using IdleFunction = std::function<void(std::uint32_t MaxWaitMs)>;

    /// Longest wait for a reply in SendCommand, ms; the wait ends at the first check past it.
    static constexpr std::uint32_t ReplyTimeoutMs = 1200;
    /// Longest wait for an outstanding poll reply in SuspendTracking, ms.
    static constexpr std::uint32_t SuspendTimeoutMs = 500;
    /// Parameter the polling cycle starts with after ResumeTracking (fluxTrim).
    static constexpr std::uint8_t FirstPollParameter = 180;

    /// A link over Comm (which must outlive it), subscribed to its received-bytes event; the
    /// waits call Pump, read Tick and sleep in Idle between pumps.
    explicit BoardLink(TCustomComm32 &Comm, PumpFunction Pump = PumpPendingEvents,
                       TickFunction Tick = evalq74::platform::TickCountMs, IdleFunction Idle = WaitForEvents);

    /// The last complete reply received; a later reply overwrites it.
    const ReplyDatagram &RxData() const { return rxData_; }
    /// True while no reply is outstanding and the link is free.
    bool ReplyReady() const { return replyReady_; }
    /// True while the next complete reply belongs to the status polling.
    bool WaitForAsyncReply() const { return waitForAsyncReply_; }
    /// Parameter number the polling cycle reads next.
    std::uint8_t ActualParameterIndex() const { return actualParameterIndex_; }
    /// True while the status polling runs.
    bool TrackingEnabled() const { return trackingEnabled_; }

    /// Sends one command datagram; with WaitForReply pumps events until the reply came or 1200 ms passed.
    /// True without a wait or when the reply came; throws BoardError "The board does not respond!"
    /// when it did not and RaiseOnNoReply is set, else returns false. Throws LinkLostError when
    /// the port is lost (Comm().Lost()) before or during the wait.
    bool SendCommand(std::uint16_t Address, std::uint8_t Command, std::uint8_t Type,
                     std::uint8_t Motor, std::int32_t Value, bool WaitForReply,
                     bool RaiseOnNoReply);

    /// Stops the polling and pumps events until no poll reply is outstanding, giving up after
    /// 500 ms or when the port is lost.
    void SuspendTracking();

    /// Restarts the polling at parameter 180.
    void ResumeTracking();

    /// True while SendCommand or SuspendTracking waits: no exchange may start now, the poll's
    /// included. SendCommand and SuspendTracking called then throw std::logic_error.
    bool Waiting() const { return waiting_; }

    /// Starts a poll: the next complete reply belongs to the polling, and the read request for
    /// ActualParameterIndex goes out without a wait.
    void SendPollRequest();
    /// Gives the awaited poll reply up (it is overdue): the link is free again, and a reply
    /// that still comes is taken as the reply to whatever is outstanding then.
    void GiveUpReply();
    /// Marks the link free with nothing outstanding (the line was just drained).
    void MarkFree();
    /// Moves the polling on to parameter next (after a poll reply was handled).
    void MovePollTo(std::uint8_t next);
    /// Stops the polling at once, without waiting for a poll reply on its way, which then
    /// belongs to nobody: the port was lost or the board was found silent.
    void AbandonTracking();
    /// Takes a whole reply waiting in the component's input queue as its received-bytes event
    /// would, for a caller that looks at the line between events.
    void TakeWaitingReply();

    /// Answered commands that change the board (all but a parameter read), counted from the
    /// start: an operation that left it as it found it changed nothing on the board.
    std::uint64_t ChangesAnswered() const { return changesAnswered_; }

    /// The serial component the link talks through.
    TCustomComm32 &Comm() const { return comm_; }

    /// Hands every datagram written and every whole reply taken to listener (which must outlive
    /// its use here), or to nobody with nullptr; with nobody listening an exchange costs one test.
    void SetTrafficListener(TrafficListener *listener) { traffic_ = listener; }

signals:
    /// A reply that belongs to the polling was taken into RxData (WaitForAsyncReply is clear
    /// again). Emitted from the received-bytes event: a receiver must not throw. UI thread.
    void pollReplyTaken();
    /// The link handled a received-bytes event of Count waiting bytes, whether or not they
    /// made a whole reply (after pollReplyTaken, when they did and it was the polling's).
    void rxCharHandled(std::int32_t Count);
    /// Emitted by ResumeTracking once the polling runs again (a resting tick is woken here).
    void trackingResumed();

private:
    /// The component's received-bytes event: with at least 9 bytes waiting (Count) takes
    /// exactly 9 into RxData, marks the link free and signals a polling reply.
    void Comm32RxChar(std::int32_t Count);

    TCustomComm32 &comm_;
    PumpFunction pump_;
    TickFunction tick_;
    IdleFunction idle_;
    bool waiting_ = false;
    std::uint64_t changesAnswered_ = 0;
    ReplyDatagram rxData_{};
    bool replyReady_ = false;
    bool waitForAsyncReply_ = false;
    std::uint8_t actualParameterIndex_ = 0;
    bool trackingEnabled_ = false;
    TrafficListener *traffic_ = nullptr;

    class WaitScope;
    void RefuseInsideWait() const;
};

} // namespace evalq74::link
