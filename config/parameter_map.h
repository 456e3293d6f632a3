#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

/// The five configuration registers, in the order of whole-configuration operations.
enum class RegisterId : std::uint8_t { DrvCtrl, ChopConf, FtConf, LwsConf, DrvConf };

/// How a field's control value travels in the datagram's 32-bit value.
enum class FieldEncoding : std::uint8_t {
    CheckBox,        ///< 1 ticked / 0 clear; read: ticked when the low value byte is not 0.
    List,            ///< Item index (-1 for none); read: the low byte, past the last item = none.
    BoundedInteger,  ///< The box's value; read: the low byte, clamped to the bounds.
    SignedInteger32, ///< Signed 32-bit both ways, clamped to the bounds on read (LWT).
};

/// One register field: its board parameter, its control and how its value is encoded.
struct ParameterField {
    RegisterId reg;                        ///< Register the field belongs to.
    int order;                             ///< 1-based place in its register's Get and Set.
    std::uint8_t parameter;                ///< Board parameter number.
    std::string_view mnemonic;             ///< Field mnemonic, e.g. "TBL".
    std::string_view control;              ///< Component name of the window control.
    FieldEncoding encoding;                ///< Encoding of the value.
    int minimum;                           ///< Lowest control value (list: 0, check box: 0).
    int maximum;                           ///< Highest control value (list: last index, check box: 1).
    std::span<const std::string_view> items; ///< List items in index order (UTF-8); empty otherwise.
};

/// A register tab: its name, tab sheet and buttons.
struct RegisterInfo {
    RegisterId id;              ///< The register.
    std::string_view name;      ///< Register name, e.g. "CHOPCONF".
    std::string_view tab;       ///< Component name of its tab sheet.
    std::string_view getButton; ///< Component name of its Get button.
    std::string_view setButton; ///< Component name of its Set button.
};

/// The items of the window's fixed lists, in index order (UTF-8).
namespace ListItems {
/// Items of the MRes list.
inline constexpr std::array<std::string_view, 9> MRes{"Fullstep", "2", "4", "8", "16", "32", "64", "128", "256"};
/// Items of the Tbl list.
inline constexpr std::array<std::string_view, 4> Tbl{"16 clocks", "24 clocks", "36 clocks", "54 clocks"};
/// Items of the CSync list.
inline constexpr std::array<std::string_view, 2> CSync{"free", "synchronized"};
/// Items of the CDir list.
inline constexpr std::array<std::string_view, 2> CDir{"WVU", "UVW"};
/// Items of the FTIMin list.
inline constexpr std::array<std::string_view, 2> FTIMin{"1/2 CS", "1/4 CS"};
/// Items of the FTDN list.
inline constexpr std::array<std::string_view, 4> FTDN{"32", "8", "2", "1"};
/// Items of the FTUP list.
inline constexpr std::array<std::string_view, 4> FTUP{"1", "2", "4", "8"};
/// Items of the SLPH list.
inline constexpr std::array<std::string_view, 4> SLPH{"0 - min", "1 - min + tc", "2 - med + tc", "3 - max"};
/// Items of the SLPL list.
inline constexpr std::array<std::string_view, 4> SLPL{"0 - min", "1 - min", "2 - med", "3 - max"};
/// Items of the TS2G list.
inline constexpr std::array<std::string_view, 4> TS2G{"2\u00b5s", "1\u00b5s", "0.75\u00b5s", "0.5\u00b5s"};
/// Items of the VSense list.
inline constexpr std::array<std::string_view, 2> VSense{"1/18 VDD", "1/36 VDD"};
/// Items of the ClockFreq list.
inline constexpr std::array<std::string_view, 7> ClockFreq{"16 MHz", "8 MHz", "4 MHz", "2 MHz",
                                                           "1 MHz", "500 kHz", "250 kHz"};
} // namespace ListItems

