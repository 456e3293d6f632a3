#pragma once

#include "config/parameter_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace evalq74::files {

/// Control values of the register fields, indexed like ParameterMap: 0 or 1 for a check box,
/// the item index for a list (-1 for none), the number for an integer box.
using RegisterFieldValues = std::array<int, evalq74::config::ParameterMap.size()>;

/// Where one field sits in its 20-bit register word.
struct FieldBits
{
    std::string_view control;        ///< Component name, as in ParameterMap.
    std::uint8_t lowBit;             ///< Lowest bit of the field.
    std::uint8_t width;              ///< Number of bits.
    evalq74::config::FieldCode code; ///< Value to bits.
};

namespace RegisterWordsDetail {
constexpr FieldBits bitsOf(const evalq74::config::FieldRow& row)
{
    return {row.control, row.lowBit, row.width, row.code};
}
constexpr std::uint32_t addressBitsOf(const evalq74::config::RegisterInfo& reg)
{
    return reg.addressBits;
}
constexpr std::uint32_t addressMaskOf(const evalq74::config::RegisterInfo& reg)
{
    return reg.addressMask;
}
constexpr std::string_view fileNameOf(const evalq74::config::RegisterInfo& reg)
{
    return reg.fileName;
}
} // namespace RegisterWordsDetail

/// The register-select bits of each word, indexed by RegisterId.
inline constexpr std::array<std::uint32_t, 5> RegisterAddressBits = evalq74::config::PerRegister(RegisterWordsDetail::addressBitsOf);

/// Bits of the register words that belong to the address, indexed by RegisterId.
inline constexpr std::array<std::uint32_t, 5> RegisterAddressMask = evalq74::config::PerRegister(RegisterWordsDetail::addressMaskOf);

/// The bit layout of every field, indexed like ParameterMap: the field table's bit columns.
inline constexpr std::array<FieldBits, evalq74::config::ParameterMap.size()> FieldLayout = evalq74::config::PerField(RegisterWordsDetail::bitsOf);

/// Mask of a field's bits in its word.
constexpr std::uint32_t FieldMask(const FieldBits& field)
{
    return ((std::uint32_t{1} << field.width) - 1u) << field.lowBit;
}

/// The bits that value gives the field, in place in the word; always inside the field's mask,
/// so a value past the field cannot reach a neighbour.
constexpr std::uint32_t FieldWordBits(const FieldBits& field, int value)
{
    auto raw = static_cast<std::uint32_t>(value);
    if (field.code == evalq74::config::FieldCode::MresCode)
        raw = static_cast<std::uint32_t>(8 - value);
    return (raw << field.lowBit) & FieldMask(field);
}

/// The control value that the field's bits of word stand for.
constexpr int FieldValue(const FieldBits& field, std::uint32_t word)
{
    const std::uint32_t raw = (word & FieldMask(field)) >> field.lowBit;
    switch (field.code) {
    case evalq74::config::FieldCode::Plain:
        break;
    case evalq74::config::FieldCode::MresCode:
        return 8 - static_cast<int>(raw);
    case evalq74::config::FieldCode::LowBits: {
        const std::uint32_t sign = std::uint32_t{1} << (field.width - 1);
        return raw & sign ? static_cast<int>(raw) - static_cast<int>(sign << 1) : static_cast<int>(raw);
    }
    }
    return static_cast<int>(raw);
}

/// The 20-bit word of a register: its address bits OR-ed with each of its fields.
constexpr std::uint32_t PackRegister(evalq74::config::RegisterId reg, const RegisterFieldValues& values)
{
    std::uint32_t word = RegisterAddressBits[static_cast<std::size_t>(reg)];
    for (std::size_t i = 0; i < evalq74::config::ParameterMap.size(); ++i)
        if (evalq74::config::ParameterMap[i].reg == reg)
            word |= FieldWordBits(FieldLayout[i], values[i]);
    return word;
}

/// values with the fields of reg replaced by what word holds; the other fields kept.
constexpr RegisterFieldValues UnpackRegister(evalq74::config::RegisterId reg, std::uint32_t word, RegisterFieldValues values = {})
{
    for (std::size_t i = 0; i < evalq74::config::ParameterMap.size(); ++i)
        if (evalq74::config::ParameterMap[i].reg == reg)
            values[i] = FieldValue(FieldLayout[i], word);
    return values;
}

/// The five words in register order.
constexpr std::array<std::uint32_t, 5> PackRegisters(const RegisterFieldValues& values)
{
    std::array<std::uint32_t, 5> words{};
    for (std::size_t r = 0; r < words.size(); ++r)
        words[r] = PackRegister(static_cast<evalq74::config::RegisterId>(r), values);
    return words;
}

/// values with the field of the named control set to value (for building cases).
constexpr RegisterFieldValues WithField(RegisterFieldValues values, std::string_view control, int value)
{
    for (std::size_t i = 0; i < evalq74::config::ParameterMap.size(); ++i)
        if (evalq74::config::ParameterMap[i].control == control)
            values[i] = value;
    return values;
}

/// The first field, in register order, whose value lies outside its control's range, as a
/// message naming its register and field; nullopt when every field fits.
std::optional<std::string> UnfitFieldMessage(const RegisterFieldValues& values);

/// The three bytes of a word, most significant first (the first is 0x00 to 0x0F).
constexpr std::array<std::uint8_t, 3> WordBytes(std::uint32_t word)
{
    return {static_cast<std::uint8_t>(word >> 16 & 0xFF), static_cast<std::uint8_t>(word >> 8 & 0xFF),
            static_cast<std::uint8_t>(word & 0xFF)};
}

/// Names of the registers' arrays in the export, in register order: the registers' names in the
/// files.
inline constexpr std::array<std::string_view, 5> ExportArrayNames = evalq74::config::PerRegister(RegisterWordsDetail::fileNameOf);

/// The export's seventeen lines, each ending CR LF; creationDate follows "//Creation date: ".
std::string ExportFileText(const std::array<std::uint32_t, 5>& words, std::string_view creationDate);

} // namespace evalq74::files
