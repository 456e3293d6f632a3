#include "status/polling_driver.h"

#include "link/board_link.h"
#include "link/comm32.h"
#include "platform/tick_counter.h"
#include "status/poll_tick.h"
#include "status/tick_timer.h"

#include <QScopeGuard>

#include <optional>

using namespace evalq74::link;
using namespace evalq74::platform;

namespace evalq74::status {

PollingDriver::PollingDriver(BoardLink &link, ErrorSink errors, QObject *parent)
    : QObject(parent)
    , link_(link)
    , errors_(std::move(errors))
    , timer_(new TickTimer(this))
{
    // Without a sink an error goes on into the dispatch, as from any slot.
    if (!errors_)
        errors_ = [](std::exception_ptr error) { std::rethrow_exception(error); };
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setInterval(1);
    // The tick rests while the polling waits for a reply; the reply wakes it from the serial
    // monitor and is taken by the tick that follows, one wake-up for both.
    link_.Comm().SetRxTickWake(timer_->resumer());
    connect(&link_, &BoardLink::trackingResumed, this, [this] { timer_->resume(); });
    connect(&link_, &BoardLink::pollReplyTaken, this, &PollingDriver::TakePollReply);
    connect(&link_, &BoardLink::rxCharHandled, this, &PollingDriver::FollowRxChar);
    connect(timer_, &TickTimer::timeout, this, [this] {
        // Nothing may leave a slot into the event dispatch.
        try {
            Tick();
        } catch (...) {
            errors_(std::current_exception());
        }
    });
}

PollingDriver::~PollingDriver() = default;

void PollingDriver::Start()
{
    timer_->start();
}

void PollingDriver::Stop()
{
    timer_->stop();
}

void PollingDriver::ForgetReplyPace()
{
    replyPace_.Reset();
}

void PollingDriver::Tick()
{
    if (inTimer_)
        return;
    inTimer_ = true;
    const auto leave = qScopeGuard([this] { inTimer_ = false; });

    TCustomComm32 &comm = link_.Comm();
    // With no port open the polling cannot run (opening starts the tick again), so the tick
    // rests and an idle program stays off the processor.
    if (!link_.TrackingEnabled() && !comm.Enabled()) {
        timer_->stop();
        return;
    }
    // Read first: a reply that wakes the tick while this one runs keeps it from resting.
    const std::uint64_t resumes = timer_->resumes();
    tickTakenAt_ = std::chrono::steady_clock::now();
    const PollTickAction action = RunPollTick(link_, timeStamp_, TickCountMs());
    if (action == PollTickAction::SendRequest)
        replyStarted_ = false;
    const std::uint32_t now = TickCountMs();
    bool takenByTick = comm.HoldingRxForTick();
    // A reply not even begun this long after its request may never come: rather than look
    // every period until the give-up, the monitor watches the line again and wakes the tick
    // when the reply arrives.
    if (takenByTick && action == PollTickAction::Nothing && link_.TrackingEnabled() && link_.WaitForAsyncReply()
        && !link_.ReplyReady() && !replyStarted_ && ElapsedMs(timeStamp_, now) >= LateReplyMs) {
        comm.HoldRxForTick(false);
        takenByTick = false;
    }
    // Ticks that would do nothing are not taken: the tick rests until the polling has work,
    // and after a request it skips the ticks before its reply can have come.
    const PollTickNeed need = NextPollTickNeed(link_.TrackingEnabled(), link_.ReplyReady(), takenByTick, timeStamp_, now);
    if (!need.EveryPeriod) {
        timer_->restUnlessResumedSince(resumes, need.WakeInMs > 0
                                                    ? std::optional(std::chrono::milliseconds(need.WakeInMs))
                                                    : std::nullopt);
        return;
    }
    unsigned periods = 1;
    if (action == PollTickAction::SendRequest) {
        pollSentAt_ = tickTakenAt_;
        periods = replyPace_.RequestSent();
    }
    if (periods > 1)
        timer_->skipUnlessResumedSince(resumes, periods);
    else if (timer_->resting())
        // A one-shot wake (the give-up time) leaves the tick resting; it has work again.
        timer_->resume();
}

void PollingDriver::FollowRxChar(std::int32_t Count)
{
    // Part of a poll reply, seen by a tick: the line brings it at its own pace.
    if (inTimer_ && link_.WaitForAsyncReply() && !link_.ReplyReady() && Count > 0) {
        replyPace_.PartOfReplySeen();
        replyStarted_ = true;
    }
    // A poll reply that came without its tick frees the link: the tick has work again. (One
    // the tick delivered is followed by that tick's own decision.)
    if (!inTimer_ && link_.TrackingEnabled() && link_.ReplyReady())
        timer_->resume();
}

void PollingDriver::TakeArrived()
{
    TCustomComm32 &comm = link_.Comm();
    if (comm.HoldingRxForTick()) {
        comm.DeliverHeldRx();
        return;
    }
    link_.TakeWaitingReply();
}

void PollingDriver::TakePollReply()
{
    const PollReplyEffect effect = DecodePollReply(link_.ActualParameterIndex(), link_.RxData(), statusOnView_);
    // Emitted from the serial component's event: an error of a receiver goes to the sink, and
    // the cycle moves on as after any reply.
    try {
        emit pollReplyDecoded(effect);
    } catch (...) {
        errors_(std::current_exception());
    }
    link_.MovePollTo(effect.Next);
    // Only a tick knows when it looked; a reply taken in a wait says nothing of the pace.
    if (inTimer_)
        replyPace_.ReplyTaken(
            PollReplyPace::PeriodsBetween(pollSentAt_, tickTakenAt_, std::chrono::milliseconds(timer_->interval())));
}

} // namespace evalq74::status
