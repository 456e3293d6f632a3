#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace evalq74::cli {

/// text as a JSON string, quotes included; bytes that are no valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

/// value as a JSON number: the shortest text that reads back the same, with "." in every locale.
std::string JsonNumber(double value);

/// One JSON object built in the order its members are added, so that its keys keep the order
/// of what it stands for (the file's, the CSV's).
class JsonObject
{
public:
    /// Adds name with a value that is JSON text already (a number, object, array, true, null).
    JsonObject& Raw(std::string_view name, std::string_view json);
    /// Adds name with a whole number.
    JsonObject& Integer(std::string_view name, std::int64_t value);
    /// Adds name with a decimal number.
    JsonObject& Real(std::string_view name, double value);
    /// Adds name with true or false.
    JsonObject& Bool(std::string_view name, bool value);
    /// Adds name with a string.
    JsonObject& String(std::string_view name, std::string_view value);
    /// The object's text, braces included.
    std::string Text() const { return text_ + "}"; }

private:
    std::string text_ = "{";
};

} // namespace evalq74::cli
