/*
 * Checks the parameter map and its encoding while compiling, so a wrong field count, byte order or
 * round trip stops the build and nothing here runs in the program.
 */
#include "config/parameter_map.h"

namespace evalq74::config {

namespace {

constexpr std::array<std::uint8_t, 4> bytesOf(std::int32_t value)
{
    const auto w = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(w)};
}

constexpr int roundTrip(std::string_view control, int value)
{
    // An unknown control name gives nullptr, and dereferencing that is no constant expression, so
    // the assertion fails to compile.
    const auto &field = *FieldByControl(control);
    return DecodeField(field, bytesOf(EncodeField(field, value)));
}

static_assert(FieldsOf(RegisterId::DrvCtrl).size() == 3 && FieldsOf(RegisterId::ChopConf).size() == 7
              && FieldsOf(RegisterId::FtConf).size() == 5 && FieldsOf(RegisterId::LwsConf).size() == 4
              && FieldsOf(RegisterId::DrvConf).size() == 6);
// -64 is 0xFFFFFFC0 in two's complement: the sign fills the upper three bytes.
static_assert(bytesOf(EncodeField(*FieldByControl("EditLWSConfLWT"), -64)) == std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xC0});
static_assert(roundTrip("EditLWSConfLWT", -64) == -64 && roundTrip("EditLWSConfLWT", 63) == 63);
// -1 arrives with a low byte of 255, past the last index, and so decodes to -1 again.
static_assert(roundTrip("CbDrvCtrlMRes", 8) == 8 && roundTrip("CbDrvCtrlMRes", -1) == -1);
static_assert(roundTrip("CheckDrvCtrlIntpol", 1) == 1 && roundTrip("CheckDrvCtrlIntpol", 0) == 0);
static_assert(roundTrip("EditChopConfHyst", 63) == 63 && roundTrip("EditLWSConfCurrentScale", 0) == 0);

} // namespace

} // namespace evalq74::config
