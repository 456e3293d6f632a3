/*
 * Runs a sweep as a state machine that hands out one board request at a time. The caller
 * alternates Next with TakeReply or TakeNoReply, and passes in the time, until Next returns
 * nothing. Ordered reads and writes wait in a queue, and the stage advances only once that queue
 * is empty and its last request has been answered. Each point goes through setting, settling and
 * dwelling; every normal way out leads through an ending that stops the motor and restores a
 * changed field.
 */
#include "tune/sweep_engine.h"

#include "config/calculators.h"
#include "config/parameter_map.h"
#include "config/step_dir.h"
#include "link/datagram.h"
#include "platform/tick_counter.h"

#include <stdexcept>

using namespace evalq74::config;
using namespace evalq74::platform;

namespace evalq74::tune {

namespace {

constexpr std::uint8_t ParamAcceleration = 5;
constexpr std::uint8_t ParamFluxTrim = 180;
constexpr std::uint8_t ParamLoadWatch = 206;
constexpr std::uint8_t ParamStatusFlags = 208;
// One fluxTrim read, then loadWatch and its flag this many times: loadWatch gets nearly half of
// the exchanges, and fluxTrim, which the regulation moves slowly, still a few a dwell's 100 ms.
constexpr std::size_t PairsPerFluxTrim = 8;
// 1 + 2 * 8 = 17 requests, of which 8 read loadWatch, 8 read its flag and 1 reads fluxTrim.
constexpr std::size_t SampleCycle = 1 + 2 * PairsPerFluxTrim;
constexpr std::uint32_t ProgressEveryMs = 100;

std::size_t IndexOf(std::string_view control)
{
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        if (ParameterMap[i].control == control)
            return i;
    throw std::logic_error("no such field");
}

// Looked up during static initialisation, where the exception for a missing name could not be
// caught and would end the program.
const std::size_t VSenseField = IndexOf("CbDrvConfVSense");

} // namespace

// Queues a read of every register field before anything is written, because the values found are
// the ones restored and recorded later.
SweepEngine::SweepEngine(SweepPlan plan, double rSense) : plan_(std::move(plan)), rSense_(rSense)
{
    if (plan_.values.empty())
        throw std::invalid_argument("a sweep needs at least one point");
    if (plan_.kind == SweepKind::Field && plan_.field >= ParameterMap.size())
        throw std::invalid_argument("no such field");
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        queue_.push_back({Purpose::ReadField, {cmdReadParameter, ParameterMap[i].parameter, 0}, i});
}

// Restarts the clock that settling and dwelling are measured by. The stage is set before the
// report so that the listener sees the new one.
void SweepEngine::SetStage(SweepStage stage, std::uint32_t now)
{
    stage_ = stage;
    stageStart_ = now;
    Report(now);
}

void SweepEngine::Report(std::uint32_t now)
{
    lastReport_ = now;
    if (onProgress)
        onProgress(Progress(now));
}

// The acceleration goes first so that it is already in place when the motor starts to change
// speed.
void SweepEngine::QueueRotate(std::int32_t velocity)
{
    queue_.push_back({Purpose::Motion, {cmdWriteParameter, ParamAcceleration, plan_.acceleration}});
    queue_.push_back({Purpose::Motion, {cmdRotate, 0, velocity}});
}

void SweepEngine::QueueStop()
{
    // As the Stop button: an acceleration of 0 would never stop the motor.
    const std::int32_t acceleration = plan_.acceleration > 0 ? plan_.acceleration : StopFallbackAcceleration;
    queue_.push_back({Purpose::Motion, {cmdWriteParameter, ParamAcceleration, acceleration}});
    queue_.push_back({Purpose::Motion, {cmdStop, 0, 0}});
}

// Uses point_, so the caller must have set it already. The field is written before the motor is
// told to turn.
void SweepEngine::BeginPoint()
{
    stats_ = PointStatistics();
    if (plan_.kind == SweepKind::Field) {
        const ParameterField& field = ParameterMap[plan_.field];
        queue_.push_back({Purpose::WriteField,
                          {cmdWriteParameter, field.parameter, EncodeField(field, plan_.values[point_])},
                          plan_.field});
    }
    // A field sweep that keeps turning need not start the motor again at the same velocity.
    if (point_ == 0 || !plan_.keepTurning || plan_.kind == SweepKind::Velocity)
        QueueRotate(plan_.VelocityAt(point_));
}

// Drops whatever was still waiting, then stops the motor before putting the field back to the
// value read at the start. The restore is skipped if no field write was ever handed out.
void SweepEngine::BeginEnding()
{
    queue_.clear();
    QueueStop();
    if (fieldChanged_) {
        const ParameterField& field = ParameterMap[plan_.field];
        queue_.push_back({Purpose::RestoreField,
                          {cmdWriteParameter, field.parameter, EncodeField(field, start_[plan_.field])},
                          plan_.field});
    }
}

// Slot 0 reads fluxTrim, odd slots loadWatch and even slots its flag, so slots 1 and 2, 3 and 4,
// up to 15 and 16 form pairs.
BoardRequest SweepEngine::NextSample()
{
    const std::size_t slot = sampleSlot_;
    sampleSlot_ = (sampleSlot_ + 1) % SampleCycle;
    const std::uint8_t parameter = slot == 0 ? ParamFluxTrim : (slot % 2 == 1 ? ParamLoadWatch : ParamStatusFlags);
    return {cmdReadParameter, parameter, 0};
}

// The counts matter as well as the time: even a 1 ms dwell goes on until fluxTrim and one full
// pair have been answered.
bool SweepEngine::DwellDone(std::uint32_t now) const
{
    // A point ends on a whole pair, so every loadWatch value has its flag.
    return ElapsedMs(stageStart_, now) >= plan_.dwellMs && stats_.LoadWatchCount() > 0
        && stats_.LoadWatchCount() == stats_.FlagCount() && stats_.FluxTrimCount() > 0;
}

std::optional<BoardRequest> SweepEngine::Next(std::uint32_t now)
{
    if (out_)
        throw std::logic_error("the sweep was asked for a request while one is out");
    if (!started_) {
        started_ = true;
        SetStage(SweepStage::Reading, now);
    }
    // A stop request takes effect here, between two exchanges, and only once, since a sweep
    // already ending must not have its queue rebuilt.
    if (stopAsked_ && stage_ != SweepStage::Ending && stage_ != SweepStage::Finished) {
        BeginEnding();
        SetStage(SweepStage::Ending, now);
    }
    for (;;) {
        if (stage_ == SweepStage::Finished)
            return std::nullopt;
        if (!queue_.empty()) {
            out_ = queue_.front();
            queue_.pop_front();
            // A write that gets no reply may still have reached the board.
            if (out_->purpose == Purpose::WriteField)
                fieldChanged_ = true;
            return out_->request;
        }
        switch (stage_) {
        case SweepStage::Reading:
            // Reached when all start values have been read. The first one outside its field's
            // range ends the sweep before any point begins, and since no field was written, only
            // the motor stop is queued.
            for (std::size_t i = 0; i < start_.size() && !untrusted_; ++i)
                if (start_[i] < ParameterMap[i].minimum || start_[i] > ParameterMap[i].maximum)
                    untrusted_ = i;
            if (untrusted_) {
                BeginEnding();
                SetStage(SweepStage::Ending, now);
                continue;
            }
            point_ = 0;
            BeginPoint();
            SetStage(SweepStage::Setting, now);
            continue;
        // An empty queue means the point's writes have been answered, so the settling time starts
        // from there.
        case SweepStage::Setting:
            sampleSlot_ = 0;
            SetStage(SweepStage::Settling, now);
            continue;
        case SweepStage::Settling:
            // Starting again at slot 0 makes fluxTrim the first dwell read and keeps the pairs
            // aligned, whatever slot settling had reached.
            if (ElapsedMs(stageStart_, now) >= plan_.settleMs) {
                sampleSlot_ = 0;
                stats_ = PointStatistics();
                SetStage(SweepStage::Dwelling, now);
                continue;
            }
            break;
        case SweepStage::Dwelling:
            if (DwellDone(now)) {
                const std::int32_t value = plan_.values[point_];
                // When this field is itself being swept, the current must be computed from the
                // point's own value; otherwise the value read at the start still holds.
                const int vsense = plan_.kind == SweepKind::Field && plan_.field == VSenseField ? value : start_[VSenseField];
                const std::string field = plan_.kind == SweepKind::Field ? std::string(KeyOfField(plan_.field)) : std::string();
                points_.push_back(stats_.Record(plan_.VelocityAt(point_), field, value, SenseVoltageForIndex(vsense), rSense_));
                if (onPoint)
                    onPoint(points_.back());
                if (point_ + 1 >= plan_.values.size()) {
                    BeginEnding();
                    SetStage(SweepStage::Ending, now);
                    continue;
                }
                // Stopped between points, each point's regulation starts from CS, not from
                // where the point before left it.
                if (!plan_.keepTurning)
                    QueueStop();
                ++point_;
                BeginPoint();
                SetStage(SweepStage::Setting, now);
                continue;
            }
            break;
        // The stop and any restore have been handed out and settled by now.
        case SweepStage::Ending:
            SetStage(SweepStage::Finished, now);
            return std::nullopt;
        case SweepStage::Finished:
            return std::nullopt;
        }
        // Settling or dwelling: the next status read, back to back with the last.
        if (ElapsedMs(lastReport_, now) >= ProgressEveryMs)
            Report(now);
        out_ = Pending{Purpose::Sample, NextSample()};
        return out_->request;
    }
}

void SweepEngine::TakeReply(std::span<const std::uint8_t, 4> valueBytes, std::uint32_t)
{
    if (!out_)
        throw std::logic_error("a reply the sweep did not ask for");
    // Copied and cleared before the callbacks run, so the engine no longer counts the request as
    // out when they are called.
    const Pending taken = *out_;
    out_.reset();
    switch (taken.purpose) {
    case Purpose::ReadField:
        start_[taken.field] = DecodeField(ParameterMap[taken.field], valueBytes);
        ++startReads_;
        break;
    // The field counts as restored only once the board has replied to the write.
    case Purpose::RestoreField:
        fieldChanged_ = false;
        break;
    case Purpose::WriteField:
    case Purpose::Motion:
        break;
    case Purpose::Sample: {
        const std::uint8_t parameter = taken.request.type;
        // As the polling reads them: fluxTrim and the flags in byte 7, loadWatch in bytes 6 and 7.
        const std::uint16_t value = parameter == ParamLoadWatch
            ? static_cast<std::uint16_t>(valueBytes[2] << 8 | valueBytes[3])
            : valueBytes[3];
        // Samples read while settling reach onSample but stay out of the point's statistics.
        if (stage_ == SweepStage::Dwelling) {
            if (parameter == ParamLoadWatch)
                stats_.AddLoadWatch(value);
            else if (parameter == ParamStatusFlags)
                stats_.AddFlag((value & 1) != 0);
            else
                stats_.AddFluxTrim(value);
        }
        if (onSample)
            onSample(parameter, value);
        break;
    }
    }
}

void SweepEngine::TakeNoReply()
{
    if (!out_)
        throw std::logic_error("a missing reply the sweep did not ask for");
    out_.reset();
    noResponse_ = true;
    // Still try to stop the motor and restore the field; while ending, go on with the rest of it.
    if (stage_ != SweepStage::Ending && stage_ != SweepStage::Finished) {
        // No time is passed in here, so the stage is set directly, without a report. That does no
        // harm to the progress figures, because the time left while ending is 0 regardless of the
        // stage clock.
        BeginEnding();
        stage_ = SweepStage::Ending;
    }
}

// Unlike a missing reply, this queues neither a stop nor a restore; the sweep goes straight to
// finished.
void SweepEngine::TakeLoss()
{
    out_.reset();
    queue_.clear();
    lost_ = true;
    stage_ = SweepStage::Finished;
}

// Sets a flag only, so it may be called while a request is out; the next call of Next acts on it.
void SweepEngine::Stop()
{
    stopAsked_ = true;
}

// The causes are checked in order of precedence, so a loss hides an earlier missing reply. A stop
// asked for after the last point was recorded still counts as completed.
SweepEnd SweepEngine::End() const
{
    if (lost_)
        return SweepEnd::Lost;
    if (noResponse_)
        return SweepEnd::NoResponse;
    if (untrusted_)
        return SweepEnd::Untrusted;
    return points_.size() == plan_.values.size() ? SweepEnd::Completed : SweepEnd::Stopped;
}

SweepProgress SweepEngine::Progress(std::uint32_t now) const
{
    SweepProgress progress;
    progress.stage = stage_;
    progress.point = point_;
    progress.points = plan_.values.size();
    // With 11 points, 300 ms settle and 1000 ms dwell, 100 ms into the first settling leaves 1300
    // * 11 - 100 = 14200 ms. The time spent on reads and writes outside these two stages is not
    // counted.
    const std::uint64_t perPoint = std::uint64_t{plan_.settleMs} + plan_.dwellMs;
    const std::uint32_t inStage = ElapsedMs(stageStart_, now);
    std::uint64_t left = 0;
    switch (stage_) {
    case SweepStage::Reading:
    case SweepStage::Setting:
        left = perPoint * (progress.points - point_);
        break;
    case SweepStage::Settling:
        left = perPoint * (progress.points - point_) - std::min<std::uint64_t>(inStage, plan_.settleMs);
        break;
    case SweepStage::Dwelling:
        // A dwell can overrun while it waits for a whole pair, so the elapsed time is capped to
        // keep the unsigned subtraction from wrapping.
        left = perPoint * (progress.points - point_ - 1) + (plan_.dwellMs - std::min<std::uint32_t>(inStage, plan_.dwellMs));
        break;
    case SweepStage::Ending:
    case SweepStage::Finished:
        left = 0;
        break;
    }
    // Very long plans can exceed 32 bits, so the sum is kept in 64 and capped here.
    progress.msLeft = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, UINT32_MAX));
    return progress;
}

} // namespace evalq74::tune
