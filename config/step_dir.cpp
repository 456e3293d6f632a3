/*
 * Turns the Step/Dir panel's operations into board datagrams. RunStepDir first lets StepDirRefusal
 * check the controls, then suspends tracking, sends the datagrams and resumes tracking. Operations
 * that change the motion also store the commanded velocity in the shared ActualVelocity and
 * recalculate the speed, so that field holds what was commanded here and not a reading from the
 * board.
 */
#include "config/step_dir.h"

#include "config/calculators.h"
#include "link/datagram.h"

#include <initializer_list>
#include <utility>

namespace evalq74::config {

namespace {

const QString kAcceleration = QStringLiteral("EditStepDirAcceleration");
const QString kVelocity = QStringLiteral("EditStepDirVelocity");
const QString kPosition = QStringLiteral("EditStepDirPosition");
const QString kClock = QStringLiteral("CbClockFreq");

constexpr std::uint8_t kParamVelocity = 4;
constexpr std::uint8_t kParamAcceleration = 5;
constexpr std::uint8_t kMoveAbsolute = 0;
constexpr std::uint8_t kMoveRelative = 1;

// Names the first bad box in the order given, so a move with bad velocity and position texts
// reports the velocity. The check is needed because IntegerValue turns such text into the box's
// minimum, which for the velocity is the highest speed in the negative direction.
std::optional<QString> firstNonNumber(const ControlAccess &controls,
                                      std::initializer_list<std::pair<const QString *, const char *>> boxes)
{
    for (const auto &[name, what] : boxes)
        if (!controls.WholeNumber(*name))
            return QStringLiteral("The %1 is not a whole number!").arg(QLatin1String(what));
    return std::nullopt;
}

void move(std::uint8_t type, BoardExchange &link, ControlAccess &controls, const DriverFields &fields)
{
    const int velocity = controls.IntegerValue(kVelocity);
    // The move datagram carries only the position, so velocity and acceleration are written before
    // it.
    link.Exchange(cmdWriteParameter, kParamVelocity, velocity);
    link.Exchange(cmdWriteParameter, kParamAcceleration, controls.IntegerValue(kAcceleration));
    link.Exchange(cmdMove, type, controls.IntegerValue(kPosition));
    fields.ActualVelocity = velocity;
    RecalculateSpeed(controls, fields);
}

} // namespace

std::optional<QString> StepDirRefusal(StepDirOperation op, const ControlAccess &controls)
{
    switch (op) {
    case StepDirOperation::Rotate:
        return firstNonNumber(controls, {{&kAcceleration, "acceleration"}, {&kVelocity, "velocity"}});
    case StepDirOperation::MoveAbs:
    case StepDirOperation::MoveRel:
        return firstNonNumber(controls,
                              {{&kVelocity, "velocity"}, {&kAcceleration, "acceleration"}, {&kPosition, "position"}});
    case StepDirOperation::ClockSelect:
        // Without a selection the index is -1, which would otherwise be sent as the clock value.
        if (controls.ListIndex(kClock) < 0)
            return QStringLiteral("No clock frequency is selected!");
        return std::nullopt;
    case StepDirOperation::Stop:
    case StepDirOperation::Enable:
    case StepDirOperation::Disable:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> RunStepDir(StepDirOperation op, BoardExchange &link, ControlAccess &controls,
                                  const DriverFields &fields)
{
    // Has to come before SuspendTracking, because this return does not pass ResumeTracking.
    if (auto refusal = StepDirRefusal(op, controls))
        return refusal;

    link.SuspendTracking();
    switch (op) {
    case StepDirOperation::Rotate: {
        // The rotate datagram carries only the velocity, so the acceleration is written first.
        link.Exchange(cmdWriteParameter, kParamAcceleration, controls.IntegerValue(kAcceleration));
        const int velocity = controls.IntegerValue(kVelocity);
        link.Exchange(cmdRotate, 0, velocity);
        fields.ActualVelocity = velocity;
        RecalculateSpeed(controls, fields);
        break;
    }
    case StepDirOperation::Stop: {
        // Text that is no number reads as the box's minimum, 0, and takes the fallback just as a
        // typed 0 does; a typed 500 is sent as 500.
        const int acceleration = controls.IntegerValue(kAcceleration);
        link.Exchange(cmdWriteParameter, kParamAcceleration, acceleration > 0 ? acceleration : StopFallbackAcceleration);
        link.Exchange(cmdStop, 0, 0);
        fields.ActualVelocity = 0;
        RecalculateSpeed(controls, fields);
        break;
    }
    case StepDirOperation::MoveAbs:
        move(kMoveAbsolute, link, controls, fields);
        break;
    case StepDirOperation::MoveRel:
        move(kMoveRelative, link, controls, fields);
        break;
    case StepDirOperation::Enable:
        link.Exchange(cmdDriverEnable, 0, 1);
        break;
    case StepDirOperation::Disable:
        link.Exchange(cmdDriverEnable, 0, 0);
        break;
    case StepDirOperation::ClockSelect:
        // The list index itself is the value sent; -1 was refused above.
        link.Exchange(cmdClockSelect, 0, controls.ListIndex(kClock));
        break;
    }
    link.ResumeTracking();
    return std::nullopt;
}

} // namespace evalq74::config
