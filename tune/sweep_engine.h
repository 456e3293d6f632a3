#pragma once

#include "tune/point_record.h"
#include "tune/run_file.h"
#include "tune/sweep_plan.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace evalq74::tune {

/// One command datagram of the sweep (address 1, motor 0).
struct BoardRequest {
    std::uint8_t command = 0;
    std::uint8_t type = 0;
    std::int32_t value = 0;

    friend bool operator==(const BoardRequest&, const BoardRequest&) = default;
};

/// Where a sweep is.
enum class SweepStage : std::uint8_t {
    Reading,  ///< Reading the register fields as they are before anything changes.
    Setting,  ///< Writing the point's field, starting the motor at the point's velocity.
    Settling, ///< Waiting for the motor and the regulation to settle (samples are shown, not recorded).
    Dwelling, ///< Recording the point.
    Ending,   ///< Stopping the motor and writing the swept field back.
    Finished, ///< Nothing more to send.
};

/// How a sweep ended.
enum class SweepEnd : std::uint8_t {
    Completed,  ///< Every point recorded, motor stopped, field restored.
    Stopped,    ///< Stopped by its user before the last point; motor stopped, field restored.
    NoResponse, ///< The board did not answer; the stop and the restore were tried all the same.
    Lost,       ///< The link to the board was lost; nothing more could be sent.
    Untrusted,  ///< A field read at the start lies outside its range; the motor was stopped, nothing written.
};

/// Where a sweep is, for a progress display.
struct SweepProgress {
    SweepStage stage = SweepStage::Reading;
    /// The point under way (0-based) and the number of points.
    std::size_t point = 0;
    std::size_t points = 0;
    /// Estimated milliseconds until the last point is recorded.
    std::uint32_t msLeft = 0;
};

/// The sweep as a state machine with time passed in; it needs no board, no clock and no event
/// loop, so whoever drives it (the tool, a window) decides how exchanges and waits happen.
///
/// The driver asks Next for the request to send and hands its reply to TakeReply (or tells
/// TakeNoReply / TakeLoss); never two requests at a time. Between requests it may return to its
/// event loop for as long as it likes: the stages are timed by the ticks it passes in. The
/// sweep reads every register field first, then per point: writes the swept field alone (a
/// field sweep), writes the acceleration and Rotates at the point's velocity, samples for
/// settle ms without recording (a window shows them), then records fluxTrim (180), loadWatch (206) and the
/// loadWatch flag (208 bit 0) back to back for dwell ms, and stops the motor before the next
/// point unless keepTurning. A field read outside its range at the start (a list index past
/// its items) ends the sweep before anything is written, as no run or restore could use it.
/// On every way out (the end, Stop, a missing reply) it stops the
/// motor and writes the swept field back to the value it read at the start; after a loss it
/// sends nothing more.
class SweepEngine {
public:
    /// A sweep of plan (values not empty) with the sense resistor rSense (ohms, above 0).
    SweepEngine(SweepPlan plan, double rSense);

    /// Called with each point's record as soon as it is complete.
    std::function<void(const PointRecord&)> onPoint;
    /// Called when the stage or the point changes, and every 100 ms or so while sampling.
    std::function<void(const SweepProgress&)> onProgress;
    /// Called with each status value read (parameter 180, 206 or 208 and its value), recorded or not.
    std::function<void(std::uint8_t parameter, std::uint16_t value)> onSample;

    /// The request to send at tick now, or none once the sweep is finished. Calling it while a
    /// request is out is a logic error.
    std::optional<BoardRequest> Next(std::uint32_t now);
    /// The reply's value bytes (4..7) to the request Next gave.
    void TakeReply(std::span<const std::uint8_t, 4> valueBytes, std::uint32_t now);
    /// The request Next gave had no reply in time: the sweep goes to its end (or on with it).
    void TakeNoReply();
    /// The link is gone: the sweep is finished, nothing more is sent.
    void TakeLoss();
    /// Ends the sweep early: after the reply now awaited, the motor is stopped and the field restored.
    void Stop();

    bool Finished() const { return stage_ == SweepStage::Finished; }
    /// How it ended (meaningful once Finished).
    SweepEnd End() const;
    SweepProgress Progress(std::uint32_t now) const;
    const SweepPlan& Plan() const { return plan_; }
    double RSense() const { return rSense_; }
    /// The register fields as read at the start (complete once StartValuesRead).
    const RegisterValues& StartValues() const { return start_; }
    /// Every register field was read at the start, so StartValues describe the run.
    bool StartValuesRead() const { return startReads_ == start_.size(); }
    /// The points recorded so far.
    const std::vector<PointRecord>& Points() const { return points_; }
    /// Untrusted: the first field read outside its range (its index in config::ParameterMap).
    std::optional<std::size_t> UntrustedField() const { return untrusted_; }
    /// The swept field was written and is not yet known to be written back.
    bool FieldChanged() const { return fieldChanged_; }

private:
    enum class Purpose : std::uint8_t { ReadField, WriteField, Motion, Sample, RestoreField };
    struct Pending {
        Purpose purpose;
        BoardRequest request;
        std::size_t field = 0;
    };

    void BeginPoint();
    void BeginEnding();
    void SetStage(SweepStage stage, std::uint32_t now);
    void QueueRotate(std::int32_t velocity);
    void QueueStop();
    BoardRequest NextSample();
    bool DwellDone(std::uint32_t now) const;
    void Report(std::uint32_t now);

    SweepPlan plan_;
    double rSense_;
    SweepStage stage_ = SweepStage::Reading;
    bool started_ = false;
    std::deque<Pending> queue_;
    std::optional<Pending> out_;
    std::size_t point_ = 0;
    std::uint32_t stageStart_ = 0;
    std::uint32_t lastReport_ = 0;
    std::size_t sampleSlot_ = 0;
    PointStatistics stats_;
    RegisterValues start_{};
    std::size_t startReads_ = 0;
    std::vector<PointRecord> points_;
    bool fieldChanged_ = false;
    bool stopAsked_ = false;
    bool noResponse_ = false;
    bool lost_ = false;
    std::optional<std::size_t> untrusted_;
};

} // namespace evalq74::tune
