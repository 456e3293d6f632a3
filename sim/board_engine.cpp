/*
 * Simulates a motor board that answers command datagrams and lets time pass only when it is told
 * the current tick. Handle first advances the model to the given tick and then runs the command,
 * so a command acts on up-to-date state and its effect unfolds in later steps. Advance cuts the
 * elapsed time into 1 ms steps; each moves the motor, then the sequencer, then derives load value,
 * coil current, temperature and protection flags. Stored parameters feed every step through Field,
 * which clamps them, while reads return them as written. Status values come from the model unless
 * an override pins them.
 */
#include "sim/board_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace evalq74::sim {

using namespace evalq74::link;

namespace {

// Start configuration: what the board's firmware loads at power-up, chosen so that the
// tool shows a working motor with load-dependent current reduction switched on.
constexpr std::pair<std::uint8_t, std::int32_t> StartValues[] = {
    {160, 1},   // INTPOL on
    {161, 0},   // DEDGE
    {140, 4},   // MRES 16 microsteps
    {162, 2},   // TBL 36 clocks
    {167, 4},   // TOFF
    {184, 0},   // RNDTF
    {185, 0},   // CSYNC
    {186, 0},   // CDIR
    {187, 0},   // NOSD
    {188, 20},  // HYST
    {168, 0},   // FTIMIN 1/2 CS
    {169, 1},   // FTDN
    {170, 2},   // FTMAX
    {171, 1},   // FTUP
    {172, 2},   // FTMIN
    {173, 1},   // SFILT
    {174, 4},   // LWT
    {189, 0},   // SSPD
    {6, 16},    // CS
    {175, 2},   // SLPH
    {176, 2},   // SLPL
    {177, 0},   // DISS2G
    {178, 0},   // TS2G
    {179, 0},   // VSENSE 1/18 VDD
    {183, 0},   // SDOFF
    {4, 2000},  // move velocity, pps
    {5, 5000},  // acceleration, pps/s
};

// Computed by the model, so cmdWriteParameter refuses them and SetParameter puts them in
// overrides_ instead of stored_.
constexpr std::uint8_t StatusParameters[] = {180, 182, 206, 207, 208};

constexpr double StepSeconds = 0.001;
// Gaps longer than this are mostly skipped analytically, so an idle board catches up fast.
constexpr double SimulatedWindowSeconds = 20.0;
constexpr double ThermalTimeConstant = 10.0;
constexpr double PreWarnCelsius = 120.0;
constexpr double ShutdownCelsius = 150.0;
// Two steps of 1 ms, so the current regulation acts on every second step.
constexpr double MeasurePeriod = 0.002;

// Both tables are indexed by a parameter clamped to 0..3 and need four entries. The first is the
// current added per low measurement, the second the number of high measurements in a row before
// the current drops by one.
constexpr int UpStepWidth[] = {1, 2, 4, 8};
constexpr int DownStepEvery[] = {32, 8, 2, 1};

} // namespace

// Expects f in full steps per second, not negative. The result is 0 at standstill and again from
// TopSpeed upwards, where the max keeps it from going negative.
double motor::SpeedFactor(double f)
{
    const double rise = 1.0 - std::exp(-f / RiseSpeed);
    const double top = f / TopSpeed;
    return rise * std::max(0.0, 1.0 - top * top);
}

BoardEngine::BoardEngine(std::uint32_t nowMs, std::uint32_t seed) : noise_(seed), lastMs_(nowMs)
{
    for (const auto &[number, value] : StartValues)
        stored_[number] = value;
    // Reads parameter 6 back through Field, so the start values must be stored first; the current
    // then begins at 16.
    current_ = Field(6, 0, 31);
    temperature_ = conditions_.AmbientCelsius;
}

bool BoardEngine::IsStatusParameter(std::uint8_t number)
{
    return std::find(std::begin(StatusParameters), std::end(StatusParameters), number)
           != std::end(StatusParameters);
}