/// Row builders of the parameter map.
namespace ParameterMapDetail {
/// A check box row.
constexpr ParameterField check(RegisterId r, int order, std::uint8_t p, std::string_view m, std::string_view c)
{
    return {r, order, p, m, c, FieldEncoding::CheckBox, 0, 1, {}};
}
/// A list row; its maximum is the last item's index.
constexpr ParameterField list(RegisterId r, int order, std::uint8_t p, std::string_view m, std::string_view c,
                              std::span<const std::string_view> it)
{
    return {r, order, p, m, c, FieldEncoding::List, 0, static_cast<int>(it.size()) - 1, it};
}
/// A bounded integer row.
constexpr ParameterField bounded(RegisterId r, int order, std::uint8_t p, std::string_view m, std::string_view c,
                                 int lo, int hi, FieldEncoding e = FieldEncoding::BoundedInteger)
{
    return {r, order, p, m, c, e, lo, hi, {}};
}
} // namespace ParameterMapDetail

/// Every register field, grouped by register in register order, each group in exchange order.
inline constexpr std::array<ParameterField, 25> ParameterMap{{
    ParameterMapDetail::check(RegisterId::DrvCtrl, 1, 160, "INTPOL", "CheckDrvCtrlIntpol"),
    ParameterMapDetail::check(RegisterId::DrvCtrl, 2, 161, "DEDGE", "CheckDrvCtrlDEdge"),
    ParameterMapDetail::list(RegisterId::DrvCtrl, 3, 140, "MRES", "CbDrvCtrlMRes", ListItems::MRes),

    ParameterMapDetail::list(RegisterId::ChopConf, 1, 162, "TBL", "CbChopConfTbl", ListItems::Tbl),
    ParameterMapDetail::bounded(RegisterId::ChopConf, 2, 167, "TOFF", "EditChopConfTOff", 0, 15),
    ParameterMapDetail::check(RegisterId::ChopConf, 3, 184, "RNDTF", "CheckChopConfRndTf"),
    ParameterMapDetail::list(RegisterId::ChopConf, 4, 185, "CSYNC", "CbChopConfCSync", ListItems::CSync),
    ParameterMapDetail::list(RegisterId::ChopConf, 5, 186, "CDIR", "CbChopConfCDir", ListItems::CDir),
    ParameterMapDetail::check(RegisterId::ChopConf, 6, 187, "NOSD", "CheckChopConfNoSlowDecay"),
    ParameterMapDetail::bounded(RegisterId::ChopConf, 7, 188, "HYST", "EditChopConfHyst", 0, 63),

    ParameterMapDetail::list(RegisterId::FtConf, 1, 168, "FTIMIN", "CbFtConfFTIMin", ListItems::FTIMin),
    ParameterMapDetail::list(RegisterId::FtConf, 2, 169, "FTDN", "CbFtConfFTDN", ListItems::FTDN),
    ParameterMapDetail::bounded(RegisterId::FtConf, 3, 170, "FTMAX", "EditFtConfFTMax", 0, 15),
    ParameterMapDetail::list(RegisterId::FtConf, 4, 171, "FTUP", "CbFtConfFTUP", ListItems::FTUP),
    ParameterMapDetail::bounded(RegisterId::FtConf, 5, 172, "FTMIN", "EditFtConfFTMin", 0, 15),

    ParameterMapDetail::check(RegisterId::LwsConf, 1, 173, "SFILT", "CheckLWSConfSFilt"),
    ParameterMapDetail::bounded(RegisterId::LwsConf, 2, 174, "LWT", "EditLWSConfLWT", -64, 63, FieldEncoding::SignedInteger32),
    ParameterMapDetail::check(RegisterId::LwsConf, 3, 189, "SSPD", "CheckLWSConfSSpd"),
    ParameterMapDetail::bounded(RegisterId::LwsConf, 4, 6, "CS", "EditLWSConfCurrentScale", 0, 31),

    ParameterMapDetail::list(RegisterId::DrvConf, 1, 175, "SLPH", "CbDrvConfSLPH", ListItems::SLPH),
    ParameterMapDetail::list(RegisterId::DrvConf, 2, 176, "SLPL", "CbDrvConfSLPL", ListItems::SLPL),
    ParameterMapDetail::check(RegisterId::DrvConf, 3, 177, "DISS2G", "CheckDrvConfDisS2G"),
    ParameterMapDetail::list(RegisterId::DrvConf, 4, 178, "TS2G", "CbDrvConfTS2G", ListItems::TS2G),
    ParameterMapDetail::list(RegisterId::DrvConf, 5, 179, "VSENSE", "CbDrvConfVSense", ListItems::VSense),
    ParameterMapDetail::check(RegisterId::DrvConf, 6, 183, "SDOFF", "CheckDrvConfSDOff"),
}};

