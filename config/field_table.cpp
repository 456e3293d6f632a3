#include "config/field_table.h"

namespace evalq74::config {

namespace {

// The registers stand at their own index, and the rows come register by register in that
// order, each register's rows numbered 1, 2, ... in exchange order.
constexpr bool RowsFollowRegisterOrder()
{
    for (std::size_t r = 0; r < Registers.size(); ++r)
        if (static_cast<std::size_t>(Registers[r].id) != r)
            return false;
    std::size_t next = 0;
    for (const RegisterId reg : RegisterOrder()) {
        int order = 1;
        while (next < FieldTable.size() && FieldTable[next].reg == reg) {
            if (FieldTable[next].order != order)
                return false;
            ++next;
            ++order;
        }
        if (order == 1)
            return false;
    }
    return next == FieldTable.size();
}
static_assert(RowsFollowRegisterOrder());

// No two fields share a control, a parameter or a label, and within a register no two share a
// key or a key's place; the places are 1 to the register's number of fields.
constexpr bool NamesAreUnique()
{
    for (std::size_t i = 0; i < FieldTable.size(); ++i) {
        const FieldRow &a = FieldTable[i];
        int fieldsInRegister = 0;
        for (std::size_t j = 0; j < FieldTable.size(); ++j) {
            const FieldRow &b = FieldTable[j];
            if (b.reg == a.reg)
                ++fieldsInRegister;
            if (i == j)
                continue;
            if (a.control == b.control || a.parameter == b.parameter || (!a.label.empty() && a.label == b.label))
                return false;
            if (a.reg == b.reg && (a.key == b.key || a.keyOrder == b.keyOrder))
                return false;
        }
        if (a.keyOrder < 1 || a.keyOrder > fieldsInRegister)
            return false;
    }
    return true;
}
static_assert(NamesAreUnique());

// Each start value is one the control can hold, and a list's range is its items.
constexpr bool StartsAndRangesFit()
{
    for (const FieldRow &f : FieldTable) {
        if (f.start < f.minimum || f.start > f.maximum)
            return false;
        if ((f.kind == ControlKind::List) != !f.items.empty())
            return false;
        if (f.kind == ControlKind::List && f.maximum != static_cast<int>(f.items.size()) - 1)
            return false;
    }
    return true;
}
static_assert(StartsAndRangesFit());

// Within each register the fields and the address bits share no bit and stay inside the
// 20-bit word, and every value the control can hold has its own bits.
constexpr bool BitsFit()
{
    for (const RegisterInfo &reg : Registers) {
        if ((reg.addressBits & ~reg.addressMask) != 0)
            return false;
        std::uint32_t used = reg.addressMask;
        for (const FieldRow &f : FieldTable) {
            if (f.reg != reg.id)
                continue;
            if (f.width == 0 || f.lowBit + f.width > 20)
                return false;
            const std::uint32_t mask = ((std::uint32_t{1} << f.width) - 1u) << f.lowBit;
            if ((mask & used) != 0)
                return false;
            used |= mask;
            const long long values = static_cast<long long>(f.maximum) - f.minimum + 1;
            if (values > (1LL << f.width))
                return false;
        }
    }
    return true;
}
static_assert(BitsFit());

} // namespace

} // namespace evalq74::config
