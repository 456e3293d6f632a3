/*
 * Checks the path from dialog field values to an exported C source file. Settings name controls
 * and are turned into a full set of field values, which are tested for fit, packed into one word
 * per register, split into three bytes and printed as arrays. Further cases cover the creation
 * date in two locales and the writing of the file, including targets that must be refused.
 */
#include "files/export_file.h"
#include "files/register_words.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace evalq74::config;

using evalq74::files::ExportCreationDate;
using evalq74::files::ExportFileText;
using evalq74::files::PackRegister;
using evalq74::files::PackRegisters;
using evalq74::files::RegisterFieldValues;
using evalq74::files::UnfitFieldMessage;
using evalq74::files::WithField;
using evalq74::files::WordBytes;
using evalq74::files::WriteExportFile;

using FieldSettings = std::vector<std::pair<std::string, int>>;
using Bytes = std::array<std::uint8_t, 3>;
using OptionalText = std::optional<std::string>;

// Registers the column types for addColumn and QFETCH. Aliases are used because the commas in
// types such as std::array<std::uint8_t, 3> would split the macro's argument.
Q_DECLARE_METATYPE(FieldSettings)
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(RegisterId)
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(std::string)

namespace {

// Starts from value-initialised fields and applies the settings in order, so a field not named
// keeps its start value and a later setting of the same control wins.
RegisterFieldValues Values(const FieldSettings& settings)
{
    RegisterFieldValues values{};
    for (const auto& [control, value] : settings) {
        // A misspelt control name stops the whole program with that name, instead of letting a row
        // run with a setting that took no effect.
        if (FieldByControl(control) == nullptr)
            qFatal("no register field has the control %s", control.c_str());
        // WithField returns the changed set, so the result has to be assigned back.
        values = WithField(values, control, value);
    }
    return values;
}

} // namespace

class TestRegisterExport : public QObject
{
    Q_OBJECT

private slots:
    void registerBytes_data();
    void registerBytes();
    void unfitField_data();
    void unfitField();
    void fileText();
    void creationDate_data();
    void creationDate();
    void writeFailures();
    void writeReplacesOldFile();
};

