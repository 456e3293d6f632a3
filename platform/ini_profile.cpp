/*
 * Keeps an INI text as one string plus an ascending list of offsets, marks_, to the lines that are
 * section headers or hold a "=". Parse builds both, lookups walk only the marked lines from a
 * header to the next one, and Write edits the string in place through Splice or InsertLine, which
 * must move the marks by the same amount or later lookups would read from the wrong places.
 * ReadIniFile feeds Parse from a checked regular file, and WriteIniFile hands the joined text to
 * WriteFileWhole.
 */
#include "platform/ini_profile.h"

#include "platform/file_write.h"

#include <algorithm>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace evalq74::platform {

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// CR and LF are not blanks here: LineAt has already cut them off a line, and inside a number they
// lead to the fallback.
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

// Folds ASCII letters only and ignores the locale, so bytes of 0x80 and above must match exactly.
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

// A leading "[" is enough, with or without a closing bracket, so "[a=b" ends the section before it
// and is never looked up as a key.
bool IsSectionLine(std::string_view text)
{
    const auto t = Trim(text);
    return !t.empty() && t.front() == '[';
}

// Needs a line that IsSectionLine accepted, since it drops the first character unchecked. "[ Main
// ] ; note" gives "Main"; without a "]" the rest of the line is the name.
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
    // Only the first "=" splits, so "a=b=c" has the key "a". A commented-out "; a=1" yields the
    // name "; a", which does not match a lookup of "a".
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

// Call it straight after the failing call, before another one can overwrite errno.
std::error_code LastError()
{
    return {errno, std::generic_category()};
}

} // namespace

std::int32_t ParseProfileInteger(std::string_view text, std::int32_t fallback)
{
    text = Trim(text);
    // A bare "0x" and a signed "-0x10" both miss this branch and end as fallback at the "x" in the
    // decimal loop.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        for (const char c : text.substr(2)) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return fallback;
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // Checked after each digit, so value is at most 32 bits wide before the next
            // multiplication and cannot overflow, however many digits follow.
            if (value > 0xFFFFFFFFu)
                return fallback;
        }
        // The bit pattern is kept: "0xFFFFFFFF" gives -1 and "0x80000000" gives INT32_MIN.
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
        // One above INT32_MAX is let through because "-2147483648" passes through 2147483648
        // before its sign is applied; the range check below then refuses the unsigned form.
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
    Parse(std::string(text));
}

// Replaces all earlier state. Offsets count from the first byte after the byte order mark, and the
// forward scan leaves marks_ ascending, which the binary search in InsertLine relies on.
// "[A]\r\nx=1\r\n;c\r\n" gets the marks 0 and 5; the comment line gets none.
void IniDocument::Parse(std::string text)
{
    text_ = std::move(text);
    bom_.clear();
    marks_.clear();
    // A UTF-8 byte order mark from an editor would hide the first section's name.
    if (text_.starts_with("\xEF\xBB\xBF")) {
        bom_ = "\xEF\xBB\xBF";
        text_.erase(0, 3);
    }
    // One pass; an empty line costs a comparison or two, as a file may hold millions of them.
    const char* const first = text_.data();
    const char* const end = first + text_.size();
    const char* p = first;
    while (p < end) {
        if (*p == '\n') {
            ++p;
            continue;
        }
        if (*p == '\r') {
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        const char* stop = p;
        bool holdsKey = false;
        while (stop < end && *stop != '\r' && *stop != '\n')
            holdsKey |= *stop++ == '=';
        if (holdsKey || IsSectionLine(std::string_view(p, static_cast<std::size_t>(stop - p))))
            marks_.push_back(static_cast<std::size_t>(p - first));
        // Stops on the line end itself, which the next round consumes.
        p = stop;
    }
}

// The view points into text_, so it must not be used after an edit. A start equal to the text's
// size gives an empty line.
std::string_view IniDocument::LineAt(std::size_t start) const
{
    const std::string_view text(text_);
    const std::size_t stop = text.find_first_of("\r\n", start);
    return text.substr(start, (stop == std::string_view::npos ? text.size() : stop) - start);
}

std::size_t IniDocument::NextLineStart(std::size_t start) const
{
    std::size_t stop = start + LineAt(start).size();
    if (stop < text_.size())
        stop += (text_[stop] == '\r' && stop + 1 < text_.size() && text_[stop + 1] == '\n') ? 2 : 1;
    return stop;
}

// Exactly one line end is stepped over, so a blank line counts as a line. In "a\r\nb\r\n",
// position 6 goes back to 4, and the last line end before that is at 2, giving 3.
std::size_t IniDocument::PreviousLineStart(std::size_t position) const
{
    std::size_t p = position;
    // Steps back over the line end of the line before; a last line without one has none.
    if (p > 0 && text_[p - 1] == '\n') {
        --p;
        if (p > 0 && text_[p - 1] == '\r')
            --p;
    } else if (p > 0 && text_[p - 1] == '\r') {
        --p;
    }
    const std::size_t end = std::string_view(text_).substr(0, p).find_last_of("\r\n");
    return end == std::string_view::npos ? 0 : end + 1;
}

// Returns the first header that matches; a later section of the same name is not searched for
// further keys.
std::size_t IniDocument::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        const std::string_view line = LineAt(marks_[i]);
        if (IsSectionLine(line) && SameName(SectionName(line), section))
            return i;
    }
    return npos;
}

std::size_t IniDocument::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < marks_.size() && !IsSectionLine(LineAt(marks_[i])))
        ++i;
    return i;
}

