/*
 * Converts names between bytes and UTF-16 without losing bytes that are not UTF-8. FileNameText
 * lets DecodeOne judge the front of the name and takes either a whole sequence or one escaped
 * byte; FileNameBytes reverses this through AppendUtf8. The round trip works because DecodeOne
 * refuses encoded surrogates, so a lone surrogate made by FileNameText is always an escape.
 */
#include "platform/file_name.h"

#include <cstdint>

namespace evalq74::platform {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at the front of bytes and its code point, or 0.
std::size_t DecodeOne(std::string_view bytes, char32_t& point)
{
    // Needs at least one byte. After a return of 0, point may hold a partial value and must not be
    // used.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, so they are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        point = (point << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and points past Unicode are no valid UTF-8.
    if (point < minimum || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
        return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t point)
{
    // Surrogates are not checked for here; FileNameBytes must sort them out first.
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

std::u16string FileNameText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = DecodeOne(bytes, point);
        if (length == 0) {
            // Byte 0xE9 becomes U+DCE9. Only this byte is consumed, so decoding starts afresh at
            // the next one. ASCII bytes always decode, so escapes begin at U+DC80.
            text += static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        if (point < 0x10000) {
            text += static_cast<char16_t>(point);
        } else {
            // U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give
            // D83D DE00.
            text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string FileNameBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Pairs must be recognised before escapes, since the low half of a pair may lie between
        // U+DC80 and U+DCFF too.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
            bytes += static_cast<char>(unit - EscapeBase);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Any other lone surrogate stands for no character: the replacement character.
            AppendUtf8(bytes, 0xFFFD);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace evalq74::platform
