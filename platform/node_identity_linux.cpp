/*
 * Reads a symbolic link's own identity, or finds where a path finally leads.
 */
#include "platform/node_identity.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace evalq74::platform {

std::optional<LinkStamp> SymbolicLinkStamp(const std::string& path)
{
    struct stat info {};
    // lstat leaves the last link unfollowed, so a dangling one still has a stamp.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return std::nullopt;
    return LinkStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::int64_t>(info.st_ctim.tv_sec), static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
}

std::string ResolvedPath(const std::string& path)
{
    // realpath may write up to PATH_MAX bytes, terminator included.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return {};
    return resolved;
}

} // namespace evalq74::platform
