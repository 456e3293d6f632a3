// The File menu on the real main window: configuration save and load, the register export and
// the load log, with the file dialogs and message dialogs answered through their seams.
#include "tests/files/window_fixture.h"
#include "tests/support/named_widgets.h"

#include "app/error_guard.h"
#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "files/export_file.h"
#include "platform/file_name.h"
#include "platform/ini_profile.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/msg_box.h"
#include "app/file_commands.h"
#include "tests/support/process_view.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace evalq74::app;
using namespace evalq74::test;

using namespace evalq74::ui;

namespace {

// The window with its dialogs answered, and integer controls set by name.
class Fixture : public WindowFixture
{
public:
    // Picks the setter by the control's actual class: a check box takes any nonzero value as
    // checked, a list takes an index, a spin box the number itself. Any other kind of control ends
    // the run through qFatal, since going on would test a setting that was never made.
    void set(const QString& name, int value) const
    {
        QWidget* widget = control<QWidget>(name);
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            box->setChecked(value != 0);
        else if (auto* list = qobject_cast<QComboBox*>(widget))
            list->setCurrentIndex(value);
        else if (auto* spin = qobject_cast<IntSpinEdit*>(widget))
            spin->SetValue(value);
        else
            qFatal("no integer control %s", qPrintable(name));
    }
};

using Settings = QList<QPair<QString, int>>;

// What a save from an untouched window must give, byte for byte: sections and keys in this order,
// CR LF line ends, and an empty line between sections but none after the last. Rsense and
// Fullsteps are the two start values that are not zero.
const QByteArray FreshFile = "[DRVCTRL]\r\nIntpol=0\r\nDEdge=0\r\nMStepRes=0\r\n\r\n"
                             "[CHOPCONF]\r\nTbl=0\r\nCSync=0\r\nCDir=0\r\nNoSD=0\r\nHyst=0\r\nTOff=0\r\nRndTF=0\r\n\r\n"
                             "[FTCONF]\r\nFTIMin=0\r\nFTDn=0\r\nFTMax=0\r\nFTUp=0\r\nFTMin=0\r\n\r\n"
                             "[LWSCONF]\r\nSFilt=0\r\nLWSpeed=0\r\nLWThreshold=0\r\nCS=0\r\n\r\n"
                             "[DRVCONF]\r\nSlpH=0\r\nSlpL=0\r\nDiss2G=0\r\nTS2G=0\r\nSDOff=0\r\nVSense=0\r\n\r\n"
                             "[Special]\r\nRsense=0.165\r\nFullsteps=300\r\nVelocity=0\r\nAcceleration=0\r\nClockFreq=0\r\n";

} // namespace

// Lets Settings be the type of a test data column. The macro takes a single argument, so the comma
// in the list's own type would split it; the alias avoids that. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Settings)

class TestFilesWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void saveFreshWindow();
    void saveOverForeignFile();
    void saveCancelled();
    void saveUnwritable_data();
    void saveUnwritable();
    void load_data();
    void load();
    void loadOfOneKeyGivesDefaultsForTheRest();
    void lwtRoundTrip();

    void exportBytes_data();
    void exportBytes();
    void exportRefusesUnfitField_data();
    void exportRefusesUnfitField();
    void exportWriteError_data();
    void exportWriteError();

    void logLinesAndMenu();
    void logCancelledOrUnwritable_data();
    void logCancelledOrUnwritable();
    void logRestartReplacesFile();
    void logClosedWithWindow();
    void writersOnAwkwardTargets_data();
    void writersOnAwkwardTargets();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void logEndsOnWriteError();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestFilesWindow::init()
{
    // Runs before each test and each data row, so every one of them starts in an empty folder.
    // Several tests rely on this when they compare the whole directory listing.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Nothing is set before the save, so the comparison checks the window's start values along with
// the file's layout.
void TestFilesWindow::saveFreshWindow()
{
    Fixture f;
    const QString path = dir->filePath("fresh");
    f.answer = path;
    Action(f.form, "ItemFileSave")->trigger();

    QCOMPARE(f.asked, QStringList{"Save KVXQ74 configuration"});
    // The default extension is added to a name typed without one.
    QCOMPARE(ReadAll(path + ".Q74"), FreshFile);
    QVERIFY(f.messages.isEmpty());
    QVERIFY(f.errors.isEmpty());
}

void TestFilesWindow::saveOverForeignFile()
{
    Fixture f;
    const QString path = dir->filePath("shared.Q74");
    // Holds a comment, a key the program does not know, and one of its own keys in lower case. The
    // save must keep the first two and find the third regardless of case.
    WriteAll(path, "; bench 4\r\n[Special]\r\nOwner=kim\r\nrsense=9\r\n");
    f.set("EditChopConfHyst", 12);
    f.answer = path;
    Action(f.form, "ItemFileSave")->trigger();

    const QByteArray text = ReadAll(path);
    // rsense=9 becomes rsense=0.165 in place and keeps its spelling. The missing keys of that
    // section follow directly after it.
    QVERIFY2(text.startsWith("; bench 4\r\n[Special]\r\nOwner=kim\r\nrsense=0.165\r\nFullsteps=300\r\n"), text.constData());
    // Sections the file did not have are added with all their keys, here with the Hyst that was
    // set above.
    QVERIFY(text.contains("\r\n[CHOPCONF]\r\nTbl=0\r\nCSync=0\r\nCDir=0\r\nNoSD=0\r\nHyst=12\r\n"));
}

void TestFilesWindow::saveCancelled()
{
    Fixture f;
    // No answer has been set. The dialog must come up once, and then neither a file nor a message
    // may follow.
    Action(f.form, "ItemFileSave")->trigger();
    QCOMPARE(f.asked.size(), 1);
    QVERIFY(QDir(dir->path()).isEmpty());
    QVERIFY(f.messages.isEmpty());
}

void TestFilesWindow::saveUnwritable_data()
{
    // Path below the temporary folder. Each row fails for another reason: a parent that is a file,
    // a parent that does not exist, and a target that is a folder.
    QTest::addColumn<QString>("relative");
    QTest::newRow("below a regular file") << "plain/config.Q74";
    QTest::newRow("missing folder") << "missing/config.Q74";
    QTest::newRow("a folder") << "folder.Q74";
}

void TestFilesWindow::saveUnwritable()
{
    QFETCH(QString, relative);
    // Both obstacles are made for every row, and a row uses the one its path runs into.
    WriteAll(dir->filePath("plain"), "x");
    QVERIFY(QDir(dir->path()).mkdir("folder.Q74"));

    Fixture f;
    const QString path = dir->filePath(relative);
    f.answer = path;
    Action(f.form, "ItemFileSave")->trigger();

    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages[0].kind, MessageKind::Error);
    // Only the path is required in the message; the wording around it is left open here.
    QVERIFY2(f.messages[0].text.contains(path), qPrintable(f.messages[0].text));
    QVERIFY(f.errors.isEmpty());
    // The failed save must not have touched the file that stood in its way.
    QCOMPARE(ReadAll(dir->filePath("plain")), QByteArray("x"));
}

void TestFilesWindow::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("control");
    // A QVariant, because the controls differ in what they hold: a whole number, a decimal number
    // or typed text.
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("Hyst hexadecimal") << QByteArray("[CHOPCONF]\r\nHyst=0x1F\r\n") << "EditChopConfHyst" << QVariant(31);
    // 63 is the upper limit of the control, so 99 is cut to it and not rejected.
    QTest::newRow("Hyst clamped") << QByteArray("[CHOPCONF]\r\nHyst=99\r\n") << "EditChopConfHyst" << QVariant(63);
    QTest::newRow("Hyst not a number") << QByteArray("[CHOPCONF]\r\nHyst=abc\r\n") << "EditChopConfHyst" << QVariant(0);
    // Only the point counts as decimal sign. With a comma the whole value fails and reads as 0.0,
    // not as 0.22 and not as the 0 before the comma.
    QTest::newRow("Rsense with comma") << QByteArray("[Special]\r\nRsense=0,22\r\n") << "EditRSense" << QVariant(0.0);
    QTest::newRow("Rsense with point") << QByteArray("[Special]\r\nRsense=0.22\r\n") << "EditRSense" << QVariant(0.22);
    QTest::newRow("Rsense clamped") << QByteArray("[Special]\r\nRsense=5000\r\n") << "EditRSense" << QVariant(1000.0);
    QTest::newRow("LWT low bound") << QByteArray("[LWSCONF]\r\nLWThreshold=-100\r\n") << "EditLWSConfLWT" << QVariant(-64);
    // Section and key are both in lower case here and must still be found.
    QTest::newRow("SSPD from LWSpeed") << QByteArray("[lwsconf]\r\nlwspeed=1\r\n") << "CheckLWSConfSSpd" << QVariant(1);
    // The last index is 8, so 12 ends there and the list does not lose its selection.
    QTest::newRow("list index past its items is limited") << QByteArray("[DRVCTRL]\r\nMStepRes=12\r\n") << "CbDrvCtrlMRes" << QVariant(8);
    // In a QComboBox, index -1 means no selection, so it has to be raised to 0.
    QTest::newRow("negative list index is limited") << QByteArray("[DRVCONF]\r\nVSense=-1\r\n") << "CbDrvConfVSense" << QVariant(0);
    QTest::newRow("clock index") << QByteArray("[Special]\r\nClockFreq=5\r\n") << "CbClockFreq" << QVariant(5);
    QTest::newRow("full steps typed") << QByteArray("[Special]\r\nFullsteps=200\r\n") << "CbMotorFullSteps" << QVariant(QString("200"));
    QTest::newRow("velocity negative") << QByteArray("[Special]\r\nVelocity=-5000\r\n") << "EditStepDirVelocity" << QVariant(-5000);
    // Cut to the control's upper limit of 131000.
    QTest::newRow("acceleration clamped") << QByteArray("[Special]\r\nAcceleration=200000\r\n") << "EditStepDirAcceleration" << QVariant(131000);
}

