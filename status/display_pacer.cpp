#include "status/display_pacer.h"

#include <algorithm>

namespace evalq74::status {

std::chrono::nanoseconds DisplayFrameInterval(double hz)
{
    // A rate outside what screens run at is a driver's guess; 60 Hz is what most desktops show.
    if (!(hz >= 20.0 && hz <= 500.0))
        hz = 60.0;
    // A faster screen shows a chart that scrolls a few pixels a frame no better, and every
    // frame costs a repaint of the chart: 60 a second at most.
    hz = std::min(hz, MostFramesPerSecond);
    return std::chrono::nanoseconds(static_cast<long long>(1e9 / hz));
}

DisplayPacer::DisplayPacer(ShowFunction show, RateFunction rate)
    : show_(std::move(show)), rate_(std::move(rate))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Show(); });
}

void DisplayPacer::Mark()
{
    if (timer_.isActive())
        return;
    long long waitMs = 0;
    if (sinceShown_.isValid()) {
        const auto frame = DisplayFrameInterval(rate_ ? rate_() : 0.0);
        const auto left = frame - std::chrono::nanoseconds(sinceShown_.nsecsElapsed());
        // Rounded up, so two shows are never closer than a frame.
        waitMs = std::max<long long>(0, (left.count() + 999'999) / 1'000'000);
    }
    timer_.start(static_cast<int>(waitMs));
}

void DisplayPacer::Show()
{
    sinceShown_.start();
    if (show_)
        show_();
}

} // namespace evalq74::status
