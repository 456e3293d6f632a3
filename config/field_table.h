#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace evalq74::config {

/// What a control is, as the logic reads and writes it (see ControlAccess) and as the
/// configuration file stores it.
enum class ControlKind : std::uint8_t {
    List,         ///< Fixed items, read by index.
    EditableList, ///< Items and typed text, read by text.
    CheckBox,     ///< Ticked or clear.
    Integer,      ///< Integer spin box with a range.
    Decimal,      ///< Decimal spin box with limits, a step and a typing limit.
    Caption,      ///< Value box or label, read by caption.
};

/// The five configuration registers, in the order of whole-configuration operations.
enum class RegisterId : std::uint8_t { DrvCtrl, ChopConf, FtConf, LwsConf, DrvConf };

/// How a field's control value travels in the datagram's 32-bit value.
enum class FieldEncoding : std::uint8_t {
    CheckBox,        ///< 1 ticked / 0 clear; read: ticked when the low value byte is not 0.
    List,            ///< Item index (-1 for none); read: the low byte, past the last item = none.
    BoundedInteger,  ///< The box's value; read: the low byte, clamped to the bounds.
    SignedInteger32, ///< Signed 32-bit both ways, clamped to the bounds on read (LWT).
};

/// How a control value becomes the bits of its field in the chip's register word.
enum class FieldCode : std::uint8_t {
    Plain,    ///< The value itself.
    MresCode, ///< 8 minus the MRES list index (index 0 "Fullstep" is code 8).
    LowBits,  ///< The low bits of the value's two's complement (LWT).
};

/// A register: its names, the address bits of its 20-bit word, and its tab.
struct RegisterInfo {
    RegisterId id;              ///< The register.
    std::string_view name;      ///< Register name, e.g. "CHOPCONF"; also its tab's caption.
    std::string_view tab;       ///< Component name of its tab sheet.
    std::string_view getButton; ///< Component name of its Get button.
    std::string_view setButton; ///< Component name of its Set button.
    std::string_view fileName;  ///< Its name in the files: the configuration's section and the export's array.
    std::uint32_t addressBits;  ///< Register-select bits of its word.
    std::uint32_t addressMask;  ///< Bits of its word that belong to the address.
};

/// The registers, indexed by RegisterId, which is their order. DRVCTRL has bit 19 clear, the
/// others bit 19 set and their address in bits 19..17; the files name LWCSCONF "LWSCONF".
inline constexpr std::array<RegisterInfo, 5> Registers{{
    {RegisterId::DrvCtrl, "DRVCTRL", "TabDrvCtrl1", "BtnDrvCtrlGet", "BtnDrvCtrlSet", "DRVCTRL", 0x00000, 0x80000},
    {RegisterId::ChopConf, "CHOPCONF", "TabChopConf", "BtnChopConfGet", "BtnChopConfSet", "CHOPCONF", 0x80000, 0xE0000},
    {RegisterId::FtConf, "FTCONF", "TabFtConf", "BtnFtConfGet", "BtnFtConfSet", "FTCONF", 0xA0000, 0xE0000},
    {RegisterId::LwsConf, "LWCSCONF", "TabLwsConf", "BtnLWSConfGet", "BtnLWSConfSet", "LWSCONF", 0xC0000, 0xE0000},
    {RegisterId::DrvConf, "DRVCONF", "TabDrvConf", "BtnDrvConfGet", "BtnDrvConfSet", "DRVCONF", 0xE0000, 0xE0000},
}};

/// The registers in the order of whole-configuration operations: the reads after a port opens,
/// the writes after a configuration load, the export.
constexpr std::array<RegisterId, Registers.size()> RegisterOrder()
{
    std::array<RegisterId, Registers.size()> order{};
    for (std::size_t r = 0; r < Registers.size(); ++r)
        order[r] = Registers[r].id;
    return order;
}

/// The tab information of one register.
constexpr const RegisterInfo &RegisterInfoOf(RegisterId reg)
{
    return Registers[static_cast<std::size_t>(reg)];
}

/// The items of the register fields' lists, in index order (UTF-8).
namespace items {
inline constexpr std::array<std::string_view, 9> MRes{"Fullstep", "2", "4", "8", "16", "32", "64", "128", "256"};
inline constexpr std::array<std::string_view, 4> Tbl{"16 clocks", "24 clocks", "36 clocks", "54 clocks"};
inline constexpr std::array<std::string_view, 2> CSync{"free", "synchronized"};
inline constexpr std::array<std::string_view, 2> CDir{"WVU", "UVW"};
inline constexpr std::array<std::string_view, 2> FTIMin{"1/2 CS", "1/4 CS"};
inline constexpr std::array<std::string_view, 4> FTDN{"32", "8", "2", "1"};
inline constexpr std::array<std::string_view, 4> FTUP{"1", "2", "4", "8"};
inline constexpr std::array<std::string_view, 4> SLPH{"0 - min", "1 - min + tc", "2 - med + tc", "3 - max"};
inline constexpr std::array<std::string_view, 4> SLPL{"0 - min", "1 - min", "2 - med", "3 - max"};
inline constexpr std::array<std::string_view, 4> TS2G{"2\u00b5s", "1\u00b5s", "0.75\u00b5s", "0.5\u00b5s"};
inline constexpr std::array<std::string_view, 2> VSense{"1/18 VDD", "1/36 VDD"};
} // namespace items

