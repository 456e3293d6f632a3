#include "status/tick_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>

TTickTimer::TTickTimer(QObject* parent)
    : QObject(parent)
{
    if (tick_.Handle() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(tick_.Handle(), QSocketNotifier::Read);
        notifier_->setEnabled(false);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &TTickTimer::Fire);
    }
}

TTickTimer::~TTickTimer() = default;

void TTickTimer::setInterval(int ms)
{
    interval_ = std::max(ms, 1);
    if (isActive())
        start();
}

bool TTickTimer::isActive() const
{
    return tick_.Running() || (fallback_ && fallback_->isActive());
}

void TTickTimer::start()
{
    if (notifier_ && !tick_.Start(std::chrono::milliseconds(interval_))) {
        notifier_->setEnabled(true);
        return;
    }
    // Out of descriptors or no timer of the system's: the coarser tick still polls.
    if (!fallback_) {
        fallback_ = new QTimer(this);
        fallback_->setTimerType(Qt::PreciseTimer);
        connect(fallback_, &QTimer::timeout, this, &TTickTimer::timeout);
    }
    fallback_->start(interval_);
}

void TTickTimer::stop()
{
    tick_.Stop();
    if (notifier_)
        notifier_->setEnabled(false);
    if (fallback_)
        fallback_->stop();
}

void TTickTimer::Fire()
{
    // Several periods that passed while the thread was busy make one tick, as a timer's would.
    if (tick_.Take() > 0)
        emit timeout();
}