void TestFilesWindow::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, control);
    QFETCH(QVariant, expected);

    Fixture f;
    const QString path = dir->filePath("in.Q74");
    WriteAll(path, file);
    f.answer = path;
    Action(f.form, "ItemFileLoad")->trigger();

    // Compares the whole list, so a second dialog would fail here as well as a wrong title.
    QCOMPARE(f.asked, QStringList{"Load KVXQ74 configuration file"});
    QCOMPARE(f.value(control), expected);
    QVERIFY(f.errors.isEmpty());
    QVERIFY(f.messages.isEmpty());
}

void TestFilesWindow::loadOfOneKeyGivesDefaultsForTheRest()
{
    Fixture f;
    // Five controls are moved off their defaults first; without that, a load that skipped the
    // missing keys would pass unnoticed.
    f.set("CheckDrvCtrlDEdge", 1);
    f.set("CbChopConfTbl", 3);
    f.set("EditLWSConfLWT", 20);
    f.control<TFloatSpinEdit>("EditRSense")->SetValue(0.5);
    f.control<QComboBox>("CbMotorFullSteps")->setEditText("600");

    // One key among binary bytes is a configuration: the rest reads as its defaults.
    const QString path = dir->filePath("binary.bin");
    // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one.
    static constexpr char binary[] = "\x7F" "ELF\x02\x01\x01\x00[x]\xFF\n[CHOPCONF]\nTOff=6\n";
    // The data contains a zero byte, so the length comes from the array size. A constructor that
    // looks for the terminator would stop before the section with the key. The "- 1" drops only
    // the terminator itself.
    WriteAll(path, QByteArray(binary, sizeof binary - 1));
    f.answer = path;
    Action(f.form, "ItemFileLoad")->trigger();

    QCOMPARE(f.value("EditChopConfTOff"), QVariant(6));
    QCOMPARE(f.value("CheckDrvCtrlDEdge"), QVariant(0));
    QCOMPARE(f.value("CbChopConfTbl"), QVariant(0));
    QCOMPARE(f.value("EditLWSConfLWT"), QVariant(0));
    // The default for a missing Rsense key is 0.0, which is not the 0.165 a fresh window starts
    // with.
    QCOMPARE(f.value("EditRSense"), QVariant(0.0));
    QCOMPARE(f.value("CbMotorFullSteps"), QVariant(QString("300")));
    QVERIFY(f.messages.isEmpty());
}

void TestFilesWindow::lwtRoundTrip()
{
    Fixture f;
    const QString path = dir->filePath("lwt.Q74");
    // The lowest value the control takes, so the sign has to survive both the writing and the
    // reading.
    f.set("EditLWSConfLWT", -64);
    f.answer = path;
    Action(f.form, "ItemFileSave")->trigger();
    QVERIFY(ReadAll(path).contains("\r\nLWThreshold=-64\r\n"));

    // Moved away from the saved value, so that only the load can bring -64 back. The answer set
    // for the save serves the load dialog too.
    f.set("EditLWSConfLWT", 5);
    Action(f.form, "ItemFileLoad")->trigger();
    QCOMPARE(f.value("EditLWSConfLWT"), QVariant(-64));
}

