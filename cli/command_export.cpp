// export: a configuration file's registers as the C source of File > Export, offline.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/config_input.h"

#include "files/config_controls.h"
#include "files/export_file.h"
#include "files/register_words.h"
#include "platform/file_name.h"
#include "platform/file_write.h"

#include <QDateTime>
#include <QLocale>

namespace evalq74::cli {

namespace {

// Turns a configuration file into C source without a board. The file is loaded into in-memory
// window controls, the register fields are read from these and packed into words, and the words
// are rendered as text together with the creation date. The whole text exists before any output is
// opened, so a bad input file leaves an existing output file as it was.
constexpr char Help[] = "Usage: evalq74-cli export FILE.Q74 [-o FILE.c]\n"
                        "Loads the configuration file (\"-\": stdin) as File > Load does and writes the\n"
                        "five registers' 20-bit SPI datagrams as the C source of File > Export, to stdout\n"
                        "or into FILE.c. No board is needed. The file must hold every register key, each\n"
                        "a number in its field's range.\n"
                        "\n"
                        "  -o, --output FILE   write the C source FILE (\"-\": stdout)\n";

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments("export", args, {{"-o", true, "--output"}});
    if (arguments.help)
        return WriteOut(Help);
    RequirePositionals("export", arguments, 1, "FILE.Q74");

    OfflineWindow window;
    LoadIntoWindow(window, ReadCheckedConfigFile("export", arguments.positionals[0]));
    const files::RegisterFieldValues values = files::ReadRegisterFields(window.Controls);
    // Has to precede PackRegisters below, so that values which do not fit end in a usage error and
    // are never packed.
    if (const auto message = files::UnfitFieldMessage(values))
        throw UsageError("export", *message);

    // Kept in a variable because the string_view passed on the next line only points into these
    // bytes; they must live until the text is built.
    const QByteArray created = files::ExportCreationDate(QDateTime::currentDateTime(), QLocale::system()).toLocal8Bit();
    const std::string text = files::ExportFileText(files::PackRegisters(values),
                                                   std::string_view(created.constData(), static_cast<std::size_t>(created.size())));
    const std::optional<QString> output = arguments.Value("-o");
    // Without -o, or with "-o -", the source goes to stdout, and WriteOut supplies the exit
    // status.
    if (!output || IsStandardStream(*output))
        return WriteOut(text);
    // An error code that is set converts to true, so the branch is taken only when the write
    // failed; the tool then ends with status 5.
    if (const auto error = platform::WriteOutputFile(platform::FileNameBytes(output->toStdU16String()), text))
        throw CliFailure(ExitFileError, AboutPath(*output, "File write error! " + error.message()));
    return ExitSuccess;
}

} // namespace

const Command ExportCommand{"export", "write a configuration file's registers as C source", Help, Run};

} // namespace evalq74::cli
