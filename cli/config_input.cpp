#include "cli/config_input.h"

#include "cli/cli_support.h"
#include "files/config_controls.h"
#include "platform/ini_profile.h"

#include <QFile>

namespace evalq74::cli {

files::ConfigValues ReadCheckedConfigFile(std::string_view command, const QString& path)
{
    platform::IniDocument document;
    if (const auto error = platform::ReadIniFile(QFile::encodeName(path).toStdString(), document))
        throw UsageError(command, AboutPath(path, "cannot read the configuration file: " + error.message()));
    if (const auto problem = files::ConfigFileProblem(document))
        throw UsageError(command, AboutPath(path, "not a usable configuration file: " + *problem));
    return files::LoadConfig(document);
}

void LoadIntoWindow(OfflineWindow& window, const files::ConfigValues& values)
{
    files::ApplyConfigControls(window.Controls, values, window.Fields.Refs());
}

} // namespace evalq74::cli
