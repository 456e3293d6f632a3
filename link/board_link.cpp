#include "link/board_link.h"

#include "link/board_error.h"
#include "link/comm32.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <stdexcept>

using namespace evalq74::platform;

namespace evalq74::link {

void PumpPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WaitForEvents(std::uint32_t MaxWaitMs)
{
    auto *app = QCoreApplication::instance();
    if (MaxWaitMs == 0 || app == nullptr || QThread::currentThread()->eventDispatcher() == nullptr)
        return;
    // The timer bounds the sleep; a hand-over from the serial monitor posts an event and
    // wakes the loop at once, so the reply is seen without spinning.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(static_cast<int>(MaxWaitMs));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                    | QEventLoop::WaitForMoreEvents);
}

// Marks the link as waiting for as long as it lives.
class BoardLink::WaitScope {
public:
    explicit WaitScope(bool &waiting) : waiting_(waiting) { waiting_ = true; }
    ~WaitScope() { waiting_ = false; }
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;

private:
    bool &waiting_;
};

void BoardLink::RefuseInsideWait() const
{
    // A second exchange started from an event handled in a wait would take that wait's reply
    // as its own; it is refused before it touches the link.
    if (waiting_)
        throw std::logic_error("A board exchange was started inside the wait of another");
}

BoardLink::BoardLink(TCustomComm32 &Comm, PumpFunction Pump, TickFunction Tick, IdleFunction Idle)
    : comm_(Comm), pump_(std::move(Pump)), tick_(std::move(Tick)), idle_(std::move(Idle))
{
    if (!pump_)
        pump_ = PumpPendingEvents;
    if (!tick_)
        tick_ = TickCountMs;
    if (!idle_)
        idle_ = [](std::uint32_t) {};
    connect(&comm_, &TCustomComm32::OnRxChar, this, &BoardLink::Comm32RxChar);
}

bool BoardLink::SendCommand(std::uint16_t Address, std::uint8_t Command, std::uint8_t Type,
                            std::uint8_t Motor, std::int32_t Value, bool WaitForReply,
                            bool RaiseOnNoReply)
{
    RefuseInsideWait();
    // An operation never goes on over a link that was lost under it.
    if (comm_.Lost())
        throw LinkLostError();
    replyReady_ = false;
    const CommandDatagram datagram = BuildCommandDatagram(Address, Command, Type, Motor, Value);
    // A reply nobody waits for here (the polling's) can wait for the next tick.
    comm_.HoldRxForTick(!WaitForReply);
    // Whatever is still waiting is the tail of an earlier, late reply.
    comm_.PurgeIn();
    // A failed write shows up as a missing reply.
    comm_.Write(datagram.data(), static_cast<std::int32_t>(datagram.size()));
    if (traffic_ != nullptr)
        traffic_->Record({tick_(), TrafficDirection::Request, !WaitForReply, datagram});
    if (!WaitForReply)
        return true;

    const WaitScope waiting(waiting_);
    const std::uint32_t start = tick_();
    for (;;) {
        pump_();
        if (comm_.Lost())
            throw LinkLostError();
        if (replyReady_)
            break;
        const std::uint32_t elapsed = ElapsedMs(start, tick_());
        if (elapsed > ReplyTimeoutMs)
            break;
        idle_(ReplyTimeoutMs + 1 - elapsed);
    }
    if (replyReady_ && Command != cmdReadParameter)
        ++changesAnswered_;
    if (RaiseOnNoReply && !replyReady_)
        throw BoardError(BoardNoResponseMessage);
    return replyReady_;
}

void BoardLink::SuspendTracking()
{
    RefuseInsideWait();
    const WaitScope waiting(waiting_);
    trackingEnabled_ = false;
    // The outstanding poll reply ends this wait, so it must not wait for a tick.
    comm_.HoldRxForTick(false);
    const std::uint32_t start = tick_();
    do {
        pump_();
        const std::uint32_t elapsed = ElapsedMs(start, tick_());
        // No reply comes over a lost link; the operation's first send then ends it.
        if (elapsed > SuspendTimeoutMs || comm_.Lost()) {
            replyReady_ = true;
        } else if (!replyReady_) {
            idle_(SuspendTimeoutMs + 1 - elapsed);
        }
    } while (!replyReady_);
    // A poll given up here or by the timer's tick must not claim the operation's reply as its own.
    waitForAsyncReply_ = false;
    pump_();
}

void BoardLink::ResumeTracking()
{
    actualParameterIndex_ = FirstPollParameter;
    trackingEnabled_ = true;
    emit trackingResumed();
}

void BoardLink::SendPollRequest()
{
    waitForAsyncReply_ = true;
    SendCommand(1, cmdReadParameter, actualParameterIndex_, 0, 0, false, false);
}

void BoardLink::GiveUpReply()
{
    replyReady_ = true;
}

void BoardLink::MarkFree()
{
    replyReady_ = true;
}

void BoardLink::MovePollTo(std::uint8_t next)
{
    actualParameterIndex_ = next;
}

void BoardLink::AbandonTracking()
{
    trackingEnabled_ = false;
    waitForAsyncReply_ = false;
}

void BoardLink::TakeWaitingReply()
{
    if (const std::int32_t waiting = comm_.InQueCount(); waiting > 0)
        Comm32RxChar(waiting);
}

void BoardLink::Comm32RxChar(std::int32_t Count)
{
    if (Count >= static_cast<std::int32_t>(DatagramSize)) {
        ReplyDatagram reply{};
        // A read that fails (the port went away) is not a reply: the link state stays as it is.
        if (comm_.Read(reply.data(), static_cast<std::int32_t>(reply.size()))
            == static_cast<std::int32_t>(reply.size())) {
            rxData_ = reply;
            replyReady_ = true;
            if (traffic_ != nullptr)
                traffic_->Record({tick_(), TrafficDirection::Reply, waitForAsyncReply_, reply});
            if (waitForAsyncReply_) {
                waitForAsyncReply_ = false;
                emit pollReplyTaken();
            }
        }
    }
    emit rxCharHandled(Count);
}

} // namespace evalq74::link
