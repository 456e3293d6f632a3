// The field table against its views: the parameter map, the control table, the register words'
// layout and the configuration keys each hold every field once, as the table has it, and the
// registers' words hold their fields.
#include "config/control_table.h"
#include "config/field_table.h"
#include "config/parameter_map.h"
#include "files/config_file.h"
#include "files/register_words.h"

#include <QTest>

#include <algorithm>
#include <bit>
#include <set>
#include <string>

using namespace evalq74::config;
using evalq74::files::ConfigKey;
using evalq74::files::ConfigKeys;
using evalq74::files::ConfigValueType;
using evalq74::files::ExportArrayNames;
using evalq74::files::FieldLayout;
using evalq74::files::RegisterAddressBits;
using evalq74::files::RegisterAddressMask;
using evalq74::files::SpecialKeys;
using evalq74::files::SpecialSection;

Q_DECLARE_METATYPE(RegisterId)

namespace {

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

template <class Range, class Name>
int countNamed(const Range &range, std::string_view control, Name name)
{
    return static_cast<int>(std::count_if(range.begin(), range.end(), [&](const auto &e) { return name(e) == control; }));
}

QString lower(std::string_view view)
{
    return text(view).toLower();
}

} // namespace

class TestFieldTable : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldOnceInEveryView_data();
    void everyFieldOnceInEveryView();
    void registerWordsHoldTheirFields_data();
    void registerWordsHoldTheirFields();
    void keysInTheFilesOrder();
};

void TestFieldTable::everyFieldOnceInEveryView_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < FieldTable.size(); ++i) {
        const FieldRow &row = FieldTable[i];
        QTest::newRow(qPrintable(text(RegisterInfoOf(row.reg).name) + ' ' + text(row.mnemonic))) << int(i);
    }
}

void TestFieldTable::everyFieldOnceInEveryView()
{
    QFETCH(int, index);
    const FieldRow &row = FieldTable[std::size_t(index)];
    const auto control = row.control;

    QCOMPARE(countNamed(ParameterMap, control, [](const ParameterField &f) { return f.control; }), 1);
    const ParameterField &field = ParameterMap[std::size_t(index)];
    QCOMPARE(FieldByControl(control), &field);
    QCOMPARE(field.reg, row.reg);
    QCOMPARE(field.order, row.order);
    QCOMPARE(field.parameter, row.parameter);
    QCOMPARE(field.mnemonic, row.mnemonic);
    QCOMPARE(field.encoding, row.encoding);
    QCOMPARE(field.minimum, row.minimum);
    QCOMPARE(field.maximum, row.maximum);
    // A field travels as its kind says; only a range below 0 needs all four value bytes.
    const FieldEncoding byKind = row.kind == ControlKind::CheckBox ? FieldEncoding::CheckBox
        : row.kind == ControlKind::List                              ? FieldEncoding::List
        : row.minimum < 0                                            ? FieldEncoding::SignedInteger32
                                                                     : FieldEncoding::BoundedInteger;
    QCOMPARE(field.encoding, byKind);

    QCOMPARE(countNamed(ControlTable, control, [](const ControlRow &c) { return c.name; }), 1);
    const ControlRow &shown = ControlRowOf(control, row.kind);
    QCOMPARE(shown.minimum, row.minimum);
    QCOMPARE(shown.maximum, row.maximum);
    QCOMPARE(shown.start, row.start);
    QVERIFY(std::ranges::equal(shown.items, row.items));

    QCOMPARE(countNamed(FieldLayout, control, [](const auto &b) { return b.control; }), 1);
    const auto &bits = FieldLayout[std::size_t(index)];
    QCOMPARE(bits.control, control);
    QCOMPARE(bits.lowBit, row.lowBit);
    QCOMPARE(bits.width, row.width);
    QCOMPARE(bits.code, row.code);

    QCOMPARE(countNamed(ConfigKeys, control, [](const ConfigKey &k) { return k.control; }), 1);
    const ConfigKey &key = ConfigKeys[std::size_t(evalq74::files::ConfigKeyIndex(control))];
    QCOMPARE(key.section, RegisterInfoOf(row.reg).fileName);
    QCOMPARE(key.key, row.key);
    QCOMPARE(key.kind, row.kind);
    QCOMPARE(key.type, row.kind == ControlKind::CheckBox ? ConfigValueType::Boolean : ConfigValueType::Integer);

    // The caption names the field first, as every register field's caption does.
    QVERIFY2(row.caption.starts_with(std::string(row.mnemonic) + " - "), row.caption.data());
    QVERIFY(!row.description.empty() && row.description.back() == '.');
}

