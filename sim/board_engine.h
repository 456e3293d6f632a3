#pragma once

// The motor behind the simulated board, as the load measurement sees it. Every 1 ms step:
//
//   f       = |velocity| / microsteps                          full steps per second
//   I       = Vsense / Rsense * (CS' + 1) / 32 * 31/32           coil current, CS' the regulated
//                                                                scale, Vsense 0.31 V or 0.165 V
//   demand  = load + |acceleration in full steps/s^2| / AccelTorqueReference   (the ramp's;
//             acceleration 0, a jump without a ramp, costs nothing)
//   ratio   = demand * FullScaleAmps / I                         1.0: the torque this current gives
//   stalled = jammed, or ratio > PullOut (stays until ratio < ReleaseRatio * PullOut)
//   S(f)    = (1 - exp(-f / RiseSpeed)) * max(0, 1 - (f / TopSpeed)^2)
//   reading = stalled ? 0 : 1023 * S(f) * (1 - ratio / PullOut) + LwtStep * LWT
//   sample  = reading + noise,  noise bounded to +-3 sigma,
//             sigma = NoiseFloor + NoiseSpeed / max(f, NoiseSpeedFloor)
//   SFILT 1 : loadWatch = exponential mean of the samples with the time of one full step (at
//             least MinFilterSeconds) as its time constant; SFILT 0: loadWatch = the sample
//   loadWatch clamped to 0..1023; the loadWatch flag (208 bit 0, LW_TST) is set while the motor
//   turns and loadWatch < StallBand.
//
// So the reading falls linearly with load to the bottom at the pull-out torque, rises from
// standstill with speed and falls again toward TopSpeed, rises with current, and LWT shifts it:
// a higher LWT needs more load before the flag trips. The current regulation (FTMIN, FTMAX,
// FTUP, FTDN, FTIMIN) works on loadWatch every MeasurePeriod. The noise comes from a seeded
// generator, so one seed gives one run of readings for the same commands and conditions.

#include "link/datagram.h"

#include <cstdint>
#include <map>
#include <optional>
#include <random>

namespace evalq74::sim {

/// The constants of the motor model (see the formula above).
namespace motor {
/// Full steps per second at which the speed factor reaches 1 - 1/e.
inline constexpr double RiseSpeed = 50.0;
/// Full steps per second at which the back-EMF leaves nothing to measure.
inline constexpr double TopSpeed = 2000.0;
/// Torque at the pull-out point, as a multiple of the torque the current gives at ratio 1.
inline constexpr double PullOut = 1.15;
/// A stalled rotor catches up again once the demand falls under this share of the pull-out.
inline constexpr double ReleaseRatio = 0.9;
/// Acceleration in full steps/s^2 that takes the torque of full current.
inline constexpr double AccelTorqueReference = 2500.0;
/// loadWatch counts one LWT step moves the reading.
inline constexpr double LwtStep = 16.0;
/// Readings under this count set the loadWatch flag.
inline constexpr int StallBand = 32;
/// Noise in counts (one sigma) at high speed, and the part that grows as 1/speed.
inline constexpr double NoiseFloor = 4.0;
inline constexpr double NoiseSpeed = 400.0;
/// Under this many full steps per second the noise grows no further.
inline constexpr double NoiseSpeedFloor = 10.0;
/// SFILT averages over at least this long, even when a full step is shorter.
inline constexpr double MinFilterSeconds = 0.004;
/// Sense resistor of the board unless told otherwise, ohms.
inline constexpr double DefaultSenseOhms = 0.165;
/// Peak coil current at CS 31, VSENSE 0 and the default sense resistor: the torque reference.
inline constexpr double FullScaleAmps = 0.31 / DefaultSenseOhms * 31.0 / 32.0;
/// The speed factor S(f) of the formula, f in full steps per second.
double SpeedFactor(double fullStepsPerSecond);
} // namespace motor

/// Physical conditions around the simulated motor that no command sets; tests and program options change them.
struct BoardConditions {
    /// Mechanical load as a fraction of the torque at full current; negative: a built-in slowly varying load.
    double Load = -1.0;
    /// The rotor is held fast (a jam): it stalls while the step generator runs, until released.
    bool Jammed = false;
    /// Sense resistor of the board in ohms; a smaller one gives more current at the same CS.
    double SenseOhms = motor::DefaultSenseOhms;
    /// Ambient temperature of the driver chip in degrees Celsius.
    double AmbientCelsius = 25.0;
    /// A motor coil is disconnected: the open-load flag shows while the motor turns.
    bool OpenLoad = false;
    /// A motor wire touches ground: the short-to-ground protection trips while the driver is on.
    bool ShortToGround = false;
};

/// The protocol and physics of the evaluation board: answers command datagrams, moves the motor with time.
/// Not thread-safe; time is passed in as a 32-bit millisecond tick.
class BoardEngine {
public:
    /// Reply status: command executed.
    static constexpr std::uint8_t StatusOk = 100;
    /// Reply status: the command's checksum was wrong; nothing executed.
    static constexpr std::uint8_t StatusWrongChecksum = 1;
    /// Reply status: unknown command number.
    static constexpr std::uint8_t StatusInvalidCommand = 2;
    /// Reply status: unknown type or parameter number, or a write to a read-only parameter.
    static constexpr std::uint8_t StatusWrongType = 3;
    /// Reply status: value out of the command's range; nothing executed.
    static constexpr std::uint8_t StatusInvalidValue = 4;
    /// Byte 0 of every reply.
    static constexpr std::uint8_t ReplyAddress = 2;

