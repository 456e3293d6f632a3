/*
 * Checks how register fields travel between the four value bytes of a board reply, the window
 * controls and the value sent back. The decode and encode rows test the conversions alone; the
 * later tests put the same values through ValueHolderControls, which stand in for the window and
 * apply their own limits. Controls are addressed by name, and field() turns such a name into its
 * map entry. Each test that needs controls builds a fresh set with AddWindowControls, so no value
 * carries over from one to the next.
 */
#include "config/parameter_map.h"
#include "config/register_ops.h"
#include "config/value_holder_controls.h"

#include <QTest>

#include <array>

using namespace evalq74::config;

namespace {

// Ends the whole test program on an unknown name, since a misspelt control in a row would
// otherwise mean a null dereference.
const ParameterField &field(const char *control)
{
    const auto *f = FieldByControl(control);
    if (!f)
        qFatal("no field for %s", control);
    return *f;
}

} // namespace

class TestParameterMap : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void registersCoverEveryField();
    void controlRules();
    void intpolReaction();
    void decodedValueThroughControls_data();
    void decodedValueThroughControls();
};

void TestParameterMap::decode_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<quint32>("valueBytes");
    QTest::addColumn<int>("decoded");

    // A check box is ticked by any non-zero low byte: 2 decodes to 1, while 0x100 has a zero low
    // byte and decodes to 0.
    QTest::newRow("check box low byte 1") << "CheckDrvCtrlIntpol" << 0x00000001u << 1;
    QTest::newRow("check box low byte 2 is ticked") << "CheckDrvCtrlIntpol" << 0x00000002u << 1;
    QTest::newRow("check box only the low byte counts") << "CheckChopConfRndTf" << 0x00000100u << 0;
    QTest::newRow("list last item") << "CbDrvCtrlMRes" << 0x00000008u << 8;
    // The list has nine items, index 0 to 8. An index past the end decodes to -1, no selection,
    // and is not clamped as the integers are.
    QTest::newRow("list past the last item") << "CbDrvCtrlMRes" << 0x00000009u << -1;
    QTest::newRow("list low byte only") << "CbChopConfTbl" << 0x00000302u << 2;
    QTest::newRow("two-item list past the end") << "CbDrvConfVSense" << 0x000000FFu << -1;
    QTest::newRow("CS 40 clamps to 31") << "EditLWSConfCurrentScale" << 0x00000028u << 31;
    QTest::newRow("HYST low byte 255 clamps") << "EditChopConfHyst" << 0x000000FFu << 63;
    QTest::newRow("TOFF ignores high bytes") << "EditChopConfTOff" << 0xFFFFFF05u << 5;
    QTest::newRow("LWT -64") << "EditLWSConfLWT" << 0xFFFFFFC0u << -64;
    QTest::newRow("LWT 64 clamps to 63") << "EditLWSConfLWT" << 0x00000040u << 63;
    // LWT is read as a signed 32-bit number before clamping. 0xFFFFFF00 is -256 and ends at -64;
    // its low byte alone would give 0.
    QTest::newRow("LWT -256 clamps to -64") << "EditLWSConfLWT" << 0xFFFFFF00u << -64;
    QTest::newRow("LWT uses all four bytes") << "EditLWSConfLWT" << 0x00000100u << 63;
    QTest::newRow("LWT most negative") << "EditLWSConfLWT" << 0x80000000u << -64;
}

void TestParameterMap::decode()
{
    QFETCH(QString, control);
    QFETCH(quint32, valueBytes);
    QFETCH(int, decoded);
    // The most significant byte comes first, so 0x00000028 becomes 00 00 00 28.
    const std::array<std::uint8_t, 4> bytes{std::uint8_t(valueBytes >> 24), std::uint8_t(valueBytes >> 16),
                                            std::uint8_t(valueBytes >> 8), std::uint8_t(valueBytes)};
    QCOMPARE(DecodeField(field(control.toUtf8().constData()), bytes), decoded);
}

void TestParameterMap::encode_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("controlValue");
    QTest::addColumn<int>("sent");

    QTest::newRow("ticked") << "CheckDrvConfSDOff" << 1 << 1;
    QTest::newRow("clear") << "CheckDrvConfSDOff" << 0 << 0;
    QTest::newRow("list index") << "CbFtConfFTUP" << 3 << 3;
    // A list without a selection encodes to -1 and is not turned into index 0 here.
    QTest::newRow("list without selection") << "CbFtConfFTUP" << -1 << -1;
    QTest::newRow("LWT negative") << "EditLWSConfLWT" << -64 << -64;
    QTest::newRow("bounded integer") << "EditFtConfFTMax" << 15 << 15;
}

void TestParameterMap::encode()
{
    QFETCH(QString, control);
    QFETCH(int, controlValue);
    QFETCH(int, sent);
    QCOMPARE(EncodeField(field(control.toUtf8().constData()), controlValue), sent);
}

