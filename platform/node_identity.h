#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace evalq74::platform {

/// A symbolic link itself as lstat sees it: its file system, inode and change time. A link
/// removed and made again, or replaced by a rename, differs in at least one of them.
struct LinkStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t ChangeSeconds = 0;
    std::int64_t ChangeNanoseconds = 0;

    friend bool operator==(const LinkStamp&, const LinkStamp&) = default;
};

/// The stamp of the symbolic link at path (bytes as given to open), or none when nothing is
/// there or it is no symbolic link. Any thread.
std::optional<LinkStamp> SymbolicLinkStamp(const std::string& path);

/// The absolute path of what path leads to, every link followed; empty when it leads nowhere.
/// Any thread.
std::string ResolvedPath(const std::string& path);

} // namespace evalq74::platform
