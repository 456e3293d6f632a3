#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace evalq74::platform {

/// An INI value read as an integer: "0x"/"0X" followed by hexadecimal digits (up to 32 bits,
/// taken as two's complement), else an optionally signed decimal number in the 32-bit range;
/// surrounding blanks are ignored and anything else gives fallback. Any thread.
std::int32_t ParseProfileInteger(std::string_view text, std::int32_t fallback);

/// An INI text held line by line, as a private-profile API sees it: sections and keys are
/// matched ignoring ASCII case, the first match wins, and a write changes only the line of its
/// key (or adds one), so every other byte of the text stays as it was. Text is 8-bit; lines
/// added end with CR LF. Not thread-safe; any one thread.
class IniDocument
{
public:
    /// An empty document (a file that does not exist yet).
    IniDocument() = default;
    /// Parses the bytes of an INI file; LF, CR LF and a last line without end are all kept.
    explicit IniDocument(std::string_view text);

    /// The value of key in section: the text after the first "=", blanks trimmed and one pair
    /// of enclosing quotes removed; nullopt when the section or key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    /// Value, or fallback when missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    /// Value read by ParseProfileInteger, or fallback when missing or not a number.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;

    /// Sets key to value: an existing key's line becomes "Key=value" (its spelling of the key
    /// kept), a missing key is added after the last non-blank line of its section, and a missing
    /// section is appended to the end with the key. Line breaks in value are dropped.
    void Write(std::string_view section, std::string_view key, std::string_view value);

    /// The document as file bytes.
    std::string Text() const;

private:
    struct Line
    {
        std::string text; // without its line end
        std::string end;  // "\r\n", "\n", "\r" or "" for a last line without end
    };

    // Index of the section's header line, or npos.
    std::size_t FindSection(std::string_view section) const;
    // Index of the key's line within the section that starts at header, or npos.
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    // One past the section's last line.
    std::size_t SectionEnd(std::size_t header) const;
    // Inserts a CR LF line at index, ending the line before it if that had no line end.
    void InsertLine(std::size_t index, std::string text);

    std::string bom_; // a UTF-8 byte order mark the text started with, kept as it was
    std::vector<Line> lines_;
};

/// Reads the INI file at path into document. A file that does not exist gives an empty document
/// and std::errc::no_such_file_or_directory; any other failure leaves document empty too.
std::error_code ReadIniFile(const std::string& path, IniDocument& document);

/// Writes document to path. An existing file (through a symbolic link too) is replaced whole by
/// a new file written beside it and renamed over it, keeping its permission bits, so a failed
/// write never leaves it half written; where the folder takes no new file, the file is
/// rewritten in place. Returns the first failure.
std::error_code WriteIniFile(const std::string& path, const IniDocument& document);

} // namespace evalq74::platform