std::size_t IniDocument::FindKey(std::size_t header, std::string_view key) const
{
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto name = KeyName(LineAt(marks_[i]));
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
    const std::string_view text = LineAt(marks_[at]);
    // FindKey matched this line through KeyName, so the "=" is certain to be there.
    auto value = Trim(text.substr(text.find('=') + 1));
    // The size check keeps a lone quote as it is. Blanks were trimmed before the quotes come off,
    // so those inside the quotes survive.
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
    // Value has already removed enclosing quotes, so a quoted "0x10" reads as 16.
    const auto value = Value(section, key);
    return value ? ParseProfileInteger(*value, fallback) : fallback;
}

// Marks are moved but neither added nor dropped, so the new bytes must still form one marked line.
// The mark at position itself stays, as that line keeps its start.
void IniDocument::Splice(std::size_t position, std::size_t length, std::string_view bytes)
{
    text_.replace(position, length, bytes);
    for (auto& mark : marks_)
        if (mark > position)
            mark = mark + bytes.size() - length;
}

void IniDocument::InsertLine(std::size_t position, std::string_view line)
{
    std::string bytes;
    if (position == text_.size() && !text_.empty() && text_.back() != '\n' && text_.back() != '\r')
        bytes = "\r\n";
    // When the last line had to be ended first, the new line starts two bytes after position, and
    // its mark must point there.
    const std::size_t lineStart = position + bytes.size();
    bytes.append(line);
    bytes.append("\r\n");
    text_.insert(position, bytes);
    // Unlike in Splice, a mark equal to position moves too, because the line that started there is
    // pushed down.
    for (auto& mark : marks_)
        if (mark >= position)
            mark += bytes.size();
    if (IsSectionLine(line) || line.find('=') != std::string_view::npos)
        marks_.insert(std::lower_bound(marks_.begin(), marks_.end(), lineStart), lineStart);
}

void IniDocument::Write(std::string_view section, std::string_view key, std::string_view rawValue)
{
    // A line end inside the value would start a line of its own: a key or section of its own.
    std::string value;
    for (const char c : rawValue)
        if (c != '\r' && c != '\n')
            value += c;
    const std::string keyLine = std::string(key) + "=" + value;

    const std::size_t header = FindSection(section);
    if (header == npos) {
        // A blank line before a new section keeps the file readable.
        if (!text_.empty() && !Trim(LineAt(PreviousLineStart(text_.size()))).empty())
            InsertLine(text_.size(), {});
        // The end is asked for anew on each call, as every insertion moves it. Adding y=2 in
        // section B to "[A]\r\nx=1" gives "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n".
        InsertLine(text_.size(), "[" + std::string(section) + "]");
        InsertLine(text_.size(), keyLine);
        return;
    }
    const std::size_t at = FindKey(header, key);
    if (at != npos) {
        const std::size_t start = marks_[at];
        const std::string_view line = LineAt(start);
        // The replacement is a string of its own, built before text_ changes, because line and the
        // key name are views into text_. Blanks around the "=" and old quotes go: Key = "1"
        // becomes Key=2.
        Splice(start, line.size(), std::string(*KeyName(line)) + "=" + value);
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay there.
    const std::size_t end = SectionEnd(header);
    // Lower limit of the walk back, so a section with no lines gets its key directly under the
    // header.
    const std::size_t bodyStart = NextLineStart(marks_[header]);
    // In "[A]\r\nx=1\r\n\r\n[B]" the walk starts at 12, passes the blank line at 10 and stops at
    // x=1, so the key goes in at 10.
    std::size_t insertAt = end < marks_.size() ? marks_[end] : text_.size();
    while (insertAt > bodyStart) {
        const std::size_t previous = PreviousLineStart(insertAt);
        if (!Trim(LineAt(previous)).empty())
            break;
        insertAt = previous;
    }
    InsertLine(insertAt, keyLine);
}

std::string IniDocument::Text() const
{
    return bom_ + text_;
}

std::error_code ReadIniFile(const std::string& path, IniDocument& document)
{
    // Emptied before anything can fail, so each error return leaves an empty document.
    document = IniDocument();
    // Non-blocking, so that opening a named pipe cannot wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return LastError();
    std::error_code error;
    std::string bytes;
    struct stat info {};
    // Asks about the open descriptor rather than the path, so the checks apply to the very file
    // that is read. Opening a directory read-only succeeds, hence its own branch.
    if (::fstat(fd, &info) != 0) {
        error = LastError();
    } else if (S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        // A device or pipe could block or never end; configuration files are regular files.
        error = FileError::NotRegularFile;
    } else if (static_cast<std::size_t>(info.st_size) > MaxIniFileSize) {
        error = std::make_error_code(std::errc::file_too_large);
    } else {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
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
            // The size from fstat may be out of date if the file grows meanwhile, so the limit is
            // enforced on the bytes actually read as well.
            if (bytes.size() > MaxIniFileSize) {
                error = std::make_error_code(std::errc::file_too_large);
                break;
            }
        }
    }
    ::close(fd);
    if (!error)
        document.Parse(std::move(bytes));
    return error;
}

std::error_code WriteIniFile(const std::string& path, const IniDocument& document)
{
    // Includes the byte order mark, which ReadIniFile counts too, so both sides apply the limit to
    // the same bytes.
    const std::string bytes = document.Text();
    if (bytes.size() > MaxIniFileSize)
        return std::make_error_code(std::errc::file_too_large);
    return WriteFileWhole(path, bytes);
}

} // namespace evalq74::platform