bool BoardEngine::IsKnownParameter(std::uint8_t number)
{
    if (IsStatusParameter(number))
        return true;
    // The start table doubles as the list of settings: a parameter without a start value is
    // refused by both the read and the write command.
    return std::any_of(std::begin(StartValues), std::end(StartValues),
                       [number](const auto &entry) { return entry.first == number; });
}

std::int32_t BoardEngine::Field(std::uint8_t number, std::int32_t lo, std::int32_t hi) const
{
    // The chip only sees the bits of its field; out-of-range stored values act clamped.
    const auto it = stored_.find(number);
    // A parameter that was never stored counts as 0 before the clamp.
    const std::int32_t value = it == stored_.end() ? 0 : it->second;
    return std::clamp(value, lo, hi);
}

int BoardEngine::MicrostepsPerFullStep() const
{
    // The start value 4 gives 16. The clamp to 0..8 keeps the result within 1..256, never 0, so
    // callers can divide by it.
    return 1 << Field(140, 0, 8);
}

bool BoardEngine::StageOn() const
{
    // Parameter 167 at 0 turns the stage off even while the driver is enabled.
    return driverEnabled_ && !DriverShutDown() && Field(167, 0, 15) != 0;
}

void BoardEngine::SetConditions(const BoardConditions &conditions)
{
    // A ramp's target stands in Load while it runs, so a caller that keeps Load keeps the ramp.
    if (conditions.Load != conditions_.Load)
        rampFrom_.reset();
    conditions_ = conditions;
}

void BoardEngine::RampLoad(double from, double to, double seconds)
{
    // A ramp without duration becomes a plain jump, which also keeps LoadNow from dividing by
    // zero.
    if (seconds <= 0.0) {
        rampFrom_.reset();
        conditions_.Load = to;
        return;
    }
    rampFrom_ = from;
    rampTo_ = to;
    // The start is taken in simulated time, so a fast-forwarded gap moves the ramp along too.
    rampStart_ = simSeconds_;
    rampSeconds_ = seconds;
    conditions_.Load = to;
}

double BoardEngine::LoadNow() const
{
    if (rampFrom_) {
        // A ramp from 0.2 to 0.6 over 4 s gives 0.3 after 1 s. Once the time is up, done stays at
        // 1 and the ramp keeps returning its target until SetConditions changes Load or a new ramp
        // starts.
        const double done = std::clamp((simSeconds_ - rampStart_) / rampSeconds_, 0.0, 1.0);
        return *rampFrom_ + (rampTo_ - *rampFrom_) * done;
    }
    // A negative Load selects the built-in swell, which stays between 0.07 and 0.29.
    if (conditions_.Load >= 0.0)
        return conditions_.Load;
    // A slow swell with a faster ripple: enough to make the load graph and the current
    // regulation visible while the motor turns, yet held at the start setup's lowest current.
    const double t = simSeconds_;
    return 0.18 + 0.08 * std::sin(2.0 * std::numbers::pi * t / 6.0)
           + 0.03 * std::sin(2.0 * std::numbers::pi * t / 1.7);
}

std::int32_t BoardEngine::Position() const
{
    // Keeps the low 32 bits, so a long rotation wraps like a 32-bit register: 2147483648 reads as
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<std::int64_t>(std::llround(position_))));
}

bool BoardEngine::InMotion() const
{
    // A pending move counts as motion before its first step. Below, the target velocity does the
    // same for a rotation, and the actual velocity covers the ramp down after a stop.
    if (mode_ == Mode::Position)
        return true;
    return velocity_ != 0.0 || targetVelocity_ != 0.0;
}