/// The five register tabs in register order.
inline constexpr std::array<RegisterInfo, 5> Registers{{
    {RegisterId::DrvCtrl, "DRVCTRL", "TabDrvCtrl1", "BtnDrvCtrlGet", "BtnDrvCtrlSet"},
    {RegisterId::ChopConf, "CHOPCONF", "TabChopConf", "BtnChopConfGet", "BtnChopConfSet"},
    {RegisterId::FtConf, "FTCONF", "TabFtConf", "BtnFtConfGet", "BtnFtConfSet"},
    {RegisterId::LwsConf, "LWCSCONF", "TabLwsConf", "BtnLWSConfGet", "BtnLWSConfSet"},
    {RegisterId::DrvConf, "DRVCONF", "TabDrvConf", "BtnDrvConfGet", "BtnDrvConfSet"},
}};

/// The fields of one register in exchange order.
constexpr std::span<const ParameterField> FieldsOf(RegisterId reg)
{
    std::size_t first = 0;
    while (first < ParameterMap.size() && ParameterMap[first].reg != reg)
        ++first;
    std::size_t last = first;
    while (last < ParameterMap.size() && ParameterMap[last].reg == reg)
        ++last;
    return std::span<const ParameterField>(ParameterMap).subspan(first, last - first);
}

/// The tab information of one register.
constexpr const RegisterInfo &RegisterInfoOf(RegisterId reg)
{
    return Registers[static_cast<std::size_t>(reg)];
}

/// The field whose control has this component name, or nullptr.
constexpr const ParameterField *FieldByControl(std::string_view control)
{
    for (const auto &f : ParameterMap)
        if (f.control == control)
            return &f;
    return nullptr;
}

/// The datagram value that carries a control value: a check box's 0/1, a list's index
/// (-1 for none) or an integer box's value.
constexpr std::int32_t EncodeField(const ParameterField &field, int controlValue)
{
    if (field.encoding == FieldEncoding::CheckBox)
        return controlValue != 0 ? 1 : 0;
    return controlValue;
}

/// The control value that a reply's value bytes (bytes 4..7 of the reply, most significant
/// first) give the field: 0/1 for a check box, an index or -1 for a list, a clamped integer.
constexpr int DecodeField(const ParameterField &field, std::span<const std::uint8_t, 4> valueBytes)
{
    const int low = valueBytes[3];
    switch (field.encoding) {
    case FieldEncoding::CheckBox:
        return low != 0 ? 1 : 0;
    case FieldEncoding::List:
        return low <= field.maximum ? low : -1;
    case FieldEncoding::BoundedInteger:
        return low < field.minimum ? field.minimum : (low > field.maximum ? field.maximum : low);
    case FieldEncoding::SignedInteger32: {
        const auto word = static_cast<std::uint32_t>(valueBytes[0]) << 24 | static_cast<std::uint32_t>(valueBytes[1]) << 16
            | static_cast<std::uint32_t>(valueBytes[2]) << 8 | static_cast<std::uint32_t>(valueBytes[3]);
        const auto value = static_cast<std::int32_t>(word);
        return value < field.minimum ? field.minimum : (value > field.maximum ? field.maximum : value);
    }
    }
    return 0;
}
