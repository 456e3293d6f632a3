#pragma once

#include "platform/periodic_tick.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace evalq74::status {

/// The polling cycle's 1 ms tick (the window's Timer, the tool's watch): timeout() runs on the
/// thread that created it, in every event pump that does not exclude socket notifiers, one per
/// period that came due (a tick taken late does not bring the next one later, and missed
/// periods are not made up in a burst).
///
/// Qt's own timers cannot keep a 1 ms period: the event loop rounds each wait up to whole
/// milliseconds from the moment it goes to sleep, so a 1 ms timer runs slow on its own and any
/// wake-up in between (a serial hand-over) moves the next tick to a millisecond after that
/// wake-up. The platform tick wakes the loop on a fixed grid instead; a precise QTimer stands
/// in only when the platform tick cannot be had.
class TickTimer : public QObject {
    Q_OBJECT
public:
    explicit TickTimer(QObject* parent = nullptr);
    ~TickTimer() override;

    /// The period in milliseconds.
    int interval() const { return interval_; }
    /// Sets the period (at least 1 ms); a running tick restarts with it.
    void setInterval(int ms);
    /// True between start and stop.
    bool isActive() const;

    /// While active and resting: ticks every period again from the next point of its grid.
    void resume();
    /// A function that resumes this tick from any thread and stays safe to call after this
    /// object is gone; empty when the tick cannot rest (the fallback timer).
    std::function<void()> resumer() const;
    /// How often the tick was resumed so far (for restUnlessResumedSince).
    std::uint64_t resumes() const;
    /// Lets the tick rest, unless it was resumed since resumes() returned resumesSeen: no
    /// tick until resumed, or with wakeIn one tick at least wakeIn from now. True when it rests.
    bool restUnlessResumedSince(std::uint64_t resumesSeen, std::optional<std::chrono::milliseconds> wakeIn);
    /// Skips the ticks of the next periods - 1 periods, unless resumed since resumes()
    /// returned resumesSeen, then ticks every period again. True when it skips any.
    bool skipUnlessResumedSince(std::uint64_t resumesSeen, unsigned periods);
    /// True while active but resting.
    bool resting() const;

public slots:
    /// Starts (or restarts) ticking, the first tick one period from now.
    void start();
    /// Stops ticking; no tick follows, not even one that came due before.
    void stop();

signals:
    void timeout();

private:
    void Fire();

    int interval_ = 1;
    // Shared with resumer(), which the serial monitor may call while this object goes away.
    std::shared_ptr<evalq74::platform::PeriodicTick> tick_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer* fallback_ = nullptr;
};

} // namespace evalq74::status