std::int32_t BoardEngine::Parameter(std::uint8_t number) const
{
    if (const auto it = overrides_.find(number); it != overrides_.end())
        return it->second;
    switch (number) {
    case 180:
        return StageOn() ? current_ : 0;
    case 206:
        return loadWatch_;
    case 182:
        return static_cast<std::int32_t>(std::floor(microstepPhase_)) & 1023;
    case 208: {
        // The time without a step that counts as standstill is 2^20 clock periods: about 65.5 ms
        // at clock index 0, doubling with each index.
        const double standstill = std::ldexp(1.0, 20) / (16.0e6 / std::ldexp(1.0, clockIndex_));
        std::int32_t flags = 0;
        if (sinceLastStep_ >= standstill)
            flags |= 0x80;
        if (openLoad_)
            flags |= 0x20;
        if (shortToGround_)
            flags |= 0x08;
        if (temperature_ >= PreWarnCelsius)
            flags |= 0x04;
        if (overTemperature_)
            flags |= 0x02;
        if (loadWatchFlag_)
            flags |= 0x01;
        return flags;
    }
    case 207:
        return loadWatchFlag_ ? 1 : 0;
    default:
        break;
    }
    const auto it = stored_.find(number);
    return it == stored_.end() ? 0 : it->second;
}

// Bypasses the checks of cmdWriteParameter. A status parameter set here hides the model's value
// until ClearStatusOverrides.
void BoardEngine::SetParameter(std::uint8_t number, std::int32_t value)
{
    if (IsStatusParameter(number))
        overrides_[number] = value;
    else
        stored_[number] = value;
}

void BoardEngine::ClearStatusOverrides()
{
    overrides_.clear();
}

ReplyDatagram BoardEngine::Handle(const CommandDatagram &command, std::uint32_t nowMs)
{
    Advance(nowMs);
    // The reply carries the command's own value unless Execute replaces it; a datagram with a
    // wrong checksum is answered with 0 and never executed.
    std::int32_t value = DatagramLongValue(command);
    std::uint8_t status = StatusWrongChecksum;
    if (HasValidChecksum(command))
        status = Execute(command, value);
    else
        value = 0;
    return BuildReplyDatagram(ReplyAddress, command[0], status, command[1], value);
}

std::uint8_t BoardEngine::Execute(const CommandDatagram &command, std::int32_t &replyValue)
{
    const std::uint8_t type = command[2];
    const std::int32_t value = DatagramLongValue(command);
    switch (command[1]) {
    case cmdRotate:
        if (type != 0)
            return StatusWrongType;
        // Only the goal changes here; Step ramps the velocity towards it. Leaving Position mode
        // abandons a move still under way.
        mode_ = Mode::Velocity;
        targetVelocity_ = value;
        return StatusOk;
    case cmdStop:
        if (type != 0)
            return StatusWrongType;
        mode_ = Mode::Velocity;
        targetVelocity_ = 0.0;
        return StatusOk;
    case cmdMove:
        // A relative move counts from the present position, not from the last target: at 100 on
        // the way to 500, a move of 50 ends at 150. The 64-bit sum cannot overflow before the
        // clamp.
        if (type == 0)
            targetPosition_ = value;
        else if (type == 1)
            targetPosition_ = std::llround(position_) + value;
        else
            return StatusWrongType;
        // The board's position register is 32 bits wide.
        targetPosition_ = std::clamp<std::int64_t>(targetPosition_, INT32_MIN, INT32_MAX);
        mode_ = Mode::Position;
        return StatusOk;
    case cmdWriteParameter:
        if (!IsKnownParameter(type) || IsStatusParameter(type))
            return StatusWrongType;
        stored_[type] = value;
        // A lower limit takes hold at once; a higher one leaves the current for UpdateStatus to
        // raise.
        if (type == 6)
            current_ = std::min(current_, Field(6, 0, 31));
        return StatusOk;
    case cmdReadParameter:
        if (!IsKnownParameter(type)) {
            replyValue = 0;
            return StatusWrongType;
        }
        replyValue = Parameter(type);
        return StatusOk;
    case cmdDriverEnable:
        if (type != 0)
            return StatusWrongType;
        if (value != 0 && value != 1)
            return StatusInvalidValue;
        if (value == 0) {
            // Switching the stage off is how the latched protections are reset.
            overTemperature_ = false;
            shortToGround_ = false;
        }
        driverEnabled_ = value == 1;
        return StatusOk;
    case cmdClockSelect:
        if (type != 0)
            return StatusWrongType;
        if (value < 0 || value > 6)
            return StatusInvalidValue;
        clockIndex_ = value;
        return StatusOk;
    default:
        replyValue = 0;
        return StatusInvalidCommand;
    }
}

