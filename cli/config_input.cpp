/*
 * Turns configuration text from a named file or standard input into checked values, and puts such
 * values into an offline window's controls. Both sources fill the same document, which must pass
 * the check for unattended use before values are loaded from it; a failure on the way is thrown as
 * a usage error.
 */
#include "cli/config_input.h"

#include "cli/cli_support.h"
#include "files/config_controls.h"
#include "platform/file_name.h"
#include "platform/ini_profile.h"

#include <QFile>

#include <system_error>

#include <unistd.h>

namespace evalq74::cli {

files::ConfigValues ReadCheckedConfigFile(std::string_view command, const QString& path)
{
    platform::IniDocument document;
    if (IsStandardStream(path)) {
        QFile in;
        if (!in.open(STDIN_FILENO, QIODevice::ReadOnly))
            throw UsageError(command, "stdin: cannot read the configuration file: " + in.errorString().toStdString());
        // As a named file is: no more than the cap, so a stream without end cannot take the memory.
        const QByteArray text = in.read(static_cast<qint64>(platform::MaxIniFileSize) + 1);
        // A failed read can also leave a short or empty text, so the error state is what tells it
        // from an ordinary end of input.
        if (in.error() != QFileDevice::NoError)
            throw UsageError(command, "stdin: cannot read the configuration file: " + in.errorString().toStdString());
        // The read asked for one byte more than the cap: a text of exactly the cap passes, and
        // that extra byte is enough to refuse a longer one.
        if (static_cast<std::size_t>(text.size()) > platform::MaxIniFileSize)
            throw UsageError(command, "stdin: cannot read the configuration file: " + std::make_error_code(std::errc::file_too_large).message());
        document = platform::IniDocument(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } else if (const auto error = platform::ReadIniFile(platform::FileNameBytes(path.toStdU16String()), document)) {
        throw UsageError(command, AboutPath(path, "cannot read the configuration file: " + error.message()));
    }
    if (const auto problem = files::ConfigFileProblem(document, files::ConfigUse::Unattended))
        throw UsageError(command, AboutPath(IsStandardStream(path) ? QStringLiteral("stdin") : path, "not a usable configuration file: " + *problem));
    return files::LoadConfig(document);
}

void LoadIntoWindow(OfflineWindow& window, const files::ConfigValues& values)
{
    files::ApplyConfigControls(window.Controls, values, window.Fields.Refs());
}

} // namespace evalq74::cli
