#include "link/c32thread.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform = evalq74::platform;
using namespace evalq74::link;

namespace evalq74::link {

SerialQueues::SerialQueues(platform::SerialDevice& device, std::size_t capacity, char eventChar, bool nullStrip,
                           bool reportTxEmpty)
    : device_(device)
    , capacity_(std::max<std::size_t>(capacity, 1))
    , eventChar_(eventChar)
    , nullStrip_(nullStrip)
    , reportTxEmpty_(reportTxEmpty)
{
    // The first look sets the baseline, so only later changes count as events.
    haveCounters_ = !device_.Counters(counters_);
}

SerialQueues::Arrival SerialQueues::Drain()
{
    Arrival arrival;
    std::lock_guard guard(lock_);
    kernelEmptiedAt_.reset();
    char chunk[1024];
    for (;;) {
        const std::size_t room = capacity_ - std::min(capacity_, input_.size());
        if (room == 0) {
            starved_ = true;
            break;
        }
        std::size_t got = 0;
        const std::size_t asked = std::min(room, sizeof chunk);
        if (device_.Read(chunk, asked, got)) {
            arrival.lost = true;
            break;
        }
        for (std::size_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c == 0 && nullStrip_)
                continue;
            if (c == eventChar_)
                arrival.eventChar = true;
            input_.push_back(c);
            ++arrival.added;
        }
        // A short (or empty) read took all the kernel had: asking again would only cost a
        // system call per arrival, and later bytes make the device ready again.
        if (got < asked) {
            kernelEmptiedAt_ = std::chrono::steady_clock::now();
            break;
        }
    }
    return arrival;
}

bool SerialQueues::HasRoom()
{
    std::lock_guard guard(lock_);
    return input_.size() < capacity_;
}

std::int32_t SerialQueues::InCount()
{
    std::lock_guard guard(lock_);
    return static_cast<std::int32_t>(input_.size());
}

std::int32_t SerialQueues::Take(void* block, std::int32_t count)
{
    std::lock_guard guard(lock_);
    if (count < 0 || input_.size() < static_cast<std::size_t>(count))
        return -1;
    if (count > 0) {
        std::memcpy(block, input_.data(), static_cast<std::size_t>(count));
        input_.erase(0, static_cast<std::size_t>(count));
    }
    if (starved_) {
        starved_ = false;
        nudge_.Raise();
    }
    return count;
}

void SerialQueues::PurgeIn()
{
    std::lock_guard guard(lock_);
    // Right after a read emptied the kernel's queue (the poll tick reads a reply, then sends
    // the next request), a flush would only drop what came in the few microseconds since,
    // and what comes a moment after a flush is kept anyway: it costs a system call for nothing.
    constexpr auto justNow = std::chrono::microseconds(250);
    if (!kernelEmptiedAt_ || std::chrono::steady_clock::now() - *kernelEmptiedAt_ > justNow)
        device_.FlushInput();
    kernelEmptiedAt_.reset();
    input_.clear();
    if (starved_) {
        starved_ = false;
        nudge_.Raise();
    }
}

void SerialQueues::SetNullStrip(bool on)
{
    std::lock_guard guard(lock_);
    nullStrip_ = on;
}

std::int32_t SerialQueues::Write(const void* block, std::int32_t count)
{
    std::lock_guard guard(lock_);
    if (!pending_.empty()) {
        PushLocked();
        if (!pending_.empty())
            return 0;
    }
    if (count <= 0)
        return count == 0 ? 0 : -1;
    std::size_t written = 0;
    if (device_.Write(block, static_cast<std::size_t>(count), written))
        return -1;
    if (written == static_cast<std::size_t>(count)) {
        // Only a watched transmit-empty event is worth waking the monitor for.
        if (reportTxEmpty_) {
            txEmptyDue_ = true;
            nudge_.Raise();
        }
        return count;
    }
    pending_.assign(static_cast<const char*>(block) + written, static_cast<std::size_t>(count) - written);
    nudge_.Raise();
    return 0;
}

