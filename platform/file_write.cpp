#include "platform/file_write.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace evalq74::platform {

namespace {

class FileErrorCategoryImpl final : public std::error_category
{
public:
    const char* name() const noexcept override { return "evalq74 file"; }
    std::string message(int value) const override
    {
        return value == static_cast<int>(FileError::NotRegularFile) ? "not a regular file" : "file error";
    }
    std::error_condition default_error_condition(int value) const noexcept override
    {
        if (value == static_cast<int>(FileError::NotRegularFile))
            return std::errc::invalid_argument;
        return {value, *this};
    }
};

std::error_code LastError()
{
    return {errno, std::generic_category()};
}

std::error_code WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::string Folder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1);
}

// The file a path names through symbolic links, also when the last link points nowhere yet, so
// that a replacement lands where the link points and a dangling link creates its target.
std::string LinkTarget(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const auto n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(n));
        path = target.starts_with('/') ? target : Folder(path) + target;
    }
    return path;
}

} // namespace

const std::error_category& FileErrorCategory()
{
    static const FileErrorCategoryImpl category;
    return category;
}

std::error_code make_error_code(FileError error)
{
    return {static_cast<int>(error), FileErrorCategory()};
}

std::error_code WriteFileWhole(const std::string& path, std::string_view bytes)
{
    const std::string target = LinkTarget(path);

    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    if (exists && !S_ISREG(info.st_mode))
        return FileError::NotRegularFile;
    // Replacing the file must not get round its being read-only.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return LastError();

    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // Private until it has the old file's mode.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return LastError();

    std::error_code error = WriteAll(fd, bytes);
    if (!error && exists) {
        // Keeps the owner when run with the right to; otherwise the writer owns the new file.
        [[maybe_unused]] const int owned = ::fchown(fd, info.st_uid, info.st_gid);
        if (::fchmod(fd, info.st_mode & 07777) != 0)
            error = LastError();
    }
    if (!error && ::fsync(fd) != 0)
        error = LastError();
    if (::close(fd) != 0 && !error)
        error = LastError();
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = LastError();
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

bool IsCharacterDevice(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

std::error_code WriteOutputFile(const std::string& path, std::string_view bytes)
{
    if (!IsCharacterDevice(path))
        return WriteFileWhole(path, bytes);
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return LastError();
    std::error_code error;
    struct stat info {};
    // What turned up there between the look and the open is refused as WriteFileWhole would.
    if (::fstat(fd, &info) != 0)
        error = LastError();
    else if (!S_ISCHR(info.st_mode))
        error = FileError::NotRegularFile;
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = LastError();
    if (!error)
        error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && !error)
        error = LastError();
    return error;
}

int CreateStreamFile(const std::string& path, std::error_code& error)
{
    error.clear();
    struct stat info {};
    // Told apart before opening: a pipe without a reader would fail to open with a puzzling reason.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory) : FileError::NotRegularFile;
        return -1;
    }
    // Non-blocking and no truncation at open: what turns up there may still be a pipe or a device.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = LastError();
        return -1;
    }
    if (::fstat(fd, &info) != 0)
        error = LastError();
    else if (!S_ISREG(info.st_mode))
        error = FileError::NotRegularFile;
    else if (::ftruncate(fd, 0) != 0)
        error = LastError();
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = LastError();
    if (error) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void IgnoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace evalq74::platform
