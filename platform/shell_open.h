#pragma once

#include <string>
#include <system_error>

namespace evalq74::platform {

/// Asks the desktop to open address (a web address or file:// URL) in the user's default
/// handler, without waiting for it. Returns an error when no opener could be started.
std::error_code ShellOpen(const std::string& address);

} // namespace evalq74::platform
