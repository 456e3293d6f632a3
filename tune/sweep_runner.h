#pragma once

#include "tune/sweep_engine.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace evalq74::config {
class BoardExchange;
}

namespace evalq74::tune {

/// Runs a SweepEngine over a board exchange from the event loop: one exchange per turn of the
/// loop, so a window stays responsive and a stop signal is seen between any two exchanges.
/// The polling is suspended while the sweep runs and resumed after it unless the board failed
/// to answer. The owner keeps every other board operation out while it runs (the window's
/// operation gate). UI thread only.
class SweepRunner : public QObject {
    Q_OBJECT
public:
    /// Reads the 32-bit millisecond tick.
    using TickFunction = std::function<std::uint32_t()>;

    /// A sweep of plan with rSense (ohms) over board, which must outlive it.
    SweepRunner(config::BoardExchange& board, SweepPlan plan, double rSense, TickFunction tick = {},
                QObject* parent = nullptr);

    /// Suspends the polling and starts the sweep; returns at once.
    void Start();
    /// Ends the sweep early: the motor is stopped and the field restored after the exchange under
    /// way; finished follows. Returns at once.
    void Stop();
    /// Stops the sweep and runs its end to the finish before returning (a window that closes).
    void StopAndWait();

    bool Running() const { return running_; }
    const SweepEngine& Engine() const { return engine_; }

signals:
    /// A point's record is complete.
    void pointRecorded(const evalq74::tune::PointRecord& point);
    /// The sweep moved on (stage, point, time left).
    void progressed(const evalq74::tune::SweepProgress& progress);
    /// A status value was read (180, 206 or 208), for a live display.
    void sampleTaken(std::uint8_t parameter, std::uint16_t value);
    /// The sweep is over: the motor stopped and the field restored, unless end says otherwise;
    /// message says why for NoResponse, Lost and Untrusted.
    void finished(evalq74::tune::SweepEnd end, const QString& message);

private:
    void Step();
    void Finish();

    config::BoardExchange& board_;
    SweepEngine engine_;
    TickFunction tick_;
    QTimer stepTimer_;
    bool running_ = false;
    bool inStep_ = false;
    QString failure_;
};

} // namespace evalq74::tune
