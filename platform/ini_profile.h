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
    friend std::error_code ReadIniFile(const std::string& path, IniDocument& document);

    // Takes the bytes without copying them.
    void Parse(std::string text);
    // The line that starts at start, without its line end.
    std::string_view LineAt(std::size_t start) const;
    // Where the line after the one starting at start begins (the text's size after the last).
    std::size_t NextLineStart(std::size_t start) const;
    // Where the line before position begins; position is a line start or the text's size.
    std::size_t PreviousLineStart(std::size_t position) const;
    // Index into marks_ of the section's header line, or npos.
    std::size_t FindSection(std::string_view section) const;
    // Index into marks_ of the next header after the one at header, or marks_.size().
    std::size_t SectionEnd(std::size_t header) const;
    // Index into marks_ of the key's line within the section whose header is at header, or npos.
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    // Replaces length bytes at position with bytes, moving the marks behind them.
    void Splice(std::size_t position, std::size_t length, std::string_view bytes);
    // Inserts a CR LF line at position (a line start or the end), ending the last line first if
    // it had no line end.
    void InsertLine(std::size_t position, std::string_view line);

    std::string bom_;  // a UTF-8 byte order mark the text started with, kept as it was
    std::string text_; // the bytes after it, as read and written
    // Starts of the lines that are section headers or hold a "=": the only lines a lookup reads,
    // so blank and comment lines cost no memory beyond their bytes.
    std::vector<std::size_t> marks_;
};

/// Largest configuration file read, bytes; nothing larger is read or written.
inline constexpr std::size_t MaxIniFileSize = 16 * 1024 * 1024;

/// Reads the INI file at path into document. A file that does not exist gives an empty document
/// and std::errc::no_such_file_or_directory; a directory is_a_directory, a pipe or device
/// FileError::NotRegularFile (without blocking), a file over MaxIniFileSize file_too_large; any
/// failure leaves document empty. Reads in blocks into one buffer: memory is the file's size.
std::error_code ReadIniFile(const std::string& path, IniDocument& document);

/// Writes document to path whole or not at all (WriteFileWhole); a text over MaxIniFileSize is
/// refused (file_too_large), as the next read would refuse it. Returns the first failure.
std::error_code WriteIniFile(const std::string& path, const IniDocument& document);

} // namespace evalq74::platform