// Walks the map register by register. The order numbers must run from 1 without gaps, and the
// final sum catches a field whose register is not in Registers.
void TestParameterMap::registersCoverEveryField()
{
    std::size_t total = 0;
    for (const auto &info : Registers) {
        const auto fields = FieldsOf(info.id);
        QVERIFY(!fields.empty());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            QCOMPARE(fields[i].reg, info.id);
            QCOMPARE(fields[i].order, int(i + 1));
        }
        total += fields.size();
    }
    QCOMPARE(total, ParameterMap.size());
}

void TestParameterMap::controlRules()
{
    ValueHolderControls c;
    AddWindowControls(c);

    // IntegerValue returns a number even for bad text, here 0 and for the emptied velocity
    // -131000. A caller that must tell bad text from a real entry has to ask WholeNumber.
    c.SetText("EditChopConfHyst", "abc");
    QCOMPARE(c.IntegerValue("EditChopConfHyst"), 0);
    QVERIFY(!c.WholeNumber("EditChopConfHyst"));
    c.SetText("EditStepDirVelocity", "");
    QCOMPARE(c.IntegerValue("EditStepDirVelocity"), -131000);
    c.SetText("EditChopConfHyst", "99");
    QCOMPARE(c.IntegerValue("EditChopConfHyst"), 63);
    c.SetIntegerValue("EditLWSConfLWT", -1000);
    QCOMPARE(c.Text("EditLWSConfLWT"), QString("-64"));

    // The list has no index 2, so the selection is cleared and the text is empty.
    c.SetListIndex("CbChopConfCDir", 2);
    QCOMPARE(c.ListIndex("CbChopConfCDir"), -1);
    QCOMPARE(c.ListText("CbChopConfCDir"), QString());

    // The reaction runs on a change of state, not on each call: clearing a clear box and ticking a
    // ticked one add nothing, which leaves one reaction.
    int reactions = 0;
    c.SetClickReaction("CheckDrvCtrlDEdge", [&] { ++reactions; });
    c.SetChecked("CheckDrvCtrlDEdge", false);
    QCOMPARE(reactions, 0);
    c.SetChecked("CheckDrvCtrlDEdge", true);
    c.SetChecked("CheckDrvCtrlDEdge", true);
    QCOMPARE(reactions, 1);

    // An unknown name and a control of the wrong kind are both refused with the same exception.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.ListIndex("NoSuchControl"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, c.ListIndex("CheckDrvCtrlDEdge"));
}

void TestParameterMap::intpolReaction()
{
    ValueHolderControls c;
    AddWindowControls(c);
    c.SetClickReaction("CheckDrvCtrlIntpol", [&] { ApplyIntpolReaction(c); });
    c.SetListIndex("CbDrvCtrlMRes", 2);

    // Ticking runs the reaction at once: it selects 16 microsteps and disables the list together
    // with its label.
    c.SetChecked("CheckDrvCtrlIntpol", true);
    QCOMPARE(c.ListText("CbDrvCtrlMRes"), QString("16"));
    QVERIFY(!c.IsEnabled("CbDrvCtrlMRes"));
    QVERIFY(!c.IsEnabled("LblDrvCtrlMRes"));

    // A disabled list can still be set from code. Clearing the box enables it again but does not
    // bring back the earlier index 2, so 7 stays.
    c.SetListIndex("CbDrvCtrlMRes", 7);
    c.SetChecked("CheckDrvCtrlIntpol", false);
    QCOMPARE(c.ListIndex("CbDrvCtrlMRes"), 7);
    QVERIFY(c.IsEnabled("CbDrvCtrlMRes"));
    QVERIFY(c.IsEnabled("LblDrvCtrlMRes"));
}

void TestParameterMap::decodedValueThroughControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("decoded");
    QTest::addColumn<int>("readBack");

    QTest::newRow("list cleared reads -1") << "CbDrvConfTS2G" << -1 << -1;
    QTest::newRow("check box ticked") << "CheckLWSConfSFilt" << 1 << 1;
    QTest::newRow("LWT negative") << "EditLWSConfLWT" << -64 << -64;
    // No decoding takes place here, so it is the control that limits 40 to 15.
    QTest::newRow("integer clamped by the box") << "EditFtConfFTMin" << 40 << 15;
}

void TestParameterMap::decodedValueThroughControls()
{
    QFETCH(QString, control);
    QFETCH(int, decoded);
    QFETCH(int, readBack);
    ValueHolderControls c;
    AddWindowControls(c);
    const auto &f = field(control.toUtf8().constData());
    SetFieldControlValue(c, f, decoded);
    QCOMPARE(FieldControlValue(c, f), readBack);
}

QTEST_APPLESS_MAIN(TestParameterMap)
#include "tst_parameter_map.moc"