// The expected bytes run from the highest to the lowest. The start rows show the fixed upper bits
// of each register, such as 08 for CHOPCONF, which the field bits are added to.
void TestRegisterExport::registerBytes_data()
{
    QTest::addColumn<FieldSettings>("settings");
    QTest::addColumn<RegisterId>("reg");
    QTest::addColumn<Bytes>("bytes");

    // List index 0 of MRES is stored as 8. The stored number falls as the index rises: index 4
    // gives 4 and index 8 gives 0, as the next two DRVCTRL rows show.
    QTest::newRow("DRVCTRL start") << FieldSettings{} << RegisterId::DrvCtrl << Bytes{0x00, 0x00, 0x08};
    QTest::newRow("CHOPCONF start") << FieldSettings{} << RegisterId::ChopConf << Bytes{0x08, 0x00, 0x00};
    QTest::newRow("FTCONF start") << FieldSettings{} << RegisterId::FtConf << Bytes{0x0A, 0x00, 0x00};
    QTest::newRow("LWSCONF start") << FieldSettings{} << RegisterId::LwsConf << Bytes{0x0C, 0x00, 0x00};
    QTest::newRow("DRVCONF start") << FieldSettings{} << RegisterId::DrvConf << Bytes{0x0E, 0x00, 0x00};
    QTest::newRow("DRVCTRL MRES 16, INTPOL")
        << FieldSettings{{"CbDrvCtrlMRes", 4}, {"CheckDrvCtrlIntpol", 1}} << RegisterId::DrvCtrl << Bytes{0x00, 0x02, 0x04};
    QTest::newRow("DRVCTRL MRES 256, DEDGE")
        << FieldSettings{{"CbDrvCtrlMRes", 8}, {"CheckDrvCtrlDEdge", 1}} << RegisterId::DrvCtrl << Bytes{0x00, 0x01, 0x00};
    // Added up: 0x80000 for the register, TBL 2 as 0x10000, the four switches as 0x3C00, HYST 5 as
    // 0x50 and TOFF 4 make 0x93C54.
    QTest::newRow("CHOPCONF every field")
        << FieldSettings{{"CbChopConfTbl", 2}, {"EditChopConfTOff", 4}, {"EditChopConfHyst", 5}, {"CheckChopConfRndTf", 1},
                         {"CbChopConfCSync", 1}, {"CbChopConfCDir", 1}, {"CheckChopConfNoSlowDecay", 1}}
        << RegisterId::ChopConf << Bytes{0x09, 0x3C, 0x54};
    // The largest values must not spill into neighbours: 0x80000 + 0x18000 + 0x3F0 + 0xF is
    // 0x983FF.
    QTest::newRow("CHOPCONF field tops")
        << FieldSettings{{"CbChopConfTbl", 3}, {"EditChopConfTOff", 15}, {"EditChopConfHyst", 63}}
        << RegisterId::ChopConf << Bytes{0x09, 0x83, 0xFF};
    // FTIMIN and FTDN fill the top three bits with 0xE000, FTMAX adds 0xF00, and the two fields
    // holding 2 add 0x40 and 0x02, which gives 0xEF42 below the register bits.
    QTest::newRow("FTCONF every field")
        << FieldSettings{{"CbFtConfFTIMin", 1}, {"CbFtConfFTDN", 3}, {"EditFtConfFTMax", 15}, {"CbFtConfFTUP", 2},
                         {"EditFtConfFTMin", 2}}
        << RegisterId::FtConf << Bytes{0x0A, 0xEF, 0x42};
    // LWT is stored in seven bits as two's complement: -64 becomes 0x40 and lands in the middle
    // byte. SFILT sets the lowest bit of the top byte and CS 31 is 0x1F.
    QTest::newRow("LWSCONF CS 31, LWT -64, SFILT")
        << FieldSettings{{"EditLWSConfCurrentScale", 31}, {"EditLWSConfLWT", -64}, {"CheckLWSConfSFilt", 1}}
        << RegisterId::LwsConf << Bytes{0x0D, 0x40, 0x1F};
    // -1 becomes 0x7F. The higher sign bits must be cut off, or they would set SSPD and the bits
    // above it.
    QTest::newRow("LWSCONF LWT -1") << FieldSettings{{"EditLWSConfLWT", -1}} << RegisterId::LwsConf << Bytes{0x0C, 0x7F, 0x00};
    QTest::newRow("LWSCONF LWT 63, SSPD")
        << FieldSettings{{"EditLWSConfLWT", 63}, {"CheckLWSConfSSpd", 1}} << RegisterId::LwsConf << Bytes{0x0C, 0xBF, 0x00};
    // SLPH 3 and SLPL 2 give 0xE000, and the four fields holding 1 add 0x05C0.
    QTest::newRow("DRVCONF every field")
        << FieldSettings{{"CbDrvConfSLPH", 3}, {"CbDrvConfSLPL", 2}, {"CheckDrvConfDisS2G", 1}, {"CbDrvConfTS2G", 1},
                         {"CheckDrvConfSDOff", 1}, {"CbDrvConfVSense", 1}}
        << RegisterId::DrvConf << Bytes{0x0E, 0xE5, 0xC0};
    // The settings belong to three other registers, so the word equals the FTCONF start row.
    QTest::newRow("fields of other registers stay out")
        << FieldSettings{{"CbDrvConfSLPH", 3}, {"EditChopConfHyst", 63}, {"CheckDrvCtrlIntpol", 1}}
        << RegisterId::FtConf << Bytes{0x0A, 0x00, 0x00};
}

void TestRegisterExport::registerBytes()
{
    QFETCH(FieldSettings, settings);
    QFETCH(RegisterId, reg);
    QFETCH(Bytes, bytes);

    const RegisterFieldValues values = Values(settings);
    // Packing is meant for values that fit, so each row first proves that its own settings do.
    QCOMPARE(UnfitFieldMessage(values), OptionalText());
    QCOMPARE(WordBytes(PackRegister(reg, values)), bytes);
    // The array from PackRegisters is indexed by RegisterId, so its order has to follow the
    // enumeration. Both ways of packing must give the same word.
    QCOMPARE(WordBytes(PackRegisters(values)[static_cast<std::size_t>(reg)]), bytes);
}