void TestFilesWindow::exportBytes_data()
{
    QTest::addColumn<Settings>("settings");
    // The five arrays in the order of the export, joined without separators; the test cuts them
    // apart by length.
    QTest::addColumn<QByteArray>("arrays");

    // With everything at its start value only the resolution field is not zero: list index 0 gives
    // 8. The next row selects index 4 and gets 4, so the field runs opposite to the index, while
    // INTPOL adds the 0x02 in the middle byte.
    const QByteArray fresh = "{0x00, 0x00, 0x08}{0x08, 0x00, 0x00}{0x0A, 0x00, 0x00}{0x0C, 0x00, 0x00}{0x0E, 0x00, 0x00}";
    QTest::newRow("start values") << Settings{} << fresh;
    // INTPOL first: its reaction sets MRES, which the row then sets itself.
    QTest::newRow("DRVCTRL MRES 16, INTPOL")
        << Settings{{"CheckDrvCtrlIntpol", 1}, {"CbDrvCtrlMRes", 4}}
        << QByteArray("{0x00, 0x02, 0x04}{0x08, 0x00, 0x00}{0x0A, 0x00, 0x00}{0x0C, 0x00, 0x00}{0x0E, 0x00, 0x00}");
    // Traced for the 20-bit value 0x93C54: TOff 4 fills the low four bits, Hyst 5 shifted by 4
    // gives 0x50, the four fields set to 1 fill bits 10 to 13 (0x3C00), and Tbl 2 shifted by 15
    // gives 0x10000. The remaining 0x80000 is what this register also shows with all its fields at
    // zero.
    QTest::newRow("CHOPCONF")
        << Settings{{"CbChopConfTbl", 2}, {"EditChopConfTOff", 4}, {"EditChopConfHyst", 5}, {"CheckChopConfRndTf", 1},
                    {"CbChopConfCSync", 1}, {"CbChopConfCDir", 1}, {"CheckChopConfNoSlowDecay", 1}}
        << QByteArray("{0x00, 0x00, 0x08}{0x09, 0x3C, 0x54}{0x0A, 0x00, 0x00}{0x0C, 0x00, 0x00}{0x0E, 0x00, 0x00}");
    // Traced for the low 16 bits, 0xEF42: FTMin 2 stays in the low bits, FTUP 2 shifted by 5 gives
    // 0x40, FTMax 15 shifted by 8 gives 0xF00, FTDN 3 shifted by 13 gives 0x6000, and FTIMin 1 is
    // bit 15.
    QTest::newRow("FTCONF")
        << Settings{{"CbFtConfFTIMin", 1}, {"CbFtConfFTDN", 3}, {"EditFtConfFTMax", 15}, {"CbFtConfFTUP", 2}, {"EditFtConfFTMin", 2}}
        << QByteArray("{0x00, 0x00, 0x08}{0x08, 0x00, 0x00}{0x0A, 0xEF, 0x42}{0x0C, 0x00, 0x00}{0x0E, 0x00, 0x00}");
    // LWT is stored as a 7-bit two's complement number: -64 is 0x40 and fills the middle byte. CS
    // 31 is the 0x1F at the end, and SFILT turns the first byte from 0x0C into 0x0D.
    QTest::newRow("LWSCONF CS 31, LWT -64, SFILT")
        << Settings{{"EditLWSConfCurrentScale", 31}, {"EditLWSConfLWT", -64}, {"CheckLWSConfSFilt", 1}}
        << QByteArray("{0x00, 0x00, 0x08}{0x08, 0x00, 0x00}{0x0A, 0x00, 0x00}{0x0D, 0x40, 0x1F}{0x0E, 0x00, 0x00}");
    // All seven bits are set for -1, giving 0x7F. A sign carried on beyond the field would show as
    // 0xFF here or as a changed first byte.
    QTest::newRow("LWSCONF LWT -1")
        << Settings{{"EditLWSConfLWT", -1}}
        << QByteArray("{0x00, 0x00, 0x08}{0x08, 0x00, 0x00}{0x0A, 0x00, 0x00}{0x0C, 0x7F, 0x00}{0x0E, 0x00, 0x00}");
    // Traced for the low 16 bits, 0xE5C0: SLPH 3 shifted by 14 gives 0xC000, SLPL 2 shifted by 12
    // gives 0x2000, and the four fields set to 1 give bits 10, 8, 7 and 6, together 0x5C0.
    QTest::newRow("DRVCONF")
        << Settings{{"CbDrvConfSLPH", 3}, {"CbDrvConfSLPL", 2}, {"CheckDrvConfDisS2G", 1}, {"CbDrvConfTS2G", 1},
                    {"CheckDrvConfSDOff", 1}, {"CbDrvConfVSense", 1}}
        << QByteArray("{0x00, 0x00, 0x08}{0x08, 0x00, 0x00}{0x0A, 0x00, 0x00}{0x0C, 0x00, 0x00}{0x0E, 0xE5, 0xC0}");
}

