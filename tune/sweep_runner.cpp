#include "tune/sweep_runner.h"

#include "config/board_exchange.h"
#include "config/parameter_map.h"
#include "link/board_error.h"
#include "platform/tick_counter.h"

#include <exception>

using namespace evalq74::link;

namespace evalq74::tune {

SweepRunner::SweepRunner(config::BoardExchange& board, SweepPlan plan, double rSense, TickFunction tick, QObject* parent)
    : QObject(parent), board_(board), engine_(std::move(plan), rSense), tick_(tick ? std::move(tick) : platform::TickCountMs)
{
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &SweepRunner::Step);
    engine_.onPoint = [this](const PointRecord& point) { emit pointRecorded(point); };
    engine_.onProgress = [this](const SweepProgress& progress) { emit progressed(progress); };
    engine_.onSample = [this](std::uint8_t parameter, std::uint16_t value) { emit sampleTaken(parameter, value); };
}

void SweepRunner::Start()
{
    if (running_ || engine_.Finished())
        return;
    running_ = true;
    try {
        board_.SuspendTracking();
    } catch (const LinkLostError& error) {
        failure_ = QString::fromUtf8(error.what());
        engine_.TakeLoss();
    }
    stepTimer_.start(0);
}

void SweepRunner::Stop()
{
    engine_.Stop();
}

void SweepRunner::StopAndWait()
{
    engine_.Stop();
    // Asked from inside the step's own exchange: that step goes on with the end.
    if (inStep_)
        return;
    stepTimer_.stop();
    // The end is a few exchanges, each bounded by the reply wait.
    while (running_)
        Step();
}

void SweepRunner::Step()
{
    // An exchange's wait handles events; a step must not start inside it.
    if (inStep_ || !running_)
        return;
    inStep_ = true;
    const auto request = engine_.Next(tick_());
    if (request) {
        try {
            const auto bytes = board_.Exchange(request->command, request->type, request->value);
            engine_.TakeReply(bytes, tick_());
        } catch (const LinkLostError& error) {
            failure_ = QString::fromUtf8(error.what());
            engine_.TakeLoss();
        } catch (const std::exception& error) {
            // A board that did not answer, or an exchange refused: nothing may leave a timer's
            // slot, and the sweep goes on to its end, which stops the motor.
            if (failure_.isEmpty())
                failure_ = QString::fromUtf8(error.what());
            engine_.TakeNoReply();
        }
    }
    inStep_ = false;
    if (engine_.Finished())
        Finish();
    else if (!stepTimer_.isActive())
        stepTimer_.start(0);
}

void SweepRunner::Finish()
{
    running_ = false;
    stepTimer_.stop();
    const SweepEnd end = engine_.End();
    // As after any operation: a board that did not answer leaves the polling off.
    if (end != SweepEnd::NoResponse && end != SweepEnd::Lost)
        board_.ResumeTracking();
    if (const auto field = engine_.UntrustedField())
        failure_ = QStringLiteral("a reply cannot be trusted: %1 is %2, outside %3..%4")
                       .arg(QString::fromUtf8(KeyOfField(*field).data(), static_cast<qsizetype>(KeyOfField(*field).size())))
                       .arg(engine_.StartValues()[*field])
                       .arg(config::ParameterMap[*field].minimum)
                       .arg(config::ParameterMap[*field].maximum);
    emit finished(end, end == SweepEnd::Completed || end == SweepEnd::Stopped ? QString() : failure_);
}

} // namespace evalq74::tune