void TestRegisterExport::unfitField_data()
{
    QTest::addColumn<FieldSettings>("settings");
    QTest::addColumn<OptionalText>("message");

    QTest::newRow("all fit") << FieldSettings{{"EditLWSConfLWT", -64}, {"CbDrvCtrlMRes", 8}, {"EditChopConfHyst", 63}}
                             << OptionalText();
    // An index of -1 means that nothing is selected in the list and gets its own wording instead
    // of a range.
    QTest::newRow("list without selection")
        << FieldSettings{{"CbChopConfTbl", -1}}
        << OptionalText("The CHOPCONF field TBL has no selection; nothing was exported.");
    QTest::newRow("integer past its box")
        << FieldSettings{{"EditChopConfHyst", 99}}
        << OptionalText("The CHOPCONF field HYST holds 99, outside 0 to 63; nothing was exported.");
    // Cut to seven bits, -65 would become 0x3F and read as 63, so the value has to be refused
    // before packing.
    QTest::newRow("LWT below its box")
        << FieldSettings{{"EditLWSConfLWT", -65}}
        << OptionalText("The LWCSCONF field LWT holds -65, outside -64 to 63; nothing was exported.");
    // The list has two items with the indexes 0 and 1, so 2 is the first one past the end.
    QTest::newRow("list index past its items")
        << FieldSettings{{"CbDrvConfVSense", 2}}
        << OptionalText("The DRVCONF field VSENSE holds 2, outside 0 to 1; nothing was exported.");
    // Two fields are unfit and the LWSCONF one is set first, yet the message names DRVCTRL: the
    // check follows register order, not the order of the settings, and reports one field.
    QTest::newRow("first in register order is named")
        << FieldSettings{{"EditLWSConfCurrentScale", 32}, {"CbDrvCtrlMRes", -1}}
        << OptionalText("The DRVCTRL field MRES has no selection; nothing was exported.");
}

void TestRegisterExport::unfitField()
{
    QFETCH(FieldSettings, settings);
    QFETCH(OptionalText, message);
    QCOMPARE(UnfitFieldMessage(Values(settings)), message);
}

// Compares the whole file, so the register order, the CR LF ends and the blank line after the last
// array are fixed too. The date is passed in as text, which keeps the clock out of the result.
void TestRegisterExport::fileText()
{
    const RegisterFieldValues values = Values({{"CbDrvCtrlMRes", 4}, {"CheckDrvCtrlIntpol", 1}, {"EditLWSConfLWT", -1}});
    const std::string expected = "//SPI Datagrams for configuring the KVXQ74\r\n"
                                 "//Creation date: 22.12.26 04:28:04\r\n"
                                 "//DRVCTRL register\r\n"
                                 "unsigned char DRVCTRL[3] = {0x00, 0x02, 0x04};\r\n"
                                 "\r\n"
                                 "//CHOPCONF register\r\n"
                                 "unsigned char CHOPCONF[3] = {0x08, 0x00, 0x00};\r\n"
                                 "\r\n"
                                 "//FTCONF register\r\n"
                                 "unsigned char FTCONF[3] = {0x0A, 0x00, 0x00};\r\n"
                                 "\r\n"
                                 "//LWSCONF register\r\n"
                                 "unsigned char LWSCONF[3] = {0x0C, 0x7F, 0x00};\r\n"
                                 "\r\n"
                                 "//DRVCONF register\r\n"
                                 "unsigned char DRVCONF[3] = {0x0E, 0x00, 0x00};\r\n"
                                 "\r\n";
    QCOMPARE(ExportFileText(PackRegisters(values), "22.12.26 04:28:04"), expected);
}

// The date follows the locale, with a two-digit year in German and four digits in British, while
// the time keeps its seconds in both.
void TestRegisterExport::creationDate_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");

    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("German") << german << QString("22.12.26 04:28:04");
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("British") << british << QString("22/12/2026 04:28:04");
}

void TestRegisterExport::creationDate()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    // A fixed moment in UTC makes the expected text independent of the time zone of the machine.
    const QDateTime when(QDate(2026, 12, 22), QTime(4, 28, 4), Qt::UTC);
    QCOMPARE(ExportCreationDate(when, locale), text);
}

// Each target must fail with its own error. Writes to /dev/full end in a lack of space, so
// invalid_argument shows that the device was turned down earlier than that.
void TestRegisterExport::writeFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath("plain");
    // Creates the regular file that the next path wrongly treats as a folder.
    QVERIFY(!WriteExportFile(plain, "x"));

    // A folder below a regular file cannot be created into, also not by root.
    QVERIFY(WriteExportFile(plain + "/out.c", "text") == std::errc::not_a_directory);
    QVERIFY(!QFile::exists(plain + "/out.c"));
    QVERIFY(WriteExportFile(dir.filePath("missing/out.c"), "text") == std::errc::no_such_file_or_directory);
    // A device is no file to replace: refused before a byte is written.
    QVERIFY(WriteExportFile("/dev/full", "text") == std::errc::invalid_argument);
}

void TestRegisterExport::writeReplacesOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("regs.c");
    // The first text is far longer than the 7 bytes of the second, so anything left over from it
    // would show at the end of the file.
    QVERIFY(!WriteExportFile(path, std::string(5000, 'x')));
    QVERIFY(!WriteExportFile(path, "short\r\n"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short\r\n"));
}

// Starts the tests without a graphical application; the dialog controls appear here merely as
// names.
QTEST_GUILESS_MAIN(TestRegisterExport)
#include "tst_register_export.moc"
