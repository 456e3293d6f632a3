// motor: the Step/Dir tab's operations, with the window's datagrams.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"

#include "config/step_dir.h"

#include <climits>

using namespace evalq74::config;

namespace evalq74::cli {

namespace {

// Runs one motor operation on the board from the command line. The operation's name is looked up
// in a table that tells which number and options it takes; FillBoxes then checks the numbers and
// puts them into in-memory Step/Dir boxes, from which the operation is run. Lookup, number checks
// and the operation's own refusal all come before the port is opened, so a rejected command line
// sends nothing.
constexpr char Help[] = "Usage: evalq74-cli motor DEVICE enable\n"
                        "       evalq74-cli motor DEVICE disable\n"
                        "       evalq74-cli motor DEVICE rotate VEL [--acc A]\n"
                        "       evalq74-cli motor DEVICE move POS [--rel] --vel V [--acc A]\n"
                        "       evalq74-cli motor DEVICE stop [--acc A]\n"
                        "Runs one button of the window's Step/Dir tab with the same datagrams: Enable,\n"
                        "Disable, Rotate at VEL pps (negative: the other way), Move (abs) to POS\n"
                        "microsteps or Move (rel) by POS, Stop. Every number must be a whole number in\n"
                        "the range of its box in the window; otherwise nothing is sent.\n"
                        "\n"
                        "  --acc A   acceleration in pps/s, 0 to 131000 (default 65535, the fastest\n"
                        "            ramp, which Stop also uses when A is 0)\n"
                        "  --vel V   velocity of a move in pps, -131000 to 131000 (needed by move)\n"
                        "  --rel     move by POS from the present position (Move (rel))\n";

constexpr char Name[] = "motor";

const QString Acceleration = QStringLiteral("EditStepDirAcceleration");
const QString Velocity = QStringLiteral("EditStepDirVelocity");
const QString Position = QStringLiteral("EditStepDirPosition");

// One row per word the user can type. The value text does two jobs: it names the missing argument
// in the message, and being empty it tells Run that no third positional belongs to the operation.
struct Operation {
    std::string_view name;
    StepDirOperation op;
    std::string_view value; // the number after the operation's name, empty for none
    bool acceleration;      // takes --acc
};

// Relative moves have no row of their own: "move" stands here as MoveAbs, and Run turns it into
// MoveRel when --rel is given.
constexpr Operation Operations[] = {
    {"enable", StepDirOperation::Enable, "", false}, {"disable", StepDirOperation::Disable, "", false},
    {"rotate", StepDirOperation::Rotate, "VEL", true}, {"move", StepDirOperation::MoveAbs, "POS", true},
    {"stop", StepDirOperation::Stop, "", true},
};

// Fills the Step/Dir boxes as a user types them, after checking each number against its box.
void FillBoxes(OfflineWindow& window, const Operation& op, const Arguments& arguments)
{
    // True for relative moves too, since op is the table's row and not the operation Run finally
    // picks.
    const bool move = op.op == StepDirOperation::MoveAbs;
    // The parser accepts every option for every operation, so one that would have no effect is
    // refused here instead of being silently dropped.
    if (!move && (arguments.Value("--vel") || arguments.Has("--rel")))
        throw UsageError(Name, "--vel and --rel belong to move");
    if (!op.acceleration && arguments.Value("--acc"))
        throw UsageError(Name, "--acc does not belong to " + std::string(op.name));

    // The fallback applies only when --acc is absent. An explicit "--acc 0" is in range and
    // reaches the box as 0.
    const std::int32_t acceleration = arguments.Value("--acc")
        ? ParseWholeNumber(Name, *arguments.Value("--acc"), 0, StepDirMaxAcceleration, "A")
        : StopFallbackAcceleration;
    window.Controls.SetText(Acceleration, QString::number(acceleration));
    // Index 2 exists because Run has already required three positionals for this operation. In
    // "motor DEVICE rotate -500" the parser keeps -500 as a positional, so it arrives here and not
    // as an unknown option.
    if (op.op == StepDirOperation::Rotate)
        window.Controls.SetText(Velocity, QString::number(ParseWholeNumber(Name, arguments.positionals[2],
                                                                           -StepDirMaxVelocity, StepDirMaxVelocity, "VEL")));
    if (move) {
        // A velocity has no default, unlike the acceleration: a move without one is refused.
        const auto velocity = arguments.Value("--vel");
        if (!velocity)
            throw UsageError(Name, "move needs --vel V");
        window.Controls.SetText(Velocity, QString::number(ParseWholeNumber(Name, *velocity, -StepDirMaxVelocity,
                                                                           StepDirMaxVelocity, "V")));
        // The position may use the full signed 32-bit range, for absolute and relative moves
        // alike.
        window.Controls.SetText(Position,
                                QString::number(ParseWholeNumber(Name, arguments.positionals[2], INT32_MIN, INT32_MAX, "POS")));
    }
}

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments(Name, args, {{"--acc", true}, {"--vel", true}, {"--rel", false}});
    if (arguments.help)
        return WriteOut(Help);
    // Only a minimum can be checked at this point, because the exact count depends on the
    // operation, which is itself the second positional.
    if (arguments.positionals.size() < 2)
        throw UsageError(Name, "missing DEVICE and an operation (enable, disable, rotate, move, stop)");
    const std::string opName = arguments.positionals[1].toStdString();
    // Points into the constant table, so it stays valid after the loop; null means that no row has
    // this name.
    const Operation* op = nullptr;
    for (const Operation& candidate : Operations)
        if (candidate.name == opName)
            op = &candidate;
    if (op == nullptr)
        throw UsageError(Name, "unknown operation " + opName + " (enable, disable, rotate, move, stop)");
    // "enable" has an empty value and needs exactly 2 positionals, "rotate" has VEL and needs 3. A
    // surplus number after "stop" is therefore an error too.
    RequirePositionals(Name, arguments, op->value.empty() ? 2 : 3, op->value);

    OfflineWindow window;
    FillBoxes(window, *op, arguments);
    const StepDirOperation operation =
        op->op == StepDirOperation::MoveAbs && arguments.Has("--rel") ? StepDirOperation::MoveRel : op->op;
    // Asked with the final operation and after the boxes are filled, since the answer depends on
    // both, and before the port is opened.
    if (const auto refusal = StepDirRefusal(operation, window.Controls))
        throw UsageError(Name, refusal->toStdString());

    OpenedBoard board(arguments.positionals[0]);
    board.Run([&] { RunStepDir(operation, board.Exchange(), window.Controls, window.Fields.Refs()); });
    return ExitSuccess;
}

} // namespace

const Command MotorCommand{"motor", "run a Step/Dir operation: enable, disable, rotate, move, stop", Help, Run};

} // namespace evalq74::cli
