#include "platform/shell_open.h"

#include <QProcess>
#include <QString>

namespace evalq74::platform {

std::error_code ShellOpen(const std::string& address)
{
    if (address.empty())
        return std::make_error_code(std::errc::invalid_argument);
    // The freedesktop opener picks the user's browser; started detached so that neither a
    // slow browser start nor its exit touches the program.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(address)}))
        return std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
}

} // namespace evalq74::platform
