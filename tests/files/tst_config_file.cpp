/*
 * Checks how the stored settings turn into INI text and back, without a window. StoreConfig writes
 * a set of values into an IniDocument and LoadConfig reads one out, and the tests compare the
 * exact text, the reloaded values, or both. FormatGeneralFloat and ParseDecimal are also tested
 * alone, since they define the number format. Values are indexed by key, and the tests find an
 * index through the name of the control that shows the value.
 */
#include "files/config_file.h"

#include <QTest>

#include <optional>
#include <string>

using evalq74::files::ConfigKeyIndex;
using evalq74::files::ConfigKeys;
using evalq74::files::ConfigValues;
using evalq74::files::DefaultConfigValues;
using evalq74::files::FormatGeneralFloat;
using evalq74::files::LoadConfig;
using evalq74::files::ParseDecimal;
using evalq74::files::StoreConfig;
using evalq74::platform::IniDocument;

using OptionalNumber = std::optional<double>;

// Qt Test stores row data by metatype, so addColumn and QFETCH need both types declared. The macro
// has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(OptionalNumber)

namespace {

// Turns a control name into its index in ConfigValues. The name must be a known one:
// ConfigKeyIndex reports an unknown name as negative, which the cast would turn into a huge index.
std::size_t At(std::string_view control)
{
    const int index = ConfigKeyIndex(control);
    Q_ASSERT(index >= 0);
    return static_cast<std::size_t>(index);
}

// What a fresh window stores: everything 0 or clear, the sense resistor 0.165, 300 full steps.
ConfigValues FreshWindow()
{
    // The loader's defaults hold 0 for the resistor, so only this value has to be set; the 300
    // full steps are already the default text.
    ConfigValues values = DefaultConfigValues();
    values[At("EditRSense")].real = 0.165;
    return values;
}

// The expected text byte for byte: CRLF line ends, a blank line between sections and none after
// the last. A change in key order, spelling or number format shows up here.
const std::string FreshFile = "[DRVCTRL]\r\nIntpol=0\r\nDEdge=0\r\nMStepRes=0\r\n\r\n"
                              "[CHOPCONF]\r\nTbl=0\r\nCSync=0\r\nCDir=0\r\nNoSD=0\r\nHyst=0\r\nTOff=0\r\nRndTF=0\r\n\r\n"
                              "[FTCONF]\r\nFTIMin=0\r\nFTDn=0\r\nFTMax=0\r\nFTUp=0\r\nFTMin=0\r\n\r\n"
                              "[LWSCONF]\r\nSFilt=0\r\nLWSpeed=0\r\nLWThreshold=0\r\nCS=0\r\n\r\n"
                              "[DRVCONF]\r\nSlpH=0\r\nSlpL=0\r\nDiss2G=0\r\nTS2G=0\r\nSDOff=0\r\nVSense=0\r\n\r\n"
                              "[Special]\r\nRsense=0.165\r\nFullsteps=300\r\nVelocity=0\r\nAcceleration=0\r\nClockFreq=0\r\n";

} // namespace

// Qt Test pairs a slot with its row supplier by the _data suffix, so the two must be renamed
// together.
class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void freshWindowFile();
    void saveOverForeignFileKeepsIt();
    void roundTrip();
    void load_data();
    void load();
    void formatGeneralFloat_data();
    void formatGeneralFloat();
    void parseDecimal_data();
    void parseDecimal();
};

// Storing into an empty document has to create every section and key.
void TestConfigFile::freshWindowFile()
{
    IniDocument document;
    StoreConfig(document, FreshWindow());
    QCOMPARE(document.Text(), FreshFile);
}

void TestConfigFile::saveOverForeignFileKeepsIt()
{
    // The section and key are in lower case on purpose: the save must find them regardless of
    // case, change 12 to 20 in place and keep the spelling, not add a second CS line.
    const std::string before = "; bench 4, motor B\r\n[lwsconf]\r\ncs=12\r\nOperator=kim\r\n\r\n[Notes]\r\nx=y\r\n";
    IniDocument document(before);
    ConfigValues values = FreshWindow();
    values[At("EditLWSConfCurrentScale")].integer = 20;
    StoreConfig(document, values);
    const std::string text = document.Text();

    // The file's own lines come first, untouched except the CS value; the register keys of the
    // LWSCONF section join it, and the missing sections follow at the end.
    QVERIFY(text.starts_with("; bench 4, motor B\r\n[lwsconf]\r\ncs=20\r\nOperator=kim\r\nSFilt=0\r\nLWSpeed=0\r\n"
                             "LWThreshold=0\r\n\r\n[Notes]\r\nx=y\r\n\r\n[DRVCTRL]\r\n"));
    // The sections between the two checked ends are not compared as text; the reload below covers
    // their values.
    QVERIFY(text.ends_with("[Special]\r\nRsense=0.165\r\nFullsteps=300\r\nVelocity=0\r\nAcceleration=0\r\nClockFreq=0\r\n"));
    QCOMPARE(LoadConfig(IniDocument(text)), values);
}

