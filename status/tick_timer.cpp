/*
 * Turns the periods of a platform tick, or of a precise QTimer when that tick cannot start, into
 * one timeout signal. On the platform path a socket notifier watches the tick's handle and calls
 * Fire, which takes the elapsed periods before it emits. Resting and skipping exist on that path
 * only, so callers get false from those requests while the fallback runs.
 */
#include "status/tick_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace evalq74::status {

TickTimer::TickTimer(QObject* parent)
    : QObject(parent)
    , tick_(std::make_shared<evalq74::platform::PeriodicTick>())
{
    // A negative handle leaves notifier_ null, and every later start then goes to the QTimer.
    if (tick_->Handle() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(tick_->Handle(), QSocketNotifier::Read);
        notifier_->setEnabled(false);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &TickTimer::Fire);
    }
}

// Defined here because the unique_ptr needs the complete QSocketNotifier, which the header only
// declares.
TickTimer::~TickTimer() = default;

void TickTimer::setInterval(int ms)
{
    interval_ = std::max(ms, 1);
    if (isActive())
        start();
}

bool TickTimer::isActive() const
{
    return tick_->Running() || (fallback_ && fallback_->isActive());
}

void TickTimer::start()
{
    // A result that tests false is the success case here.
    if (notifier_ && !tick_->Start(std::chrono::milliseconds(interval_))) {
        notifier_->setEnabled(true);
        return;
    }
    // Out of descriptors or no timer of the system's: the coarser tick still polls.
    if (!fallback_) {
        fallback_ = new QTimer(this);
        fallback_->setTimerType(Qt::PreciseTimer);
        connect(fallback_, &QTimer::timeout, this, &TickTimer::timeout);
    }
    fallback_->start(interval_);
}

void TickTimer::stop()
{
    tick_->Stop();
    if (notifier_)
        notifier_->setEnabled(false);
    if (fallback_)
        fallback_->stop();
}

void TickTimer::Fire()
{
    // Several periods that passed while the thread was busy make one tick, as a timer's would.
    if (tick_->Take() > 0)
        emit timeout();
}

void TickTimer::resume()
{
    tick_->Resume();
}

std::function<void()> TickTimer::resumer() const
{
    if (!notifier_)
        return {};
    // The lambda holds its own reference to the tick and not this object, so the tick outlives the
    // timer if need be.
    return [tick = tick_] { tick->Resume(); };
}

std::uint64_t TickTimer::resumes() const
{
    return tick_->Resumes();
}

bool TickTimer::restUnlessResumedSince(std::uint64_t resumesSeen, std::optional<std::chrono::milliseconds> wakeIn)
{
    // The fallback timer keeps ticking: resting would need a second kind of wake-up.
    if (!notifier_ || !tick_->Running())
        return false;
    if (!wakeIn)
        return tick_->RestUnlessResumedSince(resumesSeen, std::nullopt);
    return tick_->RestUnlessResumedSince(resumesSeen, std::chrono::microseconds(*wakeIn));
}

bool TickTimer::resting() const
{
    return tick_->Resting();
}

bool TickTimer::skipUnlessResumedSince(std::uint64_t resumesSeen, unsigned periods)
{
    if (!notifier_ || !tick_->Running())
        return false;
    return tick_->SkipUnlessResumedSince(resumesSeen, periods);
}

} // namespace evalq74::status