bool SerialQueues::OutputPending()
{
    std::lock_guard guard(lock_);
    return !pending_.empty();
}

SerialQueues::Departure SerialQueues::PushOutput()
{
    std::lock_guard guard(lock_);
    return PushLocked();
}

SerialQueues::Departure SerialQueues::PushLocked()
{
    Departure departure;
    if (pending_.empty())
        return departure;
    std::size_t written = 0;
    if (device_.Write(pending_.data(), pending_.size(), written)) {
        // A failed transfer is over; its rest can never be sent.
        pending_.clear();
        departure.lost = true;
        return departure;
    }
    pending_.erase(0, written);
    departure.finished = pending_.empty();
    return departure;
}

bool SerialQueues::TakeTxEmpty()
{
    std::lock_guard guard(lock_);
    return std::exchange(txEmptyDue_, false);
}

std::int32_t SerialQueues::OutCount()
{
    std::lock_guard guard(lock_);
    int kernel = 0;
    device_.OutputCount(kernel);
    return static_cast<std::int32_t>(pending_.size()) + kernel;
}

void SerialQueues::PurgeOut()
{
    std::lock_guard guard(lock_);
    pending_.clear();
    device_.FlushOutput();
}

std::uint32_t SerialQueues::CollectLineChanges()
{
    std::lock_guard guard(lock_);
    CollectLocked();
    return std::exchange(lineEvents_, 0);
}

void SerialQueues::CollectLocked()
{
    if (!haveCounters_)
        return;
    platform::SerialCounters now;
    if (device_.Counters(now))
        return;
    std::uint32_t events = 0;
    if (now.cts != counters_.cts)
        events |= C32EventBit(evCTS);
    if (now.dsr != counters_.dsr)
        events |= C32EventBit(evDSR);
    if (now.rlsd != counters_.rlsd)
        events |= C32EventBit(evRlsd);
    if (now.ring != counters_.ring)
        events |= C32EventBit(evRing);
    if (now.brk != counters_.brk) {
        events |= C32EventBit(evBreak);
        errors_ |= CE_BREAK;
    }
    std::uint32_t lineErrors = 0;
    if (now.frame != counters_.frame)
        lineErrors |= CE_FRAME;
    if (now.overrun != counters_.overrun)
        lineErrors |= CE_OVERRUN;
    if (now.parity != counters_.parity)
        lineErrors |= CE_RXPARITY;
    if (now.bufOverrun != counters_.bufOverrun)
        lineErrors |= CE_RXOVER;
    if (lineErrors) {
        events |= C32EventBit(evError);
        errors_ |= lineErrors;
    }
    counters_ = now;
    lineEvents_ |= events;
}

std::uint32_t SerialQueues::TakeErrors()
{
    std::lock_guard guard(lock_);
    const std::uint32_t before = lineEvents_;
    CollectLocked();
    // The baseline moved here, so the monitor would not see this change itself.
    if (lineEvents_ != before)
        nudge_.Raise();
    const std::uint32_t errors = errors_;
    errors_ = 0;
    return errors;
}

} // namespace evalq74::link

TC32Thread::TC32Thread(platform::SerialDevice& AHandle, TC32EventType AEvents, SerialQueues& AQueues,
                       QObject* AContext, std::size_t ARxThreshold, std::function<void()> ARxWake)
    : FHandle(AHandle)
    , FQueues(AQueues)
    , FContext(AContext)
    , FMask(C32EventMask(AEvents))
    , FRxThreshold(std::max<std::size_t>(ARxThreshold, 1))
    , FHandOver(std::make_shared<HandOver>())
    , FRxWake(std::move(ARxWake))
{
    // A notifier on the creating thread rather than a queued call: it runs in every event
    // pump that does not exclude socket notifiers, and it carries no memory across threads.
    FReadyNotifier = std::make_unique<QSocketNotifier>(FHandOver->ready.Handle(), QSocketNotifier::Read);
    QObject::connect(FReadyNotifier.get(), &QSocketNotifier::activated, FContext, [this] { RunHandOver(true); });
    constexpr std::uint32_t modemEvents = C32EventBit(evCTS) | C32EventBit(evDSR) | C32EventBit(evRlsd)
                                          | C32EventBit(evRing);
    if ((FMask & modemEvents) != 0)
        FModemWatch = std::make_unique<platform::ModemChangeWatch>(FHandle, FQueues.Nudge());
    start(QThread::TimeCriticalPriority);
}