void BoardEngine::Advance(std::uint32_t nowMs)
{
    // The signed difference survives a tick wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. A repeated or
    // earlier tick changes nothing, and a gap of 2^31 ms or more (about 24.8 days) also looks
    // negative and is ignored.
    const auto diff = static_cast<std::int32_t>(nowMs - lastMs_);
    if (diff <= 0)
        return;
    lastMs_ = nowMs;
    double seconds = diff / 1000.0;
    // A gap of 60 s skips 40 s in one go and steps through the last 20 s, which lets current, load
    // value and flags settle again.
    if (seconds > SimulatedWindowSeconds) {
        FastForward(seconds - SimulatedWindowSeconds);
        seconds = SimulatedWindowSeconds;
    }
    // Rounded, because the floating-point quotient can land just below a whole number and
    // truncation would lose a step.
    const auto steps = static_cast<long>(std::lround(seconds / StepSeconds));
    for (long i = 0; i < steps; ++i)
        Step(StepSeconds);
}

void BoardEngine::FastForward(double seconds)
{
    simSeconds_ += seconds;
    double moved = 0.0;
    if (mode_ == Mode::Position) {
        // Taken before ArriveAtTarget overwrites the position. However far the target is, the move
        // counts as finished within the skipped time, and a rotation runs at its goal speed
        // without a ramp.
        moved = static_cast<double>(targetPosition_) - position_;
        ArriveAtTarget();
    } else {
        velocity_ = targetVelocity_;
        moved = velocity_ * seconds;
        position_ += moved;
    }
    AdvanceSequencer(moved, seconds);
    // Closed form of the heating that UpdateStatus integrates, with the current held as it is:
    // after 10 s about 63 % of the gap to equilibrium is closed.
    temperature_ = Equilibrium() + (temperature_ - Equilibrium()) * std::exp(-seconds / ThermalTimeConstant);
}

void BoardEngine::AdvanceSequencer(double moved, double dt)
{
    // With SDOFF set the chip ignores the step input, so its sequencer stands still.
    if (moved == 0.0 || Field(183, 0, 1) != 0) {
        sinceLastStep_ += dt;
        return;
    }
    const double sign = Field(186, 0, 1) == 0 ? 1.0 : -1.0;
    // A full step is 256 counts, so at 16 microsteps each microstep adds 16 and 64 of them go once
    // round the 1024.
    microstepPhase_ += sign * moved * 256.0 / MicrostepsPerFullStep();
    microstepPhase_ = std::fmod(microstepPhase_, 1024.0);
    // fmod keeps the sign of its argument, so a backward turn needs lifting into the positive
    // range.
    if (microstepPhase_ < 0)
        microstepPhase_ += 1024.0;
    sinceLastStep_ = 0.0;
}

double BoardEngine::CoilAmps() const
{
    const double senseVolts = Field(179, 0, 1) == 0 ? 0.31 : 0.165;
    // The floor keeps a sense resistance of 0 from dividing by zero. With 0.1 ohm, 0.31 V and a
    // current of 15, the result is about 1.5 A.
    const double ohms = std::max(conditions_.SenseOhms, 1e-3);
    return senseVolts / ohms * ((current_ + 1) / 32.0 * 0.96875);
}

double BoardEngine::CurrentFraction() const
{
    return CoilAmps() / motor::FullScaleAmps;
}

void BoardEngine::ArriveAtTarget()
{
    position_ = static_cast<double>(targetPosition_);
    velocity_ = 0.0;
    // Velocity mode with goal 0 holds the position in later steps and makes InMotion report false.
    mode_ = Mode::Velocity;
    targetVelocity_ = 0.0;
}