void TestFilesWindow::exportBytes()
{
    QFETCH(Settings, settings);
    QFETCH(QByteArray, arrays);

    Fixture f;
    // Applied in the order of the row, which matters where setting one control changes another.
    for (const auto& [name, value] : settings)
        f.set(name, value);
    const QString path = dir->filePath("regs");
    f.answer = path;
    // The time is taken on both sides of the export, and either date is accepted, so the test also
    // passes when the date text changes in between.
    const QDateTime before = QDateTime::currentDateTime();
    Action(f.form, "ItemFileExport")->trigger();
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(f.asked, QStringList{"Export KVXQ74 configuration"});
    QVERIFY(f.messages.isEmpty());
    const QList<QByteArray> lines = ReadAll(path + ".c").split('\n');
    // Seventeen lines, each ending CR LF, and nothing after the last.
    QCOMPARE(lines.size(), 18);
    QCOMPARE(lines.last(), QByteArray());
    for (int i = 0; i < 17; ++i)
        QVERIFY2(lines[i].endsWith('\r'), qPrintable(QString::number(i)));

    QCOMPARE(lines[0], QByteArray("//SPI Datagrams for configuring the KVXQ74\r"));
    const QStringList allowedDates{evalq74::files::ExportCreationDate(before, QLocale::system()),
                                   evalq74::files::ExportCreationDate(after, QLocale::system())};
    // The prefix "//Creation date: " is 17 characters long, hence mid(17); chopped(1) removes the
    // CR that split() left at the end of the line.
    QVERIFY2(allowedDates.contains(QString::fromLocal8Bit(lines[1].chopped(1).mid(17))) && lines[1].startsWith("//Creation date: "),
             lines[1].constData());

    const char* names[] = {"DRVCTRL", "CHOPCONF", "FTCONF", "LWSCONF", "DRVCONF"};
    for (int r = 0; r < 5; ++r) {
        const QByteArray name = names[r];
        QCOMPARE(lines[2 + 3 * r], "//" + name + " register\r");
        QCOMPARE(lines[3 + 3 * r], "unsigned char " + name + "[3] = " + arrays.mid(18 * r, 18) + ";\r");
        QCOMPARE(lines[4 + 3 * r], QByteArray("\r"));
    }
}

void TestFilesWindow::exportRefusesUnfitField_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("mnemonic");
    QTest::addColumn<QString>("typed"); // text typed into an integer box; empty: the list loses its selection
    QTest::newRow("TBL without selection") << "CbChopConfTbl" << "TBL" << "";
    QTest::newRow("VSENSE without selection") << "CbDrvConfVSense" << "VSENSE" << "";
    QTest::newRow("HYST typed past its range") << "EditChopConfHyst" << "HYST" << "99";
}

void TestFilesWindow::exportRefusesUnfitField()
{
    QFETCH(QString, control);
    QFETCH(QString, mnemonic);
    QFETCH(QString, typed);

    Fixture f;
    // An empty typed column belongs to a list, which loses its selection through index -1.
    // Otherwise the text goes into the integer box as typed, not through SetValue.
    if (typed.isEmpty())
        f.control<QComboBox>(control)->setCurrentIndex(-1);
    else
        f.control<IntSpinEdit>(control)->SetText(typed);
    const QString path = dir->filePath("regs.c");
    f.answer = path;
    Action(f.form, "ItemFileExport")->trigger();

    // The fields are checked before the file dialog opens, so the user is not asked for a name
    // that could not be used.
    QVERIFY(f.asked.isEmpty());
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages[0].kind, MessageKind::Error);
    // The spaces on both sides make sure the mnemonic stands as a word of its own in the message.
    QVERIFY2(f.messages[0].text.contains(" " + mnemonic + " "), qPrintable(f.messages[0].text));
    QVERIFY(!QFile::exists(path));
}

void TestFilesWindow::exportWriteError_data()
{
    QTest::addColumn<QString>("path");
    // Whether something exists at the target afterwards. It is true for the device because the
    // test has put a link there itself.
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder below a regular file") << "plain/regs.c" << false << "Not a directory";
    QTest::newRow("missing folder") << "missing/regs.c" << false << "No such file or directory";
    // The expected reason is that the target is no regular file, not that space ran out.
    QTest::newRow("device that takes no byte") << "full.c" << true << "not a regular file";
}

void TestFilesWindow::exportWriteError()
{
    QFETCH(QString, path);
    QFETCH(bool, created);
    QFETCH(QString, reason);
    WriteAll(dir->filePath("plain"), "x");
    // Opens fine, then every write fails for want of space.
    QVERIFY(QFile::link("/dev/full", dir->filePath("full.c")));
    const QString target = dir->filePath(path);

    Fixture f;
    f.answer = target;
    Action(f.form, "ItemFileExport")->trigger();

    QCOMPARE(f.messages.size(), 1);
    // A fixed first line, then the path and the system's reason, so the whole text can be
    // compared.
    QCOMPARE(f.messages[0].text, "File write error!\n" + target + ": " + reason);
    QCOMPARE(f.messages[0].kind, MessageKind::Error);
    // QFile::exists follows links, so the link to the device counts as existing. In the two folder
    // rows no file may have appeared.
    QCOMPARE(QFile::exists(target), created);
    QVERIFY(f.errors.isEmpty());
}