TC32Thread::~TC32Thread()
{
    ReleaseThread();
    wait();
    FModemWatch.reset();
    FReadyNotifier.reset();
    // Taking the mutex orders the end of run() before the memory goes away.
    std::lock_guard guard(FHandOver->lock);
}

void TC32Thread::ReleaseThread()
{
    {
        std::lock_guard guard(FHandOver->lock);
        FHandOver->stop = true;
    }
    FHandOver->changed.notify_all();
    hCloseEvent.Raise();
}

bool TC32Thread::Stopping()
{
    std::lock_guard guard(FHandOver->lock);
    return FHandOver->stop;
}

bool TC32Thread::Deliver(std::uint32_t status)
{
    HandOver& shared = *FHandOver;
    std::unique_lock guard(shared.lock);
    if (shared.stop)
        return false;
    // One hand-over at a time, in order: the next waits until the previous ran. The monitor
    // does not wait right after posting, so the UI thread finishing a hand-over wakes nobody,
    // and the monitor sleeps on the device meanwhile (the bytes are queued already, so it
    // wakes for new ones only).
    shared.changed.wait(guard, [&] { return shared.done >= shared.posted || shared.stop; });
    if (shared.stop)
        return false;
    ++shared.posted;
    shared.status = status;
    constexpr std::uint32_t holdable = C32EventBit(evRxChar) | C32EventBit(evRxFlag);
    if (shared.holdRx && FRxWake && (status & ~holdable) == 0) {
        shared.held = true;
        guard.unlock();
        FRxWake();
        return true;
    }
    // Raised after posting, so the UI side, which lowers it before looking, cannot miss it.
    shared.ready.Raise();
    return true;
}

void TC32Thread::HoldRx(bool On)
{
    HandOver& shared = *FHandOver;
    {
        std::lock_guard guard(shared.lock);
        if (shared.holdRx == On)
            return;
        shared.holdRx = On;
        if (!On && shared.held) {
            shared.held = false;
            shared.ready.Raise();
        }
    }
    // The monitor leaves the device out of its wait while held, and watches it again after.
    FQueues.Nudge().Raise();
}

bool TC32Thread::Holding()
{
    std::lock_guard guard(FHandOver->lock);
    return FHandOver->holdRx;
}

std::uint32_t TC32Thread::DrainArrivals(bool& lost)
{
    const SerialQueues::Arrival arrival = FQueues.Drain();
    std::uint32_t status = 0;
    if (arrival.added > 0)
        status |= C32EventBit(evRxChar);
    if (arrival.eventChar)
        status |= C32EventBit(evRxFlag);
    lost = lost || arrival.lost;
    return status;
}

std::uint32_t TC32Thread::TakeArrivals()
{
    bool lost = false;
    std::uint32_t status = (DrainArrivals(lost) | WatchedLineChanges()) & FMask;
    if (lost)
        status |= C32DeviceLostBit;
    return status;
}

void TC32Thread::RunHeld()
{
    {
        std::lock_guard guard(FHandOver->lock);
        if (!FHandOver->held)
            return;
    }
    RunHandOver(false);
}

std::uint32_t TC32Thread::WatchedLineChanges()
{
    constexpr std::uint32_t lineEvents = C32EventBit(evCTS) | C32EventBit(evDSR) | C32EventBit(evRlsd)
                                         | C32EventBit(evRing) | C32EventBit(evBreak) | C32EventBit(evError);
    // Nothing to report costs no look at the device's counters (a system call on a real port);
    // the error flags are gathered all the same when the owner takes them (TakeErrors).
    return (FMask & lineEvents) != 0 ? FQueues.CollectLineChanges() : 0;
}