double BoardEngine::Equilibrium() const
{
    const double amps = StageOn() ? CurrentFraction() : 0.0;
    // Heating grows with the square of the current: full scale settles 80 degrees above ambient,
    // half scale 20.
    return conditions_.AmbientCelsius + 80.0 * amps * amps;
}

void BoardEngine::Step(double dt)
{
    simSeconds_ += dt;
    const double accel = Field(5, 0, INT32_MAX);

    auto approach = [&](double target) {
        if (accel <= 0.0) {
            // Acceleration 0 means no ramp: the generator jumps to the new speed.
            velocity_ = target;
            return;
        }
        // At 5000 pps/s a step changes the speed by 5 pps, so 2000 pps takes 400 steps. Landing on
        // the target when it is within reach avoids swinging around it.
        const double dv = accel * dt;
        if (std::abs(target - velocity_) <= dv)
            velocity_ = target;
        else
            velocity_ += target > velocity_ ? dv : -dv;
    };

    const double previous = position_;
    const double velocityBefore = velocity_;
    if (mode_ == Mode::Velocity) {
        approach(targetVelocity_);
        position_ += velocity_ * dt;
    } else {
        const double vmax = std::abs(static_cast<double>(Field(4, -INT32_MAX, INT32_MAX)));
        const double remaining = static_cast<double>(targetPosition_) - position_;
        if (vmax == 0.0) {
            // No move velocity: the generator has nothing to run the move with.
            mode_ = Mode::Velocity;
            targetVelocity_ = 0.0;
            approach(0.0);
        } else {
            const double direction = remaining > 0 ? 1.0 : -1.0;
            // Braking from 2000 pps at 5000 pps/s takes 400 microsteps; with one step's travel of
            // 2 as margin, braking starts at 402. A motor running away from the target brakes to 0
            // first and then turns round. If it stops short, the distance becomes 0 and it speeds
            // up again.
            const double stopDistance = accel > 0.0 ? velocity_ * velocity_ / (2.0 * accel) : 0.0;
            const bool towards = velocity_ * direction >= 0.0;
            if (towards && std::abs(remaining) > stopDistance + std::abs(velocity_) * dt)
                approach(direction * vmax);
            else
                approach(0.0);
            position_ += velocity_ * dt;
            const double after = static_cast<double>(targetPosition_) - position_;
            // Snaps onto the target when the step began within half a microstep of it or passed
            // it; otherwise the move could hunt around the target without ending.
            if (std::abs(remaining) < 0.5 || (after > 0) != (remaining > 0) || after == 0.0)
                ArriveAtTarget();
        }
    }
    // Acceleration 0 is the generator's jump without a ramp; the model lets it cost nothing.
    acceleration_ = accel > 0.0 ? (velocity_ - velocityBefore) / dt : 0.0;
    // Needs the final position, including a snap onto the target; UpdateStatus then uses this
    // step's velocity and acceleration.
    AdvanceSequencer(position_ - previous, dt);
    UpdateStatus(dt);
}

