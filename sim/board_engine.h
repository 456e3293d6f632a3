#pragma once

#include "link/datagram.h"

#include <cstdint>
#include <map>
#include <optional>
#include <random>

namespace evalq74::sim {

/// Physical conditions around the simulated motor that no command sets; tests and program options change them.
struct BoardConditions {
    /// Mechanical load as a fraction of the torque at full current; negative: a built-in slowly varying load.
    double Load = -1.0;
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

    /// A board just powered up at tick nowMs, with its start configuration.
    explicit BoardEngine(std::uint32_t nowMs);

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
    /// Replaces the physical conditions.
    void SetConditions(const BoardConditions &conditions) { conditions_ = conditions; }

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
    double LoadNow() const;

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
};

} // namespace evalq74::sim
