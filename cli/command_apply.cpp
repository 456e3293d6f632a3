// apply: a configuration file written to the board as File > Load does with a port open.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/config_input.h"
#include "cli/field_keys.h"
#include "cli/json_output.h"

#include "config/register_ops.h"
#include "files/config_controls.h"

using namespace evalq74::config;

namespace evalq74::cli {

namespace {

// Writes a configuration file's register values to the board and, on request, checks that they
// arrived. The file fills an in-memory set of window controls, and the registers are sent from
// these controls, one after another in the order of Registers. With --verify the board is read
// into a second set, and the two are compared field by field. Arguments and file are checked
// before the port is opened, so bad input sends nothing. Failures leave Run as exceptions that
// carry the exit status.
constexpr char Help[] = "Usage: evalq74-cli apply FILE.Q74 DEVICE [--verify [--json]]\n"
                        "Loads the configuration file (\"-\": stdin) as the window's File > Load does and\n"
                        "writes the five registers to the board in the same datagrams and order (the\n"
                        "[Special] keys reach no board; one that is no number reads as 0, as in the\n"
                        "window). The file must hold every register key, each a number in its field's\n"
                        "range; otherwise nothing is sent.\n"
                        "\n"
                        "  --verify   read the registers back; each field that differs is listed with\n"
                        "             the file's names as \"[SECTION] Key: written W, read R\" and the\n"
                        "             exit status is 4\n"
                        "  --json     list the differences as one JSON array instead, each an object\n"
                        "             {\"section\", \"key\", \"written\", \"read\"} ([] for none)\n";

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments("apply", args, {{"--verify", false}, {"--json", false}});
    if (arguments.help)
        return WriteOut(Help);
    RequirePositionals("apply", arguments, 2, "FILE.Q74 and DEVICE");
    const bool json = arguments.Has("--json");
    if (json && !arguments.Has("--verify"))
        throw UsageError("apply", "--json lists the differences of --verify");

    OfflineWindow window;
    LoadIntoWindow(window, ReadCheckedConfigFile("apply", arguments.positionals[0]));
    // Taken from the controls rather than from the file's text, so that it has the same form as
    // the values read back and the two compare as plain integers.
    const files::RegisterFieldValues written = files::ReadRegisterFields(window.Controls);

    OpenedBoard board(arguments.positionals[1]);
    board.Run([&] {
        for (const RegisterInfo& reg : Registers)
            SetRegister(reg.id, board.Exchange(), window.Controls, window.Fields.Refs());
    });
    if (!arguments.Has("--verify"))
        return ExitSuccess;

    // A fresh set, not the one just written from: a field that the reads left unfilled would
    // otherwise still hold the written value and pass as equal.
    OfflineWindow readBack;
    board.Run([&] {
        for (const RegisterInfo& reg : Registers)
            GetRegister(reg.id, board.Exchange(), readBack.Controls, readBack.Fields.Refs());
    });
    const files::RegisterFieldValues held = files::ReadRegisterFields(readBack.Controls);
    std::string differences;
    std::string jsonDifferences;
    int count = 0;
    // One index serves ParameterMap, written and held alike. A field written as 5 and read as 7
    // adds one text line and one JSON object.
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        if (written[i] == held[i])
            continue;
        ++count;
        differences += FileFieldName(i) + ": written " + std::to_string(written[i]) + ", read " + std::to_string(held[i]) + '\n';
        const auto [section, key] = FileSectionAndKey(i);
        jsonDifferences += (jsonDifferences.empty() ? "" : ",")
            + JsonObject().String("section", section).String("key", key).Integer("written", written[i]).Integer("read", held[i]).Text();
    }
    // Comes before the test for zero differences, so that a clean JSON run still prints "[]",
    // while a clean text run prints nothing.
    if (json)
        WriteOut("[" + jsonDifferences + "]\n");
    if (count == 0)
        return ExitSuccess;
    if (!json)
        WriteOut(differences);
    // Thrown after the list is out: stdout carries the details and the message only the count,
    // such as "1 field reads" or "3 fields read".
    throw CliFailure(ExitVerifyMismatch,
                     AboutPath(board.Device(), std::to_string(count) + (count == 1 ? " field reads" : " fields read")
                                                   + " back other than written"));
}

} // namespace

const Command ApplyCommand{"apply", "write a configuration file's registers to the board", Help, Run};

} // namespace evalq74::cli