void TestFilesWindow::logLinesAndMenu()
{
    Fixture f;
    const QString path = dir->filePath("load");
    // Start and Stop must be enabled in turn, never both; each step below checks the pair again.
    QVERIFY(Action(f.form, "ItemFileStartLogging")->isEnabled());
    QVERIFY(!Action(f.form, "ItemFileStopLogging")->isEnabled());

    f.answer = path;
    Action(f.form, "ItemFileStartLogging")->trigger();
    QCOMPARE(f.asked, QStringList{"Create new log file"});
    QVERIFY(FileLogging(f.form));
    QVERIFY(!Action(f.form, "ItemFileStartLogging")->isEnabled());
    QVERIFY(Action(f.form, "ItemFileStopLogging")->isEnabled());
    // The header is on disk at once: a log without samples holds only it.
    QCOMPARE(ReadAll(path + ".log"), QByteArray("loadWatch; fluxTrim\r\n"));

    Action(f.form, "ItemFileStopLogging")->trigger();
    QVERIFY(!FileLogging(f.form));
    QVERIFY(Action(f.form, "ItemFileStartLogging")->isEnabled());
    QVERIFY(!Action(f.form, "ItemFileStopLogging")->isEnabled());
    QCOMPARE(ReadAll(path + ".log"), QByteArray("loadWatch; fluxTrim\r\n"));
    // Stop must also give the file back: no descriptor of this process may still be open on it.
    QCOMPARE(DescriptorsOn(path + ".log"), 0);

    // The file commands themselves: one line a sample while logging, none after Stop.
    FileCommands files(*f.form);
    // This second object works on the same window and gets the same answer from the dialog, so it
    // writes load.log anew.
    files.StartLogging();
    QVERIFY(files.FileLogging());
    files.WriteLogSample(512, 17);
    files.WriteLogSample(65535, 255);
    files.WriteLogSample(0, 0);
    files.StopLogging();
    QVERIFY(!files.FileLogging());
    // The header has a space after its semicolon, the sample lines have none.
    QCOMPARE(ReadAll(path + ".log"), QByteArray("loadWatch; fluxTrim\r\n512;17\r\n65535;255\r\n0;0\r\n"));
    files.WriteLogSample(1, 2);
    // 45 bytes are the header's 21 and the three lines' 8, 11 and 5, line ends included. The
    // sample written after Stop has added nothing.
    QCOMPARE(ReadAll(path + ".log").size(), 45);
    QVERIFY(f.messages.isEmpty());
}

void TestFilesWindow::logCancelledOrUnwritable_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("relative");
    QTest::newRow("cancelled") << true << QString();
    QTest::newRow("folder below a regular file") << false << "plain/load.log";
    QTest::newRow("missing folder") << false << "missing/load.log";
}

void TestFilesWindow::logCancelledOrUnwritable()
{
    QFETCH(bool, cancel);
    QFETCH(QString, relative);
    WriteAll(dir->filePath("plain"), "x");

    Fixture f;
    // In the cancelled row the answer stays unset.
    if (!cancel)
        f.answer = dir->filePath(relative);
    Action(f.form, "ItemFileStartLogging")->trigger();

    QCOMPARE(f.asked.size(), 1);
    QVERIFY(!FileLogging(f.form));
    QVERIFY(Action(f.form, "ItemFileStartLogging")->isEnabled());
    QVERIFY(!Action(f.form, "ItemFileStopLogging")->isEnabled());
    // Log errors are silent.
    QVERIFY(f.messages.isEmpty());
    QVERIFY(f.errors.isEmpty());
    // A sample after the failed start writes nothing anywhere.
    FileCommands files(*f.form);
    // The same failure on the commands directly, because only there can a sample be written by
    // hand after it.
    files.StartLogging();
    QVERIFY(!files.FileLogging());
    files.WriteLogSample(512, 17);
    // The listing must show just the file the test made, which also rules out that the missing
    // folder was created on the way.
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"plain"});
    QVERIFY(f.messages.isEmpty());
}

