// read: the 25 reads of an Open, into a configuration file as File > Save writes it.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"

#include "config/register_ops.h"
#include "files/config_controls.h"
#include "files/config_file.h"
#include "platform/ini_profile.h"

#include <QFile>

namespace evalq74::cli {

namespace {

constexpr char Help[] = "Usage: evalq74-cli read DEVICE [-o FILE.Q74]\n"
                        "Reads the five registers field by field, as opening the port in the window\n"
                        "does, and writes them as a configuration file (.Q74) as File > Save does: to\n"
                        "stdout, or into FILE, whose other lines are kept. The [Special] keys hold a\n"
                        "fresh window's values.\n"
                        "\n"
                        "  -o, --output FILE   write the configuration file FILE\n";

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments("read", args, {{"-o", true, "--output"}});
    if (arguments.help)
        return WriteOut(Help) ? ExitSuccess : ExitFileError;
    RequirePositionals("read", arguments, 1, "DEVICE");

    OfflineWindow window;
    {
        BoardSession board(arguments.positionals[0]);
        board.Run([&] {
            for (const RegisterInfo& reg : Registers)
                GetRegister(reg.id, board.Exchange(), window.Controls, window.Fields.Refs());
        });
    }
    const files::ConfigValues values = files::ReadConfigControls(window.Controls);

    const std::optional<QString> output = arguments.Value("-o");
    if (!output) {
        platform::IniDocument document;
        files::StoreConfig(document, values);
        return WriteOut(document.Text()) ? ExitSuccess : ExitFileError;
    }
    const std::string path = QFile::encodeName(*output).toStdString();
    platform::IniDocument document;
    if (const auto error = platform::ReadIniFile(path, document); error && error != std::errc::no_such_file_or_directory)
        throw CliFailure(ExitFileError, AboutPath(*output, "cannot be read to update it: " + error.message()));
    files::StoreConfig(document, values);
    if (const auto error = platform::WriteIniFile(path, document))
        throw CliFailure(ExitFileError, AboutPath(*output, "cannot be written: " + error.message()));
    return ExitSuccess;
}

} // namespace

const Command ReadCommand{"read", "read the board's registers into a configuration file", Help, Run};

} // namespace evalq74::cli
