#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace evalq74::status {

/// The most frames a second the status display shows, whatever the screen's rate.
inline constexpr double MostFramesPerSecond = 60.0;

/// Frame length for a display refreshing at hz frames a second, at most MostFramesPerSecond;
/// 60 Hz when the rate is unknown (0 or less) or implausible.
std::chrono::nanoseconds DisplayFrameInterval(double hz);

/// Coalesces display updates to the screen's rate: Mark says that something changed, and the
/// show function runs once at the start of the next frame for every Mark since the last one,
/// at most once a frame. Lives on the thread that shows (the UI thread); allocates nothing per Mark.
class DisplayPacer {
public:
    /// Shows what changed.
    using ShowFunction = std::function<void()>;
    /// The display's refresh rate in Hz (0 or less when not known).
    using RateFunction = std::function<double()>;

    /// A pacer calling show, with frames as long as rate() says when a frame is scheduled.
    DisplayPacer(ShowFunction show, RateFunction rate);

    /// Something changed: show runs at the next frame, immediately (from the event loop) when the last one ended a frame or more ago.
    void Mark();
    /// True between a Mark and the show that follows it.
    bool Pending() const { return timer_.isActive(); }

private:
    void Show();

    ShowFunction show_;
    RateFunction rate_;
    QTimer timer_;
    QElapsedTimer sinceShown_;
};

} // namespace evalq74::status