void TestFieldTable::registerWordsHoldTheirFields_data()
{
    QTest::addColumn<RegisterId>("reg");
    QTest::addColumn<QString>("name");
    // The order of whole-configuration operations.
    const char *names[] = {"DRVCTRL", "CHOPCONF", "FTCONF", "LWCSCONF", "DRVCONF"};
    for (std::size_t r = 0; r < RegisterOrder().size(); ++r)
        QTest::newRow(names[r]) << RegisterOrder()[r] << QString(names[r]);
}

void TestFieldTable::registerWordsHoldTheirFields()
{
    QFETCH(RegisterId, reg);
    QFETCH(QString, name);
    const RegisterInfo &info = RegisterInfoOf(reg);
    const auto r = static_cast<std::size_t>(reg);
    QCOMPARE(info.id, reg);
    QCOMPARE(text(info.name), name);
    QCOMPARE(RegisterAddressBits[r], info.addressBits);
    QCOMPARE(RegisterAddressMask[r], info.addressMask);
    QCOMPARE(ExportArrayNames[r], info.fileName);

    // The register's fields, in exchange order, are its rows of the table.
    const auto fields = FieldsOf(reg);
    std::size_t rows = 0;
    for (const FieldRow &row : FieldTable)
        if (row.reg == reg) {
            QVERIFY(rows < fields.size());
            QCOMPARE(fields[rows].control, row.control);
            QCOMPARE(fields[rows].order, int(rows) + 1);
            ++rows;
        }
    QCOMPARE(fields.size(), rows);

    // The address and the fields share no bit, and all of them fit the 20-bit word.
    std::uint32_t used = info.addressMask;
    int widths = std::popcount(info.addressMask);
    QCOMPARE(info.addressBits & ~info.addressMask, 0u);
    for (const auto &bits : FieldLayout) {
        if (FieldByControl(bits.control)->reg != reg)
            continue;
        const std::uint32_t mask = evalq74::files::FieldMask(bits);
        QVERIFY2((mask & used) == 0, bits.control.data());
        used |= mask;
        widths += bits.width;
    }
    QVERIFY(widths <= 20);
    QVERIFY(used < (1u << 20));
}

void TestFieldTable::keysInTheFilesOrder()
{
    // The register sections in register order, then Special: each once, none split.
    QStringList sections;
    for (const ConfigKey &key : ConfigKeys)
        if (sections.isEmpty() || sections.back() != text(key.section))
            sections << text(key.section);
    QCOMPARE(sections, QStringList({"DRVCTRL", "CHOPCONF", "FTCONF", "LWSCONF", "DRVCONF", "Special"}));
    QCOMPARE(ConfigKeys.size(), FieldTable.size() + SpecialKeys.size());

    // The file matches names without regard to case, so no two keys may differ only in it;
    // and no control is stored twice.
    std::set<std::pair<QString, QString>> names;
    std::set<std::string_view> controls;
    for (const ConfigKey &key : ConfigKeys) {
        QVERIFY2(names.insert({lower(key.section), lower(key.key)}).second, key.key.data());
        QVERIFY2(controls.insert(key.control).second, key.control.data());
    }

    // Within a section the keys follow the fields' places there.
    for (std::size_t i = 0; i < FieldTable.size(); ++i) {
        const FieldRow &row = FieldTable[i];
        const int at = evalq74::files::ConfigKeyIndex(row.control);
        const int first = evalq74::files::ConfigKeyIndex(
            std::find_if(ConfigKeys.begin(), ConfigKeys.end(),
                         [&](const ConfigKey &k) { return k.section == RegisterInfoOf(row.reg).fileName; })
                ->control);
        QCOMPARE(at - first + 1, row.keyOrder);
    }

    // Special stores controls that are no register field, each as its kind says.
    for (std::size_t s = 0; s < SpecialKeys.size(); ++s) {
        const ConfigKey &key = ConfigKeys[FieldTable.size() + s];
        QCOMPARE(key.section, SpecialSection);
        QCOMPARE(key.key, SpecialKeys[s].key);
        QVERIFY(FieldByControl(key.control) == nullptr);
        QCOMPARE(key.kind, ControlRowOf(key.control).kind);
    }
    const auto typeOf = [](std::string_view key) {
        return std::find_if(ConfigKeys.begin(), ConfigKeys.end(), [&](const ConfigKey &k) { return k.key == key; })->type;
    };
    QCOMPARE(typeOf("Rsense"), ConfigValueType::Float);
    QCOMPARE(typeOf("Fullsteps"), ConfigValueType::String);
    QCOMPARE(typeOf("ClockFreq"), ConfigValueType::Integer);
    QCOMPARE(typeOf("Velocity"), ConfigValueType::Integer);
}

QTEST_APPLESS_MAIN(TestFieldTable)
#include "tst_field_table.moc"
