/*
 * Builds JSON text by plain appending. The typed adders of JsonObject turn their value into JSON
 * text and pass it to Raw, which writes the comma, the escaped name and the value; names are not
 * checked for duplicates.
 */
#include "cli/json_output.h"

#include <QString>

#include <charconv>
#include <cmath>

namespace evalq74::cli {

std::string JsonString(std::string_view text)
{
    // Through QString, so that broken UTF-8 (a Latin-1 path) still gives valid JSON.
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QByteArray utf8 = decoded.toUtf8();
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value)
{
    // JSON has no literal for NaN or infinity.
    if (!std::isfinite(value))
        return "null";
    char text[32];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices; to_chars
    // writes no terminator, hence the end pointer below.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

JsonObject& JsonObject::Raw(std::string_view name, std::string_view json)
{
    // A length of 1 is the opening brace alone, so the first member gets no comma.
    if (text_.size() > 1)
        text_ += ',';
    text_ += JsonString(name);
    text_ += ':';
    text_ += json;
    return *this;
}

JsonObject& JsonObject::Integer(std::string_view name, std::int64_t value)
{
    return Raw(name, std::to_string(value));
}

JsonObject& JsonObject::Real(std::string_view name, double value)
{
    return Raw(name, JsonNumber(value));
}

JsonObject& JsonObject::Bool(std::string_view name, bool value)
{
    return Raw(name, value ? "true" : "false");
}

JsonObject& JsonObject::String(std::string_view name, std::string_view value)
{
    return Raw(name, JsonString(value));
}

} // namespace evalq74::cli
