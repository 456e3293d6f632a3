#pragma once

#include <QStringList>

#include <string_view>

namespace evalq74::cli {

/// One command of the tool: its name, a one-line summary, its help text and its runner, which
/// takes the arguments after the command's name and returns the exit status (or throws
/// CliFailure). UI thread.
struct Command {
    std::string_view name;    ///< As typed.
    std::string_view summary; ///< One line for the tool's help.
    std::string_view help;    ///< The command's --help text.
    int (*run)(const QStringList& args); ///< Runs it.
};

/// ports [DEVICE...]
extern const Command PortsCommand;
/// read DEVICE [-o FILE.Q74]
extern const Command ReadCommand;
/// apply FILE.Q74 DEVICE [--verify]
extern const Command ApplyCommand;
/// export FILE.Q74 [-o FILE.c]
extern const Command ExportCommand;
/// watch DEVICE [--seconds N] [--status] [--format csv|log]
extern const Command WatchCommand;
/// motor DEVICE enable|disable|rotate|move|stop ...
extern const Command MotorCommand;
/// set DEVICE KEY=VALUE... [--json]
extern const Command SetCommand;
/// sweep DEVICE --velocity FROM:TO:POINTS | --field KEY=FROM:TO:STEP --at-velocity V ...
extern const Command SweepCommand;
/// suggest-threshold NORMAL.csv STALL.csv [--json]
extern const Command SuggestThresholdCommand;

} // namespace evalq74::cli