void TestConfigFile::roundTrip()
{
    ConfigValues values = DefaultConfigValues();
    // Booleans alternate between 0 and 1, the only values a load gives back for them. Other keys
    // get index minus 3, so neighbours differ and some are negative: at index 7 a boolean gets 1
    // and a number gets 4.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i].integer = ConfigKeys[i].type == evalq74::files::ConfigValueType::Boolean ? int(i % 2) : int(i) - 3;
    values[At("EditLWSConfLWT")].integer = -64;
    values[At("EditStepDirVelocity")].integer = -131000;
    // The resistor and the full steps are carried in real and text, and a load leaves their
    // integer at 0. The loop's number must be cleared or the comparison would fail.
    values[At("EditRSense")].integer = 0;
    values[At("EditRSense")].real = 0.22;
    values[At("CbMotorFullSteps")].integer = 0;
    values[At("CbMotorFullSteps")].text = "200";

    IniDocument document;
    StoreConfig(document, values);
    // The text is checked as well, because a reload alone would pass if writer and reader shared
    // the same wrong form.
    QVERIFY(document.Text().find("\r\nLWThreshold=-64\r\n") != std::string::npos);
    QCOMPARE(LoadConfig(IniDocument(document.Text())), values);
}

// Each row names one control and what a load must give it. The text column counts only for
// CbMotorFullSteps and stays empty in the other rows.
void TestConfigFile::load_data()
{
    QTest::addColumn<std::string>("file");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("real");
    QTest::addColumn<std::string>("text");

    QTest::newRow("hexadecimal Hyst") << std::string("[CHOPCONF]\r\nHyst=0x1F\r\n") << "EditChopConfHyst" << 31 << 0.0 << std::string();
    QTest::newRow("Hyst past its box is left to the box") << std::string("[CHOPCONF]\r\nHyst=99\r\n") << "EditChopConfHyst" << 99 << 0.0 << std::string();
    QTest::newRow("Hyst not a number") << std::string("[CHOPCONF]\r\nHyst=abc\r\n") << "EditChopConfHyst" << 0 << 0.0 << std::string();
    QTest::newRow("names in other case") << std::string("[chopconf]\r\nHYST=7\r\n") << "EditChopConfHyst" << 7 << 0.0 << std::string();
    QTest::newRow("LWT negative") << std::string("[LWSCONF]\r\nLWThreshold=-64\r\n") << "EditLWSConfLWT" << -64 << 0.0 << std::string();
    QTest::newRow("LWCSCONF section name is not read") << std::string("[LWCSCONF]\r\nLWThreshold=5\r\n") << "EditLWSConfLWT" << 0 << 0.0 << std::string();
    // The two keys disagree so that the result tells which one was read: 1 can only come from
    // LWSpeed.
    QTest::newRow("SSPD is stored as LWSpeed") << std::string("[LWSCONF]\r\nLWSpeed=1\r\nSSpd=0\r\n") << "CheckLWSConfSSpd" << 1 << 0.0 << std::string();
    QTest::newRow("boolean other than 0 ticks") << std::string("[DRVCTRL]\r\nIntpol=2\r\n") << "CheckDrvCtrlIntpol" << 1 << 0.0 << std::string();
    QTest::newRow("boolean not a number is clear") << std::string("[DRVCTRL]\r\nIntpol=yes\r\n") << "CheckDrvCtrlIntpol" << 0 << 0.0 << std::string();
    QTest::newRow("Rsense with point") << std::string("[Special]\r\nRsense=0.22\r\n") << "EditRSense" << 0 << 0.22 << std::string();
    QTest::newRow("Rsense with comma is no number") << std::string("[Special]\r\nRsense=0,22\r\n") << "EditRSense" << 0 << 0.0 << std::string();
    QTest::newRow("Rsense empty") << std::string("[Special]\r\nRsense=\r\n") << "EditRSense" << 0 << 0.0 << std::string();
    // A missing key gives 0, not the 0.165 a fresh window stores.
    QTest::newRow("Rsense missing") << std::string() << "EditRSense" << 0 << 0.0 << std::string();
    QTest::newRow("Fullsteps typed") << std::string("[Special]\r\nFullsteps=200\r\n") << "CbMotorFullSteps" << 0 << 0.0 << std::string("200");
    QTest::newRow("Fullsteps missing") << std::string("[DRVCTRL]\r\n") << "CbMotorFullSteps" << 0 << 0.0 << std::string("300");
    QTest::newRow("list index kept as read") << std::string("[Special]\r\nClockFreq=12\r\n") << "CbClockFreq" << 12 << 0.0 << std::string();
    // The length is explicit because the data holds a zero byte, where a plain literal would end.
    // The literal is split after \x7F since the E that follows would be taken as another hex
    // digit.
    QTest::newRow("binary file") << std::string("\x7F" "ELF\x02\x01\x01\x00[Special]=\xFF", 19) << "CbMotorFullSteps" << 0 << 0.0 << std::string("300");
}