/// One register field and all the program knows of it: its exchange with the board, its
/// control, its bits in the register word, its configuration key and its texts.
struct FieldRow {
    RegisterId reg;                          ///< Register it belongs to.
    int order;                               ///< 1-based place in its register's Get and Set.
    std::uint8_t parameter;                  ///< Board parameter number.
    std::string_view mnemonic;               ///< Field mnemonic, e.g. "TBL".
    std::string_view control;                ///< Component name of its control.
    ControlKind kind;                        ///< CheckBox, List or Integer.
    FieldEncoding encoding;                  ///< How its value travels in a datagram.
    int minimum;                             ///< Lowest control value (list, check box: 0).
    int maximum;                             ///< Highest control value (list: last index, check box: 1).
    std::span<const std::string_view> items; ///< List items in index order (UTF-8).
    int start;                               ///< Value at start: list index, number, check box 1 ticked.
    std::uint8_t lowBit;                     ///< Lowest bit of the field in its 20-bit register word.
    std::uint8_t width;                      ///< Number of bits it takes there.
    FieldCode code;                          ///< Control value to bits.
    std::string_view key;                    ///< Configuration key, in its register's section.
    int keyOrder;                            ///< 1-based place of the key in its section, as Save writes it.
    std::string_view label;                  ///< Component name of the label showing the caption; empty for a check box, which shows its own.
    std::string_view caption;                ///< The caption the window shows (UTF-8).
    std::string_view description;            ///< One sentence on what the field does, for its tooltip (UTF-8).
};

/// Row builders of the field table: every list starts at its first item, every integer box at 0
/// and every check box clear.
namespace field_rows {
/// The exchange: register, place in it, parameter, mnemonic and control.
struct Exchange {
    RegisterId reg;
    int order;
    std::uint8_t parameter;
    std::string_view mnemonic;
    std::string_view control;
};
/// The place in the register word.
struct Bits {
    std::uint8_t lowBit;
    std::uint8_t width;
    FieldCode code = FieldCode::Plain;
};
/// The configuration key and its place in the section.
struct Key {
    std::string_view key;
    int order;
};
/// The caption, the label showing it (none for a check box) and the description.
struct Texts {
    std::string_view label;
    std::string_view caption;
    std::string_view description;
};

constexpr FieldRow row(const Exchange &e, ControlKind kind, FieldEncoding encoding, int minimum, int maximum,
                       std::span<const std::string_view> items, const Bits &b, const Key &k, const Texts &t)
{
    return {e.reg,   e.order, e.parameter, e.mnemonic, e.control, kind,      encoding,  minimum,  maximum,
            items,   0,       b.lowBit,    b.width,    b.code,    k.key,     k.order,   t.label,  t.caption,
            t.description};
}
/// A check box, 1 ticked.
constexpr FieldRow check(const Exchange &e, const Bits &b, const Key &k, std::string_view caption,
                         std::string_view description)
{
    return row(e, ControlKind::CheckBox, FieldEncoding::CheckBox, 0, 1, {}, b, k, {{}, caption, description});
}
/// A fixed list, sent as its item index.
constexpr FieldRow list(const Exchange &e, std::span<const std::string_view> items, const Bits &b, const Key &k,
                        const Texts &t)
{
    return row(e, ControlKind::List, FieldEncoding::List, 0, static_cast<int>(items.size()) - 1, items, b, k, t);
}
/// An integer box for minimum..maximum, sent as its value in the low byte.
constexpr FieldRow integer(const Exchange &e, int minimum, int maximum, const Bits &b, const Key &k, const Texts &t)
{
    return row(e, ControlKind::Integer, FieldEncoding::BoundedInteger, minimum, maximum, {}, b, k, t);
}
/// An integer box whose negative values travel as signed 32-bit.
constexpr FieldRow signedInteger(const Exchange &e, int minimum, int maximum, const Bits &b, const Key &k,
                                 const Texts &t)
{
    return row(e, ControlKind::Integer, FieldEncoding::SignedInteger32, minimum, maximum, {}, b, k, t);
}
} // namespace field_rows

