#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace evalq74::platform {

/// Errors of the file operations that the system has no number for.
enum class FileError {
    NotRegularFile = 1, ///< a pipe, device or socket where a file was asked for (equals errc::invalid_argument)
};

/// The category of FileError.
const std::error_category& FileErrorCategory();

/// A FileError as an error code ("not a regular file").
std::error_code make_error_code(FileError error);

/// Replaces the file at path (bytes as given to open) with bytes, whole or not at all: they go
/// into a new file beside the target, every write, the sync and the close are checked, and only
/// then is it renamed over the target. A symbolic link is followed to its target (a dangling one
/// creates it); an existing file keeps its permission bits (and its owner where allowed to).
/// A directory, a pipe, a device or a read-only file is refused. On any failure the old file is
/// as it was and nothing is left beside it. Returns the first failure. Any thread.
std::error_code WriteFileWhole(const std::string& path, std::string_view bytes);

/// Writes bytes to path as a command's output: a character device (/dev/null, a terminal) is
/// written straight, as it is no file to replace (opened without blocking or becoming a
/// controlling terminal, then written whole); anything else as WriteFileWhole does, so a pipe
/// or socket is refused. Returns the first failure. Any thread.
std::error_code WriteOutputFile(const std::string& path, std::string_view bytes);

/// Whether path names a character device, through links.
bool IsCharacterDevice(const std::string& path);

/// Creates path empty for a stream written from its start, or empties the regular file there,
/// without ever blocking: a pipe, device or socket is refused (FileError::NotRegularFile), as is
/// a directory. Returns the descriptor (close-on-exec, writes blocking as on any file; the caller
/// closes it) or -1 with error set. Any thread.
int CreateStreamFile(const std::string& path, std::error_code& error);

/// Makes a write to a pipe whose reader has gone fail with EPIPE instead of ending the program.
void IgnoreBrokenPipe();

} // namespace evalq74::platform

template <>
struct std::is_error_code_enum<evalq74::platform::FileError> : std::true_type
{
};