    /// Seed of the measurement noise unless one is given.
    static constexpr std::uint32_t DefaultSeed = 20260522u;

    /// A board just powered up at tick nowMs, with its start configuration.
    explicit BoardEngine(std::uint32_t nowMs, std::uint32_t seed = DefaultSeed);

    /// Starts the measurement noise afresh from seed.
    void Reseed(std::uint32_t seed) { noise_.seed(seed); }

    /// Runs one command at tick nowMs and returns the board's reply.
    ReplyDatagram Handle(const CommandDatagram &command, std::uint32_t nowMs);

    /// Moves the simulation on to tick nowMs; an earlier tick than the last one is ignored.
    void Advance(std::uint32_t nowMs);

    /// True for a number that a read answers: a stored register field, 4, 5, or a status parameter.
    static bool IsKnownParameter(std::uint8_t number);
    /// True for the live status parameters 180, 182, 206, 207, 208 (read-only over the protocol).
    static bool IsStatusParameter(std::uint8_t number);

    /// The value a read of this parameter returns now (as of the last Advance); 0 for an unknown number.
    std::int32_t Parameter(std::uint8_t number) const;
    /// Stores a value; for a status parameter it pins the reported value until ClearStatusOverrides.
    void SetParameter(std::uint8_t number, std::int32_t value);
    /// Lets every status parameter follow the simulation again.
    void ClearStatusOverrides();

    /// Current physical conditions.
    const BoardConditions &Conditions() const { return conditions_; }
    /// Replaces the physical conditions; a load ramp under way goes on unless Load changes.
    void SetConditions(const BoardConditions &conditions);
    /// Moves the load from `from` to `to` evenly over `seconds` of simulated time, then holds `to`.
    void RampLoad(double from, double to, double seconds);
    /// The load acting now, with the built-in load or a ramp worked out.
    double LoadNow() const;
    /// True while the rotor has slipped (too much load, or jammed): loadWatch at the bottom.
    bool Stalled() const { return stalled_; }

    /// Step generator position in microsteps.
    std::int32_t Position() const;
    /// Step generator velocity in microsteps per second, signed.
    double Velocity() const { return velocity_; }
    /// True while a move or rotation is still under way.
    bool InMotion() const;
    /// True while the driver stage is switched on by cmdDriverEnable.
    bool DriverEnabled() const { return driverEnabled_; }
    /// True while a latched fault (overtemperature, short to ground) holds the driver stage off.
    bool DriverShutDown() const { return overTemperature_ || shortToGround_; }
    /// Clock frequency index 0..6 (16 MHz divided by 2 to this power).
    int ClockIndex() const { return clockIndex_; }
    /// Chip temperature in degrees Celsius.
    double TemperatureCelsius() const { return temperature_; }

private:
    enum class Mode { Velocity, Position };

    std::uint8_t Execute(const CommandDatagram &command, std::int32_t &replyValue);
    void Step(double dt);
    void FastForward(double seconds);
    void AdvanceSequencer(double moved, double dt);
    double Equilibrium() const;
    // The coil current the present current scale gives, as a fraction of full scale.
    double CurrentFraction() const;
    // Ends a move at its target: the generator stands still in velocity mode.
    void ArriveAtTarget();
    void UpdateStatus(double dt);
    std::int32_t Field(std::uint8_t number, std::int32_t lo, std::int32_t hi) const;
    int MicrostepsPerFullStep() const;
    bool StageOn() const;
    double CoilAmps() const;

    std::map<std::uint8_t, std::int32_t> stored_;
    std::map<std::uint8_t, std::int32_t> overrides_;
    BoardConditions conditions_;
    std::minstd_rand noise_{20260522u};

    std::uint32_t lastMs_;
    double simSeconds_ = 0.0;

    Mode mode_ = Mode::Velocity;
    double targetVelocity_ = 0.0;
    double position_ = 0.0;
    std::int64_t targetPosition_ = 0;
    double velocity_ = 0.0;
    double acceleration_ = 0.0;
    bool driverEnabled_ = true;
    int clockIndex_ = 0;

    double microstepPhase_ = 0.0;
    double sinceLastStep_ = 1.0;
    int current_ = 0;
    int downCount_ = 0;
    double measureClock_ = 0.0;
    double loadWatchFiltered_ = 0.0;
    int loadWatch_ = 0;
    double temperature_ = 25.0;
    bool overTemperature_ = false;
    bool shortToGround_ = false;
    bool openLoad_ = false;
    bool loadWatchFlag_ = false;
    bool stalled_ = false;
    std::optional<double> rampFrom_;
    double rampTo_ = 0.0;
    double rampStart_ = 0.0;
    double rampSeconds_ = 0.0;
};

} // namespace evalq74::sim
