#pragma once

#include "config/control_table.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace evalq74::config {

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
    std::string_view control;              ///< Component name of the window control (see ControlTable).
    FieldEncoding encoding;                ///< Encoding of the value.
    int minimum;                           ///< Lowest control value, the control's (list: 0, check box: 0).
    int maximum;                           ///< Highest control value (list: last index, check box: 1).
};

/// A register tab: its name, tab sheet and buttons.
struct RegisterInfo {
    RegisterId id;              ///< The register.
    std::string_view name;      ///< Register name, e.g. "CHOPCONF".
    std::string_view tab;       ///< Component name of its tab sheet.
    std::string_view getButton; ///< Component name of its Get button.
    std::string_view setButton; ///< Component name of its Set button.
};

/// Row builders of the parameter map.
namespace ParameterMapDetail {
/// A check box row.
constexpr ParameterField check(RegisterId r, int order, std::uint8_t p, std::string_view m, std::string_view c)
{
    const auto &row = ControlRowOf(c, ControlKind::CheckBox);
    return {r, order, p, m, c, FieldEncoding::CheckBox, row.minimum, row.maximum};
}
/// A list row; its maximum is the last item's index.
constexpr ParameterField list(RegisterId r, int order, std::uint8_t p, std::string_view m, std::string_view c)
{
    const auto &row = ControlRowOf(c, ControlKind::List);
    return {r, order, p, m, c, FieldEncoding::List, row.minimum, row.maximum};
}
/// A bounded integer row, with the control's range.
constexpr ParameterField bounded(RegisterId r, int order, std::uint8_t p, std::string_view m, std::string_view c,
                                 FieldEncoding e = FieldEncoding::BoundedInteger)
{
    const auto &row = ControlRowOf(c, ControlKind::Integer);
    return {r, order, p, m, c, e, row.minimum, row.maximum};
}
} // namespace ParameterMapDetail

/// Every register field, grouped by register in register order, each group in exchange order.
inline constexpr std::array<ParameterField, 25> ParameterMap{{
    ParameterMapDetail::check(RegisterId::DrvCtrl, 1, 160, "INTPOL", "CheckDrvCtrlIntpol"),
    ParameterMapDetail::check(RegisterId::DrvCtrl, 2, 161, "DEDGE", "CheckDrvCtrlDEdge"),
    ParameterMapDetail::list(RegisterId::DrvCtrl, 3, 140, "MRES", "CbDrvCtrlMRes"),

    ParameterMapDetail::list(RegisterId::ChopConf, 1, 162, "TBL", "CbChopConfTbl"),
    ParameterMapDetail::bounded(RegisterId::ChopConf, 2, 167, "TOFF", "EditChopConfTOff"),
    ParameterMapDetail::check(RegisterId::ChopConf, 3, 184, "RNDTF", "CheckChopConfRndTf"),
    ParameterMapDetail::list(RegisterId::ChopConf, 4, 185, "CSYNC", "CbChopConfCSync"),
    ParameterMapDetail::list(RegisterId::ChopConf, 5, 186, "CDIR", "CbChopConfCDir"),
    ParameterMapDetail::check(RegisterId::ChopConf, 6, 187, "NOSD", "CheckChopConfNoSlowDecay"),
    ParameterMapDetail::bounded(RegisterId::ChopConf, 7, 188, "HYST", "EditChopConfHyst"),

    ParameterMapDetail::list(RegisterId::FtConf, 1, 168, "FTIMIN", "CbFtConfFTIMin"),
    ParameterMapDetail::list(RegisterId::FtConf, 2, 169, "FTDN", "CbFtConfFTDN"),
    ParameterMapDetail::bounded(RegisterId::FtConf, 3, 170, "FTMAX", "EditFtConfFTMax"),
    ParameterMapDetail::list(RegisterId::FtConf, 4, 171, "FTUP", "CbFtConfFTUP"),
    ParameterMapDetail::bounded(RegisterId::FtConf, 5, 172, "FTMIN", "EditFtConfFTMin"),

    ParameterMapDetail::check(RegisterId::LwsConf, 1, 173, "SFILT", "CheckLWSConfSFilt"),
    ParameterMapDetail::bounded(RegisterId::LwsConf, 2, 174, "LWT", "EditLWSConfLWT", FieldEncoding::SignedInteger32),
    ParameterMapDetail::check(RegisterId::LwsConf, 3, 189, "SSPD", "CheckLWSConfSSpd"),
    ParameterMapDetail::bounded(RegisterId::LwsConf, 4, 6, "CS", "EditLWSConfCurrentScale"),

    ParameterMapDetail::list(RegisterId::DrvConf, 1, 175, "SLPH", "CbDrvConfSLPH"),
    ParameterMapDetail::list(RegisterId::DrvConf, 2, 176, "SLPL", "CbDrvConfSLPL"),
    ParameterMapDetail::check(RegisterId::DrvConf, 3, 177, "DISS2G", "CheckDrvConfDisS2G"),
    ParameterMapDetail::list(RegisterId::DrvConf, 4, 178, "TS2G", "CbDrvConfTS2G"),
    ParameterMapDetail::list(RegisterId::DrvConf, 5, 179, "VSENSE", "CbDrvConfVSense"),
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

} // namespace evalq74::config
