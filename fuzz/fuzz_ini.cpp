// Any bytes as a configuration file: the document keeps them exactly, every key reads by its
// rules, and a save on top keeps the file's own lines and reads back as saved.
#include "files/config_file.h"
#include "platform/ini_profile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using evalq74::files::ConfigKeys;
using evalq74::files::ConfigValues;
using evalq74::files::ConfigValueType;
using evalq74::platform::IniDocument;
using evalq74::platform::ParseProfileInteger;

[[noreturn]] void Fail(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "fuzz_ini: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

bool IsProfileBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The integer rules, read the long way round with std::from_chars: "0x" and hex digits as 32
// bits, else an optional sign and decimal digits within the 32-bit range.
std::int32_t ExpectedInteger(std::string_view text, std::int32_t fallback)
{
    while (!text.empty() && IsProfileBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsProfileBlank(text.back()))
        text.remove_suffix(1);
    const auto all = [](std::string_view digits, auto& value, int base) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        return ec == std::errc() && end == digits.data() + digits.size();
    };
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        const std::string_view digits = text.substr(2);
        if (digits.front() == '+' || digits.front() == '-' || !all(digits, value, 16) || value > 0xFFFFFFFFu)
            return fallback;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    if (text.empty() || text.front() == '+' || text.front() == '-' || !all(text, value, 10))
        return fallback;
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    if (value > 0x80000000u || signedValue < INT32_MIN || signedValue > INT32_MAX)
        return fallback;
    return static_cast<std::int32_t>(signedValue);
}

void CheckInteger(std::string_view text)
{
    // Two fallbacks, so a text that spells one of them is still told apart from a failure.
    for (const std::int32_t fallback : {INT32_MIN, 7}) {
        if (ParseProfileInteger(text, fallback) != ExpectedInteger(text, fallback))
            Fail("integer rule", text);
    }
}

// The file's lines as pieces between line-end bytes, empty ones left out.
std::vector<std::string_view> Pieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (i > start)
                pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// A line a save may rewrite: one whose name before "=" is a key of the table.
bool MayBeRewritten(std::string_view line)
{
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    std::string_view name = line.substr(0, eq);
    while (!name.empty() && IsProfileBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsProfileBlank(name.back()))
        name.remove_suffix(1);
    for (const auto& key : ConfigKeys)
        if (SameNameIgnoringCase(name, key.key))
            return true;
    return false;
}

void CheckLinesKept(std::string_view before, std::string_view after)
{
    // A byte order mark is no line: it stays in front of whatever comes first.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (before.starts_with(bom)) {
        if (!after.starts_with(bom))
            Fail("save lost the byte order mark");
        before.remove_prefix(bom.size());
        after.remove_prefix(bom.size());
    }
    const auto old = Pieces(before);
    const auto now = Pieces(after);
    std::size_t at = 0;
    for (const std::string_view line : old) {
        if (MayBeRewritten(line))
            continue;
        while (at < now.size() && now[at] != line)
            ++at;
        if (at == now.size())
            Fail("save lost a line of the file", line);
        ++at;
    }
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsProfileBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsProfileBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool Quoted(std::string_view text)
{
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
}

void CheckValues(const ConfigValues& values)
{
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i) {
        const auto& value = values[i];
        switch (ConfigKeys[i].type) {
        case ConfigValueType::Boolean:
            if (value.integer != 0 && value.integer != 1)
                Fail("boolean neither 0 nor 1");
            break;
        case ConfigValueType::Float:
            if (!std::isfinite(value.real))
                Fail("sense resistor not finite");
            break;
        case ConfigValueType::Integer:
        case ConfigValueType::String:
            break;
        }
    }
}

void CheckReadBack(const ConfigValues& saved, const ConfigValues& read)
{
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i) {
        const auto& a = saved[i];
        const auto& b = read[i];
        switch (ConfigKeys[i].type) {
        case ConfigValueType::Boolean:
        case ConfigValueType::Integer:
            if (a.integer != b.integer)
                Fail("integer key read back differs", ConfigKeys[i].key);
            break;
        case ConfigValueType::Float: {
            // 15 significant digits are written; values too small for a double read as 0.
            const double scale = std::fmax(std::fabs(a.real), std::fabs(b.real));
            if (std::fabs(a.real - b.real) > scale * 1e-14 && scale > 1e-300)
                Fail("sense resistor read back differs", ConfigKeys[i].key);
            break;
        }
        case ConfigValueType::String:
            // One pair of enclosing quotes is taken off on every read, so quoted text shrinks,
            // and blanks that stood inside quotes are trimmed once the quotes are gone.
            if (TrimBlanks(a.text) != TrimBlanks(b.text) && !Quoted(TrimBlanks(a.text)))
                Fail("text key read back differs", a.text);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size <= 64)
        CheckInteger(text);

    const IniDocument document(text);
    if (document.Text() != text)
        Fail("document does not give back its bytes");

    for (const auto& key : ConfigKeys) {
        if (const auto value = document.Value(key.section, key.key)) {
            CheckInteger(*value);
            if (value->find_first_of("\r\n") != std::string::npos)
                Fail("value holds a line end", *value);
        }
    }
    const ConfigValues values = evalq74::files::LoadConfig(document);
    CheckValues(values);

    // Save what was loaded on top of the file, as Load then Save does.
    IniDocument saved = document;
    evalq74::files::StoreConfig(saved, values);
    const std::string savedText = saved.Text();
    CheckLinesKept(text, savedText);
    const ConfigValues reread = evalq74::files::LoadConfig(IniDocument(savedText));
    CheckReadBack(values, reread);

    // A second save of the same values changes nothing more.
    IniDocument again(savedText);
    evalq74::files::StoreConfig(again, reread);
    if (reread == values && again.Text() != savedText)
        Fail("second save of the same values changed the file");
    return 0;
}
