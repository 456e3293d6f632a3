// read: the 25 reads of an Open, into a configuration file as File > Save writes it.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/field_keys.h"
#include "cli/json_output.h"

#include "config/register_ops.h"
#include "files/config_controls.h"
#include "files/config_file.h"
#include "platform/file_name.h"
#include "platform/file_write.h"
#include "platform/ini_profile.h"

using namespace evalq74::config;


namespace evalq74::cli {

namespace {

// Reads the board's registers into in-memory window controls and writes the resulting
// configuration as INI text or JSON. The values are checked against their fields' ranges before
// anything is written, so a doubtful reply leaves the output untouched. Stdout gets a document
// made from nothing, while a regular file is read first and updated, which keeps its other lines.
// A character device is written like stdout, without being read.
constexpr char Help[] = "Usage: evalq74-cli read DEVICE [-o FILE.Q74] [--json]\n"
                        "Reads the five registers field by field, as opening the port in the window\n"
                        "does, and writes them as a configuration file (.Q74) as File > Save does: to\n"
                        "stdout, or into FILE, whose other lines are kept. The [Special] keys hold a\n"
                        "fresh window's values. A reply that lies outside its field's range is not\n"
                        "trusted: the field is named, nothing is written and the exit status is 6.\n"
                        "\n"
                        "  -o, --output FILE   write the configuration file FILE (\"-\": stdout)\n"
                        "  --json              write one JSON object instead: a member per section of the\n"
                        "                      file, each with its keys in the file's order and values\n";

// The values as JSON: the file's sections and keys in its order, numbers as numbers.
std::string JsonText(const files::ConfigValues& values)
{
    std::string text = "{";
    std::string_view section;
    JsonObject members;
    // Ends the section collected so far. The first call finds no section yet and adds nothing; a
    // text longer than the opening brace already has a member, so a comma goes before the next
    // one.
    auto close = [&] {
        if (section.empty())
            return;
        if (text.size() > 1)
            text += ',';
        text += JsonString(section) + ':' + members.Text();
        members = JsonObject();
    };
    // A new object starts wherever the section's name changes, so the keys of one section must
    // stand together in ConfigKeys. Keys A.x, A.y, B.z give {"A":{"x":..,"y":..},"B":{"z":..}};
    // the order A, B, A would give the member "A" twice.
    for (std::size_t i = 0; i < files::ConfigKeys.size(); ++i) {
        const files::ConfigKey& key = files::ConfigKeys[i];
        if (key.section != section) {
            close();
            section = key.section;
        }
        switch (key.type) {
        case files::ConfigValueType::Float:
            members.Real(key.key, values[i].real);
            break;
        case files::ConfigValueType::String:
            members.String(key.key, values[i].text);
            break;
        default:
            members.Integer(key.key, values[i].integer);
        }
    }
    // No change of name follows the last section, so it has to be closed here or it would be lost.
    close();
    return text + "}\n";
}

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments("read", args, {{"-o", true, "--output"}, {"--json", false}});
    if (arguments.help)
        return WriteOut(Help);
    RequirePositionals("read", arguments, 1, "DEVICE");

    const std::optional<QString> output = arguments.Value("-o");
    // "--json -o -" passes, as it names stdout anyway; a real file name is refused before the port
    // is opened.
    if (arguments.Has("--json") && output && !IsStandardStream(*output))
        throw UsageError("read", "--json writes to stdout only");

    OfflineWindow window;
    {
        // Lives only in this block, so the session with the board is over before any output is
        // written, however slowly that is taken.
        OpenedBoard board(arguments.positionals[0]);
        board.Run([&] {
            for (const RegisterInfo& reg : Registers)
                GetRegister(reg.id, board.Exchange(), window.Controls, window.Fields.Refs());
        });
        // A board holds only values in range: one outside is a reply meant for another request.
        if (const auto outside = FieldOutsideRange(files::ReadRegisterFields(window.Controls)))
            throw CliFailure(ExitUntrustedReply,
                             AboutPath(board.Device(), "a reply cannot be trusted: " + *outside + "; nothing was written"));
    }
    // Covers the whole file, not just the registers: controls that the reads above did not fill
    // still have their fresh values.
    const files::ConfigValues values = files::ReadConfigControls(window.Controls);

    if (arguments.Has("--json"))
        return WriteOut(JsonText(values));
    if (!output || IsStandardStream(*output)) {
        platform::IniDocument document;
        files::StoreConfig(document, values);
        return WriteOut(document.Text());
    }
    const std::string path = platform::FileNameBytes(output->toStdU16String());
    platform::IniDocument document;
    // A device (/dev/null, a terminal) has no lines of its own to keep: it takes the text as stdout would.
    const bool device = platform::IsCharacterDevice(path);
    // A file that does not exist yet is no failure: the document stays empty and the file is made
    // from the values alone. Any other read error stops here, because writing would then lose
    // lines that could not be read.
    if (const auto error = device ? std::error_code() : platform::ReadIniFile(path, document);
        error && error != std::errc::no_such_file_or_directory)
        throw CliFailure(ExitFileError, AboutPath(*output, "cannot be read to update it: " + error.message()));
    // Must come after the read, so that the board's values go on top of the file's old ones.
    files::StoreConfig(document, values);
    // Both writers return an error code, so one message and status 5 serve the device and the
    // regular file.
    if (const auto error = device ? platform::WriteOutputFile(path, document.Text()) : platform::WriteIniFile(path, document))
        throw CliFailure(ExitFileError, AboutPath(*output, "cannot be written: " + error.message()));
    return ExitSuccess;
}

} // namespace

// The way to Help and Run from outside, as both are local to this file.
const Command ReadCommand{"read", "read the board's registers into a configuration file", Help, Run};

} // namespace evalq74::cli