void TestFilesWindow::logRestartReplacesFile()
{
    Fixture f;
    FileCommands files(*f.form);
    const QString path = dir->filePath("again.log");
    f.answer = path;
    files.StartLogging();
    files.WriteLogSample(100, 1);
    files.StopLogging();
    QCOMPARE(ReadAll(path), QByteArray("loadWatch; fluxTrim\r\n100;1\r\n"));

    files.StartLogging();
    // A second start replaces the log instead of adding to it, so the dialog has to ask before an
    // existing file is chosen.
    QVERIFY(files.LogDialog.DialogOptions.OverwritePrompt);
    files.WriteLogSample(200, 2);
    files.StopLogging();
    QCOMPARE(ReadAll(path), QByteArray("loadWatch; fluxTrim\r\n200;2\r\n"));
}

void TestFilesWindow::logClosedWithWindow()
{
    Fixture f;
    const QString path = dir->filePath("closing.log");
    f.answer = path;
    {
        // Closing the log writes what waits in the buffer: more than one block of lines.
        FileCommands files(*f.form);
        files.StartLogging();
        // Built alongside the samples, so the file can be compared as a whole. The second number
        // wraps after 255: sample 256 is written as 1792;0.
        QByteArray expected = "loadWatch; fluxTrim\r\n";
        for (quint32 i = 0; i < 3000; ++i) {
            files.WriteLogSample(i * 7 % 65536, i % 256);
            expected += QByteArray::number(i * 7 % 65536) + ';' + QByteArray::number(i % 256) + "\r\n";
        }
        // The file must still be shorter than what was logged. This proves that lines are waiting
        // in the buffer, without which the close below would have nothing to write.
        QVERIFY(ReadAll(path).size() < expected.size());
        files.CloseLoadLog();
        QVERIFY(!files.FileLogging());
        QCOMPARE(DescriptorsOn(path), 0);
        QCOMPARE(ReadAll(path), expected);
    }

    // The window's close closes its log, and leaves the menu items as they were.
    Action(f.form, "ItemFileStartLogging")->trigger();
    // Makes sure the file really is open before the close, so that the 0 afterwards means
    // something.
    QVERIFY(DescriptorsOn(path) > 0);
    f.form->close();
    QCOMPARE(DescriptorsOn(path), 0);
    QCOMPARE(ReadAll(path), QByteArray("loadWatch; fluxTrim\r\n"));
    QVERIFY(Action(f.form, "ItemFileStopLogging")->isEnabled());
}

namespace {

// The File menu item that writes the file of command, and the file name it is given.
QAction* WriterItem(const Fixture& f, const QString& command)
{
    // Any command other than export, save and picture leads to Start logging, and WriterFileName
    // falls back to the log's name in the same way.
    return command == u"export" ? Action(f.form, "ItemFileExport")
        : command == u"save"    ? Action(f.form, "ItemFileSave")
        : command == u"picture" ? Action(f.form, "ItemFileSaveGraph")
                                : Action(f.form, "ItemFileStartLogging");
}

QString WriterFileName(const QString& command)
{
    return command == u"export" ? "out.c" : command == u"save" ? "out.Q74" : command == u"picture" ? "out.png" : "out.log";
}

// lstat describes a link itself and does not follow it, which the link check needs. On failure the
// mode becomes 0, which is neither a regular file, a link nor a pipe, so a missing file fails
// whichever check follows. The name is taken as bytes because one of the targets is not valid
// UTF-8.
struct stat StatOf(const std::string& bytes)
{
    struct stat info {};
    if (::lstat(bytes.c_str(), &info) != 0)
        info.st_mode = 0;
    return info;
}

} // namespace

void TestFilesWindow::writersOnAwkwardTargets_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    // Four commands with three targets each give twelve rows.
    for (const char* command : {"export", "save", "picture", "log"})
        for (const char* target : {"named pipe", "dangling link", "name no UTF-8"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(command, target))) << command << target;
}

