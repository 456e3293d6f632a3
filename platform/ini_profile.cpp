#include "platform/ini_profile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace evalq74::platform {

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// A file picked with "All files" may be anything; past this size it is no INI file of ours,
// and reading it whole would only cost memory.
constexpr off_t MaxIniFileSize = 16 * 1024 * 1024;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

bool IsSectionLine(std::string_view text)
{
    const auto t = Trim(text);
    return !t.empty() && t.front() == '[';
}

std::string_view SectionName(std::string_view text)
{
    auto t = Trim(text);
    t.remove_prefix(1);
    const auto close = t.find(']');
    if (close != std::string_view::npos)
        t = t.substr(0, close);
    return Trim(t);
}

// The key name of a "name=value" line, or nullopt for a line that holds no key.
std::optional<std::string_view> KeyName(std::string_view text)
{
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(text.substr(0, eq));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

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

std::error_code WriteInPlace(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return LastError();
    auto error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && !error)
        error = LastError();
    return error;
}

// The file a path names, through symbolic links, so a replacement lands where the link points.
std::string ResolvedTarget(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

} // namespace

std::int32_t ParseProfileInteger(std::string_view text, std::int32_t fallback)
{
    text = Trim(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        for (const char c : text.substr(2)) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return fallback;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                return fallback;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return fallback;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return fallback;
        value = value * 10 + (c - '0');
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1)
            return fallback;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(value);
}

IniDocument::IniDocument(std::string_view text)
{
    // A UTF-8 byte order mark from an editor would hide the first section's name.
    if (text.starts_with("\xEF\xBB\xBF")) {
        bom_ = "\xEF\xBB\xBF";
        text.remove_prefix(3);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = start;
        while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n')
            ++stop;
        Line line{std::string(text.substr(start, stop - start)), {}};
        if (stop < text.size()) {
            const std::size_t endLength = (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1;
            line.end = std::string(text.substr(stop, endLength));
            stop += endLength;
        }
        lines_.push_back(std::move(line));
        start = stop;
    }
}

std::size_t IniDocument::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (IsSectionLine(lines_[i].text) && SameName(SectionName(lines_[i].text), section))
            return i;
    return npos;
}

std::size_t IniDocument::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines_.size() && !IsSectionLine(lines_[i].text))
        ++i;
    return i;
}

std::size_t IniDocument::FindKey(std::size_t header, std::string_view key) const
{
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto name = KeyName(lines_[i].text);
        if (name && SameName(*name, key))
            return i;
    }
    return npos;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const
{
    const std::size_t header = FindSection(section);
    if (header == npos)
        return std::nullopt;
    const std::size_t at = FindKey(header, key);
    if (at == npos)
        return std::nullopt;
    const std::string_view text = lines_[at].text;
    auto value = Trim(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto value = Value(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

std::int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    const auto value = Value(section, key);
    return value ? ParseProfileInteger(*value, fallback) : fallback;
}

void IniDocument::InsertLine(std::size_t index, std::string text)
{
    if (index > 0 && lines_[index - 1].end.empty())
        lines_[index - 1].end = "\r\n";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), "\r\n"});
}

void IniDocument::Write(std::string_view section, std::string_view key, std::string_view rawValue)
{
    // A line end inside the value would start a line of its own: a key or section of its own.
    std::string value;
    for (const char c : rawValue)
        if (c != '\r' && c != '\n')
            value += c;

    const std::size_t header = FindSection(section);
    if (header == npos) {
        // A blank line before a new section keeps the file readable.
        if (!lines_.empty() && !Trim(lines_.back().text).empty())
            InsertLine(lines_.size(), {});
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        InsertLine(lines_.size(), std::string(key) + "=" + value);
        return;
    }
    const std::size_t at = FindKey(header, key);
    if (at != npos) {
        const std::string name(*KeyName(lines_[at].text));
        lines_[at].text = name + "=" + value;
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay there.
    std::size_t insertAt = SectionEnd(header);
    while (insertAt > header + 1 && Trim(lines_[insertAt - 1].text).empty())
        --insertAt;
    InsertLine(insertAt, std::string(key) + "=" + value);
}

std::string IniDocument::Text() const
{
    std::string out = bom_;
    for (const auto& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

std::error_code ReadIniFile(const std::string& path, IniDocument& document)
{
    document = IniDocument();
    // Non-blocking, so that opening a named pipe cannot wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return LastError();
    std::error_code error;
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = LastError();
    } else if (S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        // A device or pipe could block or never end; configuration files are regular files.
        error = std::make_error_code(std::errc::invalid_argument);
    } else if (info.st_size > MaxIniFileSize) {
        error = std::make_error_code(std::errc::file_too_large);
    } else {
        char buffer[8192];
        for (;;) {
            const auto n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = LastError();
                break;
            }
            if (n == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > static_cast<std::size_t>(MaxIniFileSize)) {
                error = std::make_error_code(std::errc::file_too_large);
                break;
            }
        }
    }
    ::close(fd);
    if (!error)
        document = IniDocument(bytes);
    return error;
}

std::error_code WriteIniFile(const std::string& path, const IniDocument& document)
{
    const std::string bytes = document.Text();
    const std::string target = ResolvedTarget(path);

    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    if (exists && !S_ISREG(info.st_mode))
        return std::make_error_code(std::errc::invalid_argument);
    // Replacing the file must not get round its being read-only.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return LastError();

    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        // A folder that takes no new file may still hold a writable file of this name.
        if (exists && (errno == EACCES || errno == EPERM))
            return WriteInPlace(target, bytes);
        return LastError();
    }

    std::error_code error = WriteAll(fd, bytes);
    if (!error && exists) {
        if (::fchmod(fd, info.st_mode & 07777) != 0)
            error = LastError();
        // Keeps the owner when run with the right to; otherwise the writer owns the new file.
        [[maybe_unused]] const int owned = ::fchown(fd, info.st_uid, info.st_gid);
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

} // namespace evalq74::platform