bool TC32Thread::HandOverPending()
{
    std::lock_guard guard(FHandOver->lock);
    return FHandOver->done < FHandOver->posted;
}

void TC32Thread::RunHandOver(bool fromReady)
{
    // Kept alive here: the handler may close the port and so delete this thread object.
    const std::shared_ptr<HandOver> shared = FHandOver;
    if (fromReady)
        shared->ready.Clear();
    std::uint64_t seq = 0;
    std::uint32_t status = 0;
    {
        std::lock_guard guard(shared->lock);
        shared->held = false;
        if (shared->stop || shared->done >= shared->posted)
            return;
        seq = shared->posted;
        status = shared->status;
    }
    emit OnSignal(status);
    bool stopped = false;
    {
        std::lock_guard guard(shared->lock);
        shared->done = std::max(shared->done, seq);
        stopped = shared->stop;
    }
    shared->changed.notify_all();
    // The monitor kept its wake-up count while this ran; bytes left in the queue change what
    // it should wait for, so it looks again. (Once stopped, this object may be gone.)
    if (!stopped && FQueues.InCount() > 0)
        FQueues.Nudge().Raise();
}

void TC32Thread::WakeForMissingBytes()
{
    // The terminal reports readiness once VMIN bytes wait (with VTIME 0), so a reply that
    // trickles in byte by byte wakes this thread once instead of once a byte. The queue only
    // shrinks behind this thread's back, so the count is never too high; non-blocking reads
    // still take whatever is there. While a hand-over waits, its handler is expected to take
    // what is queued; bytes it leaves make RunHandOver nudge this thread to count again.
    const std::size_t queued = HandOverPending() ? 0 : static_cast<std::size_t>(FQueues.InCount());
    const std::size_t missing = std::min<std::size_t>(queued < FRxThreshold ? FRxThreshold - queued : 1, 255);
    if (missing == FReadMinimum)
        return;
    if (!FHandle.SetReadMinimum(missing))
        FReadMinimum = missing;
}

void TC32Thread::run()
{
    for (;;) {
        if (Stopping())
            break;
        // While the UI's tick takes the arrivals, the device stays out of the wait: a waiting
        // thread would be woken by every byte of a reply that trickles in.
        const bool holding = Holding();
        const bool wantRead = !holding && FQueues.HasRoom();
        if (wantRead && FRxThreshold > 1)
            WakeForMissingBytes();
        const bool wantWrite = FQueues.OutputPending();
        platform::SerialReadiness ready;
        // A wait that fails cannot be waited on again: the device is as good as gone.
        const bool waitFailed = static_cast<bool>(
            platform::WaitForDevice(FHandle, wantRead, wantWrite, hCloseEvent, FQueues.Nudge(), ready, !holding));
        if (ready.close || Stopping())
            break;
        if (ready.nudge)
            FQueues.Nudge().Clear();

        std::uint32_t status = 0;
        bool lost = ready.hangUp || waitFailed;
        if (ready.readable || ready.hangUp)
            status |= DrainArrivals(lost);
        if (ready.writable) {
            const SerialQueues::Departure departure = FQueues.PushOutput();
            if (departure.finished)
                status |= C32EventBit(evTxEmpty);
            lost = lost || departure.lost;
        }
        if (FQueues.TakeTxEmpty())
            status |= C32EventBit(evTxEmpty);
        status |= WatchedLineChanges();
        status &= FMask;
        if (lost)
            status |= C32DeviceLostBit;
        if (status != 0 && !Deliver(status))
            break;
        // A lost device stays ready for ever; waiting on it again would spin.
        if (lost)
            break;
    }
    FQueues.PurgeIn();
    // Pairs with the destructor's lock: everything above is ordered before it.
    std::lock_guard guard(FHandOver->lock);
}