void TestFilesWindow::writersOnAwkwardTargets()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    // Paths are put together as bytes from here on, since one of the names cannot pass through
    // UTF-8 text unchanged.
    const std::string folder = QFile::encodeName(dir->path()).toStdString() + "/";
    const std::string name = WriterFileName(command).toStdString();
    std::string written = folder + name; // the bytes of the file that must end up holding the data
    QString answer = QString::fromStdString(written);
    if (target == u"named pipe") {
        QCOMPARE(::mkfifo(written.c_str(), 0600), 0);
    } else if (target == u"dangling link") {
        // The link holds a relative name, which is resolved from the link's own folder. The answer
        // stays the link's path, while the data must arrive in the file it points to.
        written = folder + "linked-" + name;
        QCOMPARE(::symlink(("linked-" + name).c_str(), (folder + name).c_str()), 0);
    } else {
        // A lone byte E9 is not valid UTF-8, and the hyphen after it ends the hex escape.
        written = folder + "caf\xE9-" + name;
        // The dialog answers with text, so the odd byte has to be carried in it. The writer must
        // get the same bytes back from it, or the file will not be found under the name in
        // written.
        answer = QString::fromStdU16String(evalq74::platform::FileNameText(written));
    }

    Fixture f;
    f.answer = answer;
    // Returns at all: no open waits for a reader of the pipe.
    WriterItem(f, command)->trigger();
    QVERIFY(f.errors.isEmpty());

    if (target == u"named pipe") {
        QCOMPARE(f.messages.size(), 1);
        // Save reads the file it updates first, and says so.
        QCOMPARE(f.messages[0].text,
                 command == u"save" ? QStringLiteral("The configuration file %1 could not be read to update it: not a regular file.").arg(answer)
                                    : "File write error!\n" + answer + ": not a regular file");
        // The pipe must still be there and must not have been replaced by a regular file.
        QVERIFY(S_ISFIFO(StatOf(written).st_mode));
        QVERIFY(!FileLogging(f.form));
        QVERIFY(Action(f.form, "ItemFileStartLogging")->isEnabled());
        // On Unix, QDir lists a pipe only with the System flag. Hidden is there so that a leftover
        // file with a leading dot would be seen too.
        QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden),
                 QStringList{QString::fromStdString(name)});
        return;
    }
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.isEmpty() ? QString() : f.messages[0].text));
    // The log would otherwise stay open while its file is checked.
    if (command == u"log")
        Action(f.form, "ItemFileStopLogging")->trigger();
    const struct stat info = StatOf(written);
    QVERIFY(S_ISREG(info.st_mode));
    QVERIFY(info.st_size > 0);
    // The data must go through the link: replacing the link with a regular file of the same name
    // would lose it.
    if (target == u"dangling link")
        QVERIFY(S_ISLNK(StatOf(folder + name).st_mode));
}

void TestFilesWindow::failedWriteKeepsOldFile_data()
{
    // The log is not among these commands, because it is expected to replace its file at the
    // start; its own write error has a separate test.
    QTest::addColumn<QString>("command");
    QTest::newRow("export") << "export";
    QTest::newRow("save") << "save";
    QTest::newRow("picture") << "picture";
}

void TestFilesWindow::failedWriteKeepsOldFile()
{
    QFETCH(QString, command);
    const QString path = dir->filePath(WriterFileName(command));
    QByteArray old;
    for (int i = 0; i < 200; ++i)
        old += "; an old line the failed write must not touch\r\n";
    // Written before the size limit is set, since this content is far longer than the limit.
    WriteAll(path, old);

    Fixture f;
    f.answer = path;
    // Writes past 200 bytes fail (EFBIG) halfway through every new file, as on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // afterwards.
    small.rlim_cur = 200;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    WriterItem(f, command)->trigger();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal handling apply to the whole process, so both are put back before the
    // results are checked.
    std::signal(SIGXFSZ, previous);

    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages[0].text, "File write error!\n" + path + ": File too large");
    QCOMPARE(ReadAll(path), old);
    // No half-written file may be left beside the old one; Hidden covers names that start with a
    // dot.
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{WriterFileName(command)});
}

void TestFilesWindow::logEndsOnWriteError()
{
    Fixture f;
    FileCommands files(*f.form);
    // Records every loggingChanged from before the start, so the order of on and off can be
    // checked.
    QSignalSpy logging(&files, &FileCommands::loggingChanged);
    const QString path = dir->filePath("limited.log");
    f.answer = path;
    files.StartLogging();
    QVERIFY(files.FileLogging());

    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // The header's 21 bytes are already in the file, and samples wait in the buffer until a block
    // is full. The 3000 samples of 8 bytes each make 24000 bytes, far beyond the limit, and the
    // loop ends as soon as the error has switched logging off.
    small.rlim_cur = 100;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // More than a block: the hand-over of the first full block fails.
    for (int i = 0; i < 3000 && files.FileLogging(); ++i)
        files.WriteLogSample(512, 17);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY(!files.FileLogging());
    // Off, as the menu follows it: Start enabled, Stop disabled.
    QCOMPARE(logging.size(), 2);
    // The first signal comes from the start, the second from the write error, without any call to
    // StopLogging.
    QCOMPARE(logging[0][0].toBool(), true);
    QCOMPARE(logging[1][0].toBool(), false);
    // Waits with the event loop running, since the message may come only after WriteLogSample has
    // returned.
    QTRY_COMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages[0].text, "File write error!\n" + path + ": File too large");
}

QTEST_MAIN(TestFilesWindow)
#include "tst_files_window.moc"

