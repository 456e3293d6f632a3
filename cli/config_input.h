#pragma once

#include "cli/board_session.h"
#include "files/config_file.h"

#include <QString>

#include <string_view>

namespace evalq74::cli {

/// Reads a configuration file for unattended use: a file that cannot be read or that
/// ConfigFileProblem finds unfit for it is refused with a usage error of command naming it. "-" reads
/// standard input.
files::ConfigValues ReadCheckedConfigFile(std::string_view command, const QString& path);

/// Puts values into window's controls as File > Load does.
void LoadIntoWindow(OfflineWindow& window, const files::ConfigValues& values);

} // namespace evalq74::cli
