// apply: a configuration file written to the board as File > Load does with a port open.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/config_input.h"

#include "config/register_ops.h"
#include "files/config_controls.h"

namespace evalq74::cli {

namespace {

constexpr char Help[] = "Usage: evalq74-cli apply FILE.Q74 DEVICE [--verify]\n"
                        "Loads the configuration file as the window's File > Load does and writes the\n"
                        "five registers to the board in the same datagrams and order (the [Special]\n"
                        "keys reach no board). The file must hold every register key, each a number in\n"
                        "its field's range; otherwise nothing is sent.\n"
                        "\n"
                        "  --verify   read the registers back; each field that differs is listed as\n"
                        "             \"REGISTER FIELD: written W, read R\" and the exit status is 4\n";

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments("apply", args, {{"--verify", false}});
    if (arguments.help)
        return WriteOut(Help) ? ExitSuccess : ExitFileError;
    RequirePositionals("apply", arguments, 2, "FILE.Q74 and DEVICE");

    OfflineWindow window;
    LoadIntoWindow(window, ReadCheckedConfigFile("apply", arguments.positionals[0]));
    const files::RegisterFieldValues written = files::ReadRegisterFields(window.Controls);

    BoardSession board(arguments.positionals[1]);
    board.Run([&] {
        for (const RegisterInfo& reg : Registers)
            SetRegister(reg.id, board.Exchange(), window.Controls, window.Fields.Refs());
    });
    if (!arguments.Has("--verify"))
        return ExitSuccess;

    OfflineWindow readBack;
    board.Run([&] {
        for (const RegisterInfo& reg : Registers)
            GetRegister(reg.id, board.Exchange(), readBack.Controls, readBack.Fields.Refs());
    });
    const files::RegisterFieldValues held = files::ReadRegisterFields(readBack.Controls);
    std::string differences;
    int count = 0;
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        if (written[i] == held[i])
            continue;
        ++count;
        differences += std::string(RegisterInfoOf(ParameterMap[i].reg).name) + ' ' + std::string(ParameterMap[i].mnemonic)
            + ": written " + std::to_string(written[i]) + ", read " + std::to_string(held[i]) + '\n';
    }
    if (count == 0)
        return ExitSuccess;
    WriteOut(differences);
    throw CliFailure(ExitVerifyMismatch,
                     AboutPath(board.Device(), std::to_string(count) + (count == 1 ? " field reads" : " fields read")
                                                   + " back other than written"));
}

} // namespace

const Command ApplyCommand{"apply", "write a configuration file's registers to the board", Help, Run};

} // namespace evalq74::cli