/// Every register field, grouped by register in register order, each group in exchange order.
/// The parameter map, the control table, the register words and the configuration keys are
/// views of it.
inline constexpr std::array<FieldRow, 25> FieldTable{{
    field_rows::check({RegisterId::DrvCtrl, 1, 160, "INTPOL", "CheckDrvCtrlIntpol"}, {9, 1}, {"Intpol", 1},
                      "INTPOL - enable step interpolation",
                      "Turns step interpolation on; ticking it selects the microstep resolution 16, and the "
                      "resolution list stays locked while it is ticked."),
    field_rows::check({RegisterId::DrvCtrl, 2, 161, "DEDGE", "CheckDrvCtrlDEdge"}, {8, 1}, {"DEdge", 2},
                      "DEDGE - enable double edge step pulses",
                      "Steps on both edges of the step pulses, which doubles the motor speed for a given pulse "
                      "rate."),
    field_rows::list({RegisterId::DrvCtrl, 3, 140, "MRES", "CbDrvCtrlMRes"}, items::MRes, {0, 4, FieldCode::MresCode},
                     {"MStepRes", 3},
                     {"LblDrvCtrlMRes", "MRES - micro step resolution",
                      "Microsteps per full step, from full step to 256; the velocity calculation turns the "
                      "pulse rate into revolutions with it."}),

    field_rows::list({RegisterId::ChopConf, 1, 162, "TBL", "CbChopConfTbl"}, items::Tbl, {15, 2}, {"Tbl", 1},
                     {"LblChopConfTbl", "TBL - blank time selection",
                      "Blank time, in clock cycles: 16, 24, 36 or 54."}),
    field_rows::integer({RegisterId::ChopConf, 2, 167, "TOFF", "EditChopConfTOff"}, 0, 15, {0, 4}, {"TOff", 6},
                        {"LblChopConfTOff", "TOFF - driver off time (0 = driver disable)",
                         "Off time of the driver, 0 to 15; 0 disables the driver."}),
    field_rows::check({RegisterId::ChopConf, 3, 184, "RNDTF", "CheckChopConfRndTf"}, {13, 1}, {"RndTF", 7},
                      "RNDTF - random off time", "Turns the random off time on."),
    field_rows::list({RegisterId::ChopConf, 4, 185, "CSYNC", "CbChopConfCSync"}, items::CSync, {12, 1},
                     {"CSync", 2},
                     {"LblChopConfCSync", "CSYNC - chopper synchronization",
                      "Chopper synchronisation: the chopper runs free or synchronized."}),
    field_rows::list({RegisterId::ChopConf, 5, 186, "CDIR", "CbChopConfCDir"}, items::CDir, {11, 1}, {"CDir", 3},
                     {"LblChopConfCDir", "CDIR - chopper direction",
                      "Chopper direction, as the phase order WVU or UVW."}),
    field_rows::check({RegisterId::ChopConf, 6, 187, "NOSD", "CheckChopConfNoSlowDecay"}, {10, 1}, {"NoSD", 4},
                      "NOSD - skip slow decay phase", "Skips the slow decay phase of the chopper."),
    field_rows::integer({RegisterId::ChopConf, 7, 188, "HYST", "EditChopConfHyst"}, 0, 63, {4, 6}, {"Hyst", 5},
                        {"LblChopConfHyst", "HYST - DAC hysteresis value", "Hysteresis of the DAC, 0 to 63."}),

    field_rows::list({RegisterId::FtConf, 1, 168, "FTIMIN", "CbFtConfFTIMin"}, items::FTIMin, {15, 1},
                     {"FTIMin", 1},
                     {"LblFtConfFTIMin", "FTIMIN - trim current control minimum current",
                      "Minimum current of the trim current control, half or a quarter of the current scale CS; "
                      "the chart's current bar ends there."}),
    field_rows::list({RegisterId::FtConf, 2, 169, "FTDN", "CbFtConfFTDN"}, items::FTDN, {13, 2}, {"FTDn", 2},
                     {"LbFtConfFTDN", "FTDN - current down step speed",
                      "Speed of the current's down steps: 32, 8, 2 or 1."}),
    field_rows::integer({RegisterId::FtConf, 3, 170, "FTMAX", "EditFtConfFTMax"}, 0, 15, {8, 4}, {"FTMax", 3},
                        {"LblFtConfFTMax", "FTMAX - loadWatch hysteresis",
                         "loadWatch hysteresis, 0 to 15: with FTMIN it sets the loadWatch window, whose upper end "
                         "on the chart is the loadWatch value 32 \u00d7 (FTMIN + FTMAX + 1)."}),
    field_rows::list({RegisterId::FtConf, 4, 171, "FTUP", "CbFtConfFTUP"}, items::FTUP, {5, 2}, {"FTUp", 4},
                     {"LblFtConfFTUP", "FTUP - current up step width",
                      "Width of the current's up steps: 1, 2, 4 or 8."}),
    field_rows::integer({RegisterId::FtConf, 5, 172, "FTMIN", "EditFtConfFTMin"}, 0, 15, {0, 4}, {"FTMin", 5},
                        {"LblFtConfFTMin", "FTMIN - loadWatch hysteresis",
                         "loadWatch hysteresis, 0 to 15: the loadWatch window on the chart starts at the loadWatch "
                         "value 32 \u00d7 FTMIN."}),

    field_rows::check({RegisterId::LwsConf, 1, 173, "SFILT", "CheckLWSConfSFilt"}, {16, 1}, {"SFilt", 1},
                      "SFILT - enable loadWatch filter", "Turns the loadWatch filter on."),
    field_rows::signedInteger({RegisterId::LwsConf, 2, 174, "LWT", "EditLWSConfLWT"}, -64, 63,
                              {8, 7, FieldCode::LowBits}, {"LWThreshold", 3},
                              {"LblLWSConfLWT", "LWT - loadWatch threshold value",
                               "loadWatch threshold, a signed value from -64 to 63."}),
    field_rows::check({RegisterId::LwsConf, 3, 189, "SSPD", "CheckLWSConfSSpd"}, {15, 1}, {"LWSpeed", 2},
                      "SSPD - loadWatch speed", "Turns the loadWatch speed setting on."),
    field_rows::integer({RegisterId::LwsConf, 4, 6, "CS", "EditLWSConfCurrentScale"}, 0, 31, {0, 5}, {"CS", 4},
                        {"LblLWSConfCurrentScale", "CS - current scale",
                         "Current scale, 0 to 31: the peak motor current is the sense voltage over the sense "
                         "resistor times (CS + 1) / 32 \u00d7 31/32, in amperes."}),

    field_rows::list({RegisterId::DrvConf, 1, 175, "SLPH", "CbDrvConfSLPH"}, items::SLPH, {14, 2}, {"SlpH", 1},
                     {"LblDrvConfSLPL", "SLPH - slope control high side",
                      "Slope control of the high side, from 0 (min) to 3 (max)."}),
    field_rows::list({RegisterId::DrvConf, 2, 176, "SLPL", "CbDrvConfSLPL"}, items::SLPL, {12, 2}, {"SlpL", 2},
                     {"Label16", "SLPL - slope control low side",
                      "Slope control of the low side, from 0 (min) to 3 (max)."}),
    field_rows::check({RegisterId::DrvConf, 3, 177, "DISS2G", "CheckDrvConfDisS2G"}, {10, 1}, {"Diss2G", 3},
                      "DISS2G - disable short to GND protection", "Turns the short-to-GND protection off."),
    field_rows::list({RegisterId::DrvConf, 4, 178, "TS2G", "CbDrvConfTS2G"}, items::TS2G, {8, 2}, {"TS2G", 4},
                     {"LblDrvConfTS2G", "TS2G - short to GND protection timer",
                      "Timer of the short-to-GND protection: 2, 1, 0.75 or 0.5 \u00b5s."}),
    field_rows::list({RegisterId::DrvConf, 5, 179, "VSENSE", "CbDrvConfVSense"}, items::VSense, {6, 1},
                     {"VSense", 6},
                     {"LblDrvConfVSense", "VSENSE - sense resistor voltage based current scaling",
                      "Sense-voltage range, 1/18 or 1/36 of VDD, for which the current calculation takes a sense "
                      "voltage of 0.31 V or 0.165 V."}),
    field_rows::check({RegisterId::DrvConf, 6, 183, "SDOFF", "CheckDrvConfSDOff"}, {7, 1}, {"SDOff", 5},
                      "SDOFF - step/direction input off", "Turns the step/direction input off."),
}};

/// The row of the field whose control has this component name; throws std::invalid_argument
/// when there is none, so a wrong name in a constant expression fails the build.
constexpr const FieldRow &FieldRowOf(std::string_view control)
{
    for (const auto &row : FieldTable)
        if (row.control == control)
            return row;
    throw std::invalid_argument("no field of that control in the field table");
}

/// One element per field row, made from the row by make, indexed like the table.
template <class Element>
constexpr std::array<Element, FieldTable.size()> PerField(Element (*make)(const FieldRow &))
{
    std::array<Element, FieldTable.size()> out{};
    for (std::size_t i = 0; i < FieldTable.size(); ++i)
        out[i] = make(FieldTable[i]);
    return out;
}

/// One element per register, made from its row by make, indexed by RegisterId.
template <class Element>
constexpr std::array<Element, Registers.size()> PerRegister(Element (*make)(const RegisterInfo &))
{
    std::array<Element, Registers.size()> out{};
    for (std::size_t r = 0; r < Registers.size(); ++r)
        out[r] = make(Registers[r]);
    return out;
}

} // namespace evalq74::config