void BoardEngine::UpdateStatus(double dt)
{
    const int cs = Field(6, 0, 31);
    const bool stage = StageOn();
    const bool turning = stage && velocity_ != 0.0 && Field(183, 0, 1) == 0;

    // Without regulation the coil carries CS at once, before the load value sees the current.
    const int ftmin = Field(172, 0, 15);
    const bool regulating = turning && ftmin != 0;
    if (!regulating) {
        current_ = cs;
        downCount_ = 0;
    }

    // loadWatch after the formula at the top of board_engine.h.
    double sample = 0.0;
    if (turning) {
        using namespace motor;
        const double microsteps = MicrostepsPerFullStep();
        const double speed = std::abs(velocity_) / microsteps;
        const double demand = LoadNow() + std::abs(acceleration_) / microsteps / AccelTorqueReference;
        // The floor avoids a division by zero. Less coil current raises the ratio, so lowering the
        // current also lowers the load value, which closes the regulation loop.
        const double ratio = demand / std::max(CurrentFraction(), 1e-6);
        // Two thresholds give hysteresis: a stalled motor catches again only when the ratio falls
        // below ReleaseRatio times PullOut, so it does not flicker at the limit.
        if (conditions_.Jammed || ratio > PullOut)
            stalled_ = true;
        else if (stalled_ && ratio < ReleaseRatio * PullOut)
            stalled_ = false;
        // While stalled the sample stays 0 and pulls the load value down.
        if (!stalled_) {
            const double reading = 1023.0 * SpeedFactor(speed) * (1.0 - ratio / PullOut)
                                   + LwtStep * Field(174, -64, 63);
            // Three uniform draws on -1..1 add up to one sigma, bounded at three.
            std::uniform_real_distribution<double> unit(-1.0, 1.0);
            const double noise = unit(noise_) + unit(noise_) + unit(noise_);
            sample = reading + noise * (NoiseFloor + NoiseSpeed / std::max(speed, NoiseSpeedFloor));
        }
        if (Field(173, 0, 1) != 0) {
            // The filter spans about one full step: at 2000 pps and 16 microsteps that is 8 ms, so
            // each step closes an eighth of the gap, unless MinFilterSeconds is longer.
            const double window = std::max(MinFilterSeconds, 1.0 / std::max(speed, 1e-3));
            loadWatchFiltered_ += (sample - loadWatchFiltered_) * std::min(1.0, dt / window);
        } else {
            loadWatchFiltered_ = sample;
        }
    } else {
        stalled_ = conditions_.Jammed && stage;
        loadWatchFiltered_ = 0.0;
    }
    loadWatch_ = std::clamp(static_cast<int>(std::lround(loadWatchFiltered_)), 0, 1023);
    loadWatchFlag_ = turning && loadWatch_ < motor::StallBand;
    openLoad_ = conditions_.OpenLoad && stage && velocity_ != 0.0;

    // fluxTrim: lower the current while the load value stays high, raise it fast when the
    // load value drops under the lower threshold. FTMIN 0 switches the regulation off.
    const int minimum = Field(168, 0, 1) == 0 ? cs / 2 : cs / 4;
    if (regulating) {
        measureClock_ += dt;
        while (measureClock_ >= MeasurePeriod) {
            // Subtracting the period instead of zeroing the clock carries any remainder into the
            // next measurement.
            measureClock_ -= MeasurePeriod;
            const int lower = ftmin * 32;
            // The start values give 64 and 160; between the two the current holds and the count of
            // high readings starts over.
            const int upper = (ftmin + Field(170, 0, 15) + 1) * 32;
            if (loadWatch_ < lower) {
                current_ = std::min(cs, current_ + UpStepWidth[Field(171, 0, 3)]);
                downCount_ = 0;
            } else if (loadWatch_ > upper) {
                // Only high readings in a row count. With the start values the current drops by
                // one every 8 measurements, so from 16 to its minimum of 8 takes about 128 ms.
                if (++downCount_ >= DownStepEvery[Field(169, 0, 3)]) {
                    current_ = std::max(minimum, current_ - 1);
                    downCount_ = 0;
                }
            } else {
                downCount_ = 0;
            }
        }
        // Also applies a changed CS at once: raised from 16 to 31, the minimum becomes 15 and a
        // current of 8 jumps to it.
        current_ = std::clamp(current_, std::min(minimum, cs), cs);
    }

    temperature_ += (Equilibrium() - temperature_) * std::min(1.0, dt / ThermalTimeConstant);
    // Latched: cooling down does not clear it, only cmdDriverEnable with 0 does. If the
    // temperature is still too high when the driver is enabled again, the next step sets it again.
    if (temperature_ >= ShutdownCelsius && driverEnabled_)
        overTemperature_ = true;
    // Trips only with the driver enabled, no shutdown already in force, parameter 177 at 0 and
    // parameter 167 not 0.
    if (conditions_.ShortToGround && driverEnabled_ && !DriverShutDown() && Field(177, 0, 1) == 0
        && Field(167, 0, 15) != 0)
        shortToGround_ = true;
}

} // namespace evalq74::sim