void TestConfigFile::load()
{
    QFETCH(std::string, file);
    QFETCH(QString, control);
    QFETCH(int, integer);
    QFETCH(double, real);
    QFETCH(std::string, text);

    const ConfigValues values = LoadConfig(IniDocument(file));
    const std::size_t at = At(control.toStdString());
    QCOMPARE(values[at].integer, integer);
    QCOMPARE(values[at].real, real);
    if (control == "CbMotorFullSteps")
        QCOMPARE(values[at].text, text);
    // Every other key keeps its default.
    ConfigValues expected = DefaultConfigValues();
    // Copying the loaded value of the tested key into the defaults takes it out of the comparison,
    // so a failure here means the file also changed some other key.
    expected[at] = values[at];
    QCOMPARE(values, expected);
}

// The rows fix the format: at most 15 significant digits, no trailing zeros, and an exponent
// without plus sign or padding. Plain notation covers 0.00001 up to 15 integer digits.
void TestConfigFile::formatGeneralFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<std::string>("text");

    QTest::newRow("default resistor") << 0.165 << std::string("0.165");
    QTest::newRow("zero") << 0.0 << std::string("0");
    QTest::newRow("negative zero") << -0.0 << std::string("0");
    QTest::newRow("whole") << 1000.0 << std::string("1000");
    QTest::newRow("binary noise rounded away") << 0.1 + 0.2 << std::string("0.3");
    QTest::newRow("15 digits") << 1.0 / 3.0 << std::string("0.333333333333333");
    QTest::newRow("negative") << -2.5 << std::string("-2.5");
    QTest::newRow("smallest without exponent") << 0.00001 << std::string("0.00001");
    QTest::newRow("below 0.00001") << 0.000001 << std::string("1E-6");
    QTest::newRow("below 0.00001 with digits") << 0.0000015 << std::string("1.5E-6");
    QTest::newRow("15 integer digits") << 123456789012345.0 << std::string("123456789012345");
    QTest::newRow("16 integer digits") << 1234567890123456.0 << std::string("1.23456789012346E15");
    // The value has 15 integer digits but rounds to 1000000000000000, which has 16, so the
    // notation must be chosen after rounding.
    QTest::newRow("rounds up to 16 digits") << 999999999999999.9 << std::string("1E15");
    QTest::newRow("large") << 1e20 << std::string("1E20");
}

void TestConfigFile::formatGeneralFloat()
{
    QFETCH(double, value);
    QFETCH(std::string, text);
    QCOMPARE(FormatGeneralFloat(value), text);
    // The reference is the text read by std::stod, not the original value, because formatting may
    // drop digits: 1/3 comes back as 0.333333333333333.
    QCOMPARE(ParseDecimal(text), OptionalNumber(std::stod(text)));
}

// An empty OptionalNumber means the text is rejected as a whole; a valid start such as the 1 in "1
// 2" does not count.
void TestConfigFile::parseDecimal_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<OptionalNumber>("value");

    QTest::newRow("point") << std::string("0.165") << OptionalNumber(0.165);
    QTest::newRow("blanks") << std::string(" 0.5 ") << OptionalNumber(0.5);
    QTest::newRow("plus") << std::string("+2") << OptionalNumber(2.0);
    QTest::newRow("minus") << std::string("-1.5") << OptionalNumber(-1.5);
    QTest::newRow("plus then minus") << std::string("+-5") << OptionalNumber();
    QTest::newRow("two minus") << std::string("--5") << OptionalNumber();
    QTest::newRow("two plus") << std::string("++5") << OptionalNumber();
    QTest::newRow("no integer part") << std::string(".5") << OptionalNumber(0.5);
    QTest::newRow("no fraction digits") << std::string("5.") << OptionalNumber(5.0);
    QTest::newRow("exponent") << std::string("1E-6") << OptionalNumber(1e-6);
    QTest::newRow("exponent with plus") << std::string("1e+3") << OptionalNumber(1000.0);
    QTest::newRow("comma") << std::string("0,22") << OptionalNumber();
    QTest::newRow("thousands separator") << std::string("1,000.5") << OptionalNumber();
    QTest::newRow("empty") << std::string() << OptionalNumber();
    QTest::newRow("point alone") << std::string(".") << OptionalNumber();
    // This row, nan and 0x10 are forms that std::stod accepts and ParseDecimal must refuse.
    QTest::newRow("infinity") << std::string("inf") << OptionalNumber();
    QTest::newRow("not a number") << std::string("nan") << OptionalNumber();
    QTest::newRow("hexadecimal") << std::string("0x10") << OptionalNumber();
    QTest::newRow("exponent without digits") << std::string("1e") << OptionalNumber();
    QTest::newRow("two points") << std::string("1.2.3") << OptionalNumber();
    QTest::newRow("two signs") << std::string("--1") << OptionalNumber();
    QTest::newRow("inner blank") << std::string("1 2") << OptionalNumber();
    // Overflow counts as no number, not as infinity.
    QTest::newRow("out of range") << std::string("1e999") << OptionalNumber();
}

void TestConfigFile::parseDecimal()
{
    QFETCH(std::string, text);
    QFETCH(OptionalNumber, value);
    // Comparing optionals keeps a refused text apart from one that reads as 0.
    QCOMPARE(ParseDecimal(text), value);
}

// No widgets are used, so the test runs on a core application and needs no display.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_config_file.moc"
