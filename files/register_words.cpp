#include "files/register_words.h"

#include <cstdio>

using namespace evalq74::config;

namespace evalq74::files {

namespace {

constexpr RegisterFieldValues Fresh{};

// Every value a control can hold comes back from its word unchanged.
constexpr bool RoundTripsEveryFieldValue()
{
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        const auto reg = ParameterMap[i].reg;
        for (int v = ParameterMap[i].minimum; v <= ParameterMap[i].maximum; ++v) {
            RegisterFieldValues values{};
            values = WithField(values, ParameterMap[i].control, v);
            // MRES index 0 is code 8; other fields start at 0.
            const auto word = PackRegister(reg, values);
            if (UnpackRegister(reg, word, values) != values)
                return false;
            if ((word & RegisterAddressMask[static_cast<std::size_t>(reg)]) != RegisterAddressBits[static_cast<std::size_t>(reg)])
                return false;
        }
    }
    return true;
}
static_assert(RoundTripsEveryFieldValue());

// The start values of a fresh window.
static_assert(PackRegisters(Fresh) == std::array<std::uint32_t, 5>{0x00008, 0x80000, 0xA0000, 0xC0000, 0xE0000});

// MRES "16" with INTPOL: {0x00, 0x02, 0x04}.
static_assert(PackRegister(RegisterId::DrvCtrl,
                           WithField(WithField(Fresh, "CbDrvCtrlMRes", 4), "CheckDrvCtrlIntpol", 1))
              == 0x00204);

// LWT -64 is 0x40 in bits 14..8, and reads back as -64.
constexpr auto LwtMinus64 = WithField(WithField(WithField(Fresh, "EditLWSConfLWT", -64), "EditLWSConfCurrentScale", 31),
                                      "CheckLWSConfSFilt", 1);
static_assert(PackRegister(RegisterId::LwsConf, LwtMinus64) == 0xD401F);
static_assert(UnpackRegister(RegisterId::LwsConf, 0xD401F) == LwtMinus64);

// A value past its field is cut to the field, never spilling into a neighbour.
static_assert(PackRegister(RegisterId::ChopConf, WithField(Fresh, "EditChopConfTOff", 0x1F)) == 0x8000F);
static_assert(PackRegister(RegisterId::ChopConf, WithField(Fresh, "CbChopConfTbl", -1)) == 0x98000);

std::string HexByte(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

} // namespace

std::optional<std::string> UnfitFieldMessage(const RegisterFieldValues& values)
{
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        const ParameterField& field = ParameterMap[i];
        const int value = values[i];
        if (value >= field.minimum && value <= field.maximum)
            continue;
        const std::string where = "The " + std::string(RegisterInfoOf(field.reg).name) + " field "
            + std::string(field.mnemonic);
        if (field.encoding == FieldEncoding::List && value == -1)
            return where + " has no selection; nothing was exported.";
        return where + " holds " + std::to_string(value) + ", outside " + std::to_string(field.minimum) + " to "
            + std::to_string(field.maximum) + "; nothing was exported.";
    }
    return std::nullopt;
}

std::string ExportFileText(const std::array<std::uint32_t, 5>& words, std::string_view creationDate)
{
    std::string text = "//SPI Datagrams for configuring the KVXQ74\r\n";
    text += "//Creation date: ";
    text += creationDate;
    text += "\r\n";
    for (std::size_t r = 0; r < words.size(); ++r) {
        const std::string name(ExportArrayNames[r]);
        const auto bytes = WordBytes(words[r]);
        text += "//" + name + " register\r\n";
        // The "0x" of the first byte follows "{" directly, then ", " between bytes.
        text += "unsigned char " + name + "[3] = {" + HexByte(bytes[0]) + ", " + HexByte(bytes[1]) + ", "
            + HexByte(bytes[2]) + "};\r\n";
        text += "\r\n";
    }
    return text;
}

} // namespace evalq74::files
