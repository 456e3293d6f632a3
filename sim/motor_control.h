#pragma once

#include "sim/board_engine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace evalq74::sim {

/// One change of the motor's conditions, as a line of the control channel or a scenario gives it.
struct ControlCommand {
    enum class Kind { Load, LoadRamp, Ambient, OpenLoad, ShortToGround, Stall, Release };
    Kind kind = Kind::Load;
    /// Load or ambient temperature; the ramp's starting load.
    double value = 0.0;
    /// The ramp's final load.
    double to = 0.0;
    /// The ramp's duration in seconds.
    double seconds = 0.0;
    /// open-load and short-to-ground: on or off.
    bool on = false;
};

/// A parsed line: the command, or why the line is none (error); neither for a blank or # line.
struct ControlParse {
    std::optional<ControlCommand> command;
    std::string error;
};

/// The commands, one a line, for the program's help.
extern const char ControlCommandHelp[];

/// Longest control line taken, in bytes; a longer one is refused whole.
inline constexpr std::size_t MaxControlLine = 1024;

/// Reads one line: "load 0.8", "load ramp 0.2 1.0 5s", "ambient 80", "open-load on",
/// "short-to-ground off", "stall", "release".
ControlParse ParseControlCommand(std::string_view line);

/// Changes the engine's conditions as the command says; registers and the link stay untouched.
void ApplyControlCommand(BoardEngine &engine, const ControlCommand &command);

/// A timed step of a scenario: the command runs atSeconds after the board started.
struct ScenarioStep {
    double atSeconds = 0.0;
    ControlCommand command;
    /// The command as written, for the log.
    std::string text;
};

/// A parsed scenario: its steps in time order, or the first problem with its line number (error).
struct ScenarioParse {
    std::vector<ScenarioStep> steps;
    std::string error;
};

/// Reads a scenario: lines "TIME COMMAND" (TIME as 5, 5s or 500ms, never earlier than the line
/// before), blank lines and # comments.
ScenarioParse ParseScenario(std::string_view text);

} // namespace evalq74::sim
