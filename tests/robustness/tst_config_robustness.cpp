// Configuration files as they come from anywhere, loaded and saved through the real window's
// File menu with its dialogs answered by the test: binary, huge, truncated, without CR LF,
// with duplicate sections or keys, with values out of range. Each gives a clear outcome, none
// a crash, and a save into the same file keeps the file's other lines.
#include "tests/files/window_fixture.h"
#include "tests/support/named_widgets.h"

#include "app/error_guard.h"
#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/msg_box.h"
#include "tests/support/named_widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>

using namespace evalq74::test;

using namespace evalq74::ui;

namespace {

using Expected = QList<std::pair<QString, QVariant>>;

// The real window with the file dialog answered by path and every message recorded.
class Fixture : public WindowFixture
{
public:
    // Moves some controls off their defaults, so a load that resets them shows.
    void setNonDefaults() const
    {
        // These six values are repeated as numbers elsewhere: loadWithoutKeysChangesNothing
        // expects all of them to be kept, and hugeFile expects 4 and 2. Change them together. Each
        // must also differ from its default (a load that resets gives 0 for the first three, 0.0
        // for the sense resistor and "300" for the full steps), or a reset would go unnoticed.
        qobject_cast<QCheckBox*>(control("CheckDrvCtrlDEdge"))->setChecked(true);
        qobject_cast<QComboBox*>(control("CbChopConfTbl"))->setCurrentIndex(2);
        qobject_cast<IntSpinEdit*>(control("EditChopConfTOff"))->SetValue(4);
        qobject_cast<IntSpinEdit*>(control("EditLWSConfLWT"))->SetValue(-20);
        qobject_cast<TFloatSpinEdit*>(control("EditRSense"))->SetValue(0.5);
        // The full steps are free text, so the edit text is set here and not a list index.
        qobject_cast<QComboBox*>(control("CbMotorFullSteps"))->setEditText("400");
    }

    void load(const QString& path)
    {
        // Must be set before the trigger: the file dialog is answered with this path while the
        // menu action runs.
        answer = path;
        Action(form, "ItemFileLoad")->trigger();
    }

    void save(const QString& path)
    {
        answer = path;
        Action(form, "ItemFileSave")->trigger();
    }
};

// A string literal's bytes, NUL bytes inside it included.
template <std::size_t N>
QByteArray Literal(const char (&text)[N])
{
    // N counts the closing NUL of the literal, so N - 1 leaves it out. Passing the length keeps
    // inner NUL bytes: for "A\0B" N is 4 and three bytes result, where a constructor without a
    // length would stop after the A.
    return QByteArray(text, N - 1);
}

// Bytes of every value but "[" (so no section can start by chance), from a fixed sequence.
QByteArray BinaryBytes(int size)
{
    QByteArray bytes(size, '\0');
    // A fixed start value gives the same bytes in every run, so a failing row can be repeated. The
    // multiplication is meant to wrap at 32 bits, which unsigned arithmetic defines.
    quint32 state = 0x2545F491u;
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top eight bits are taken because the low bits of such a sequence repeat after very
        // few steps.
        const char c = static_cast<char>(state >> 24);
        bytes[i] = c == '[' ? '\0' : c;
    }
    return bytes;
}

// The lines of a text as pieces between line-end bytes, empty pieces left out.
QList<QByteArray> Pieces(const QByteArray& text)
{
    // Since empty pieces are dropped, "a\r\n\r\nb" and "a\nb" both give "a" and "b". A comparison
    // of pieces therefore ignores blank lines and the style of the line ends, and looks only at
    // the lines' contents.
    QList<QByteArray> pieces;
    QByteArray piece;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last line counts even when the file ends without a line end, as the truncated rows do.
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

// The first piece of before that is missing from after in order, or nothing when all stay;
// pieces in rewritable are left out of the check (the key lines a save replaces).
std::optional<QByteArray> FirstLostLine(const QByteArray& before, const QByteArray& after,
                                        const QList<QByteArray>& rewritable)
{
    // Both lists are walked forward once. For lines A, B, A before and A, B after, the first two
    // are found and the second A is returned as lost.
    const QList<QByteArray> now = Pieces(after);
    qsizetype at = 0;
    for (const QByteArray& line : Pieces(before)) {
        if (rewritable.contains(line))
            continue;
        // Lines found only in the saved file are passed over, since a save may add keys and
        // sections of its own.
        while (at < now.size() && now[at] != line)
            ++at;
        if (at == now.size())
            return line;
        // Steps past the match so that one saved line cannot stand for two equal lines of the
        // original.
        ++at;
    }
    return std::nullopt;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Writes a file of size bytes: head, then comment lines up to the size.
void WriteBigFile(const QString& path, const QByteArray& head, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(head), head.size());
    QByteArray block;
    // The block holds whole lines only and ends at the first line that reaches 1 MiB. Writing it
    // repeatedly is much quicker than writing line by line.
    while (block.size() < 1024 * 1024)
        block += "; padding line of a big configuration file\r\n";
    while (file.size() + block.size() <= size)
        QCOMPARE(file.write(block), block.size());
    // Fills what is left, less than one block, with semicolons, so the file gets exactly the size
    // asked for. Its last line is then a comment without a line end, and whoever appends must end
    // it first. The head may not be longer than size, or this count would be negative.
    QCOMPARE(file.write(QByteArray(size - file.size(), ';')), size - file.size());
}

} // namespace

// Each test writes a file into the temporary folder, drives it through the File menu of a Fixture,
// and checks three results: the controls' values, the messages shown and the errors recorded. The
// load tests separate files holding at least one known key, which set every control by value or
// default, from files holding none, which change nothing. The save tests compare the file's bytes
// before and after.
class TestConfigRobustness : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls the slot of this name before each test function and again before each data row,
    // so no row sees files left by another.
    void init();

    void loadMalformed_data();
    void loadMalformed();
    void loadWithoutKeysChangesNothing_data();
    void loadWithoutKeysChangesNothing();
    void saveKeepsLines_data();
    void saveKeepsLines();
    void hugeFile();
    void bigFileUnderTheLimit();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestConfigRobustness::init()
{
    // Assigning a new folder destroys the previous QTemporaryDir, which removes its folder from
    // the disk.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestConfigRobustness::loadMalformed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Expected>("expected");

    // One known key is enough to make this a configuration. TOff takes the file's 6, and Tbl and
    // DEdge, set to 2 and checked before the load, return to 0 because the file does not name
    // them.
    QTest::newRow("section, then binary")
        << QByteArray("[CHOPCONF]\r\nTOff=6\r\n") + BinaryBytes(2048)
        << Expected{{"EditChopConfTOff", 6}, {"CbChopConfTbl", 0}, {"CheckDrvCtrlDEdge", 0}};
    // The literal is split after \0 because "\02" would be read as one octal escape. The value
    // must become neither 1 nor 12 but the default 0, and the key on the next line is still read.
    QTest::newRow("value with a NUL byte")
        << Literal("[CHOPCONF]\r\nTOff=1\0" "2\r\nHyst=5\r\n")
        << Expected{{"EditChopConfTOff", 0}, {"EditChopConfHyst", 5}};

    QTest::newRow("truncated in a value") << QByteArray("[CHOPCONF]\r\nHyst=1") << Expected{{"EditChopConfHyst", 1}};
    QTest::newRow("truncated in the key name")
        << QByteArray("[CHOPCONF]\r\nTOff=7\r\nHy") << Expected{{"EditChopConfTOff", 7}, {"EditChopConfHyst", 0}};
    QTest::newRow("truncated in CR LF") << QByteArray("[CHOPCONF]\r\nTOff=7\r") << Expected{{"EditChopConfTOff", 7}};
    // "[Spe" does not open [Special], so the controls of that section get their defaults, "300"
    // and 0.0.
    QTest::newRow("truncated in a section name")
        << QByteArray("[CHOPCONF]\r\nTOff=7\r\n[Spe")
        << Expected{{"EditChopConfTOff", 7}, {"CbMotorFullSteps", QString("300")}, {"EditRSense", 0.0}};
    // Unlike the row above, the name is complete here and only the bracket is absent: the section
    // counts and its key is read.
    QTest::newRow("section name without its bracket")
        << QByteArray("[Special\r\nRsense=0.22\r\n") << Expected{{"EditRSense", 0.22}};

    QTest::newRow("LF line ends")
        << QByteArray("[DRVCTRL]\nDEdge=1\n[CHOPCONF]\nTbl=3\nTOff=9\n[Special]\nRsense=0.3\nFullsteps=200\n")
        << Expected{{"CheckDrvCtrlDEdge", 1}, {"CbChopConfTbl", 3}, {"EditChopConfTOff", 9},
                    {"EditRSense", 0.3}, {"CbMotorFullSteps", QString("200")}};
    QTest::newRow("CR line ends")
        << QByteArray("[DRVCTRL]\rDEdge=1\r[CHOPCONF]\rTbl=3\rTOff=9\r")
        << Expected{{"CheckDrvCtrlDEdge", 1}, {"CbChopConfTbl", 3}, {"EditChopConfTOff", 9}};
    // All three line ends in one file. The "\n\r" before [LWSCONF] makes an empty line, which must
    // not end or upset the reading, and the last value ends with the file.
    QTest::newRow("mixed line ends")
        << QByteArray("[CHOPCONF]\nTbl=1\r\nTOff=2\rHyst=3\n\r[LWSCONF]\r\nCS=4")
        << Expected{{"CbChopConfTbl", 1}, {"EditChopConfTOff", 2}, {"EditChopConfHyst", 3},
                    {"EditLWSConfCurrentScale", 4}};

    // The later section is not merged into the first: Hyst=7 stands only in the second one, and
    // the control still gets 0.
    QTest::newRow("duplicate section: the first one counts")
        << QByteArray("[CHOPCONF]\r\nTOff=3\r\n[FTCONF]\r\nFTMax=2\r\n[CHOPCONF]\r\nTOff=9\r\nHyst=7\r\n")
        << Expected{{"EditChopConfTOff", 3}, {"EditChopConfHyst", 0}, {"EditFtConfFTMax", 2}};
    QTest::newRow("duplicate key: the first one counts")
        << QByteArray("[CHOPCONF]\r\nTOff=3\r\ntoff=9\r\n") << Expected{{"EditChopConfTOff", 3}};

    // Values that are numbers go to the nearest end of the control's range: 16 becomes 15, -1
    // becomes 0, 64 becomes 63. CS=0xFFFFFFFF must end at 0 and not at the top of its range.
    QTest::newRow("spin values past their ranges")
        << QByteArray("[CHOPCONF]\r\nTOff=16\r\nHyst=-1\r\n[LWSCONF]\r\nLWThreshold=64\r\nCS=0xFFFFFFFF\r\n"
                      "[Special]\r\nVelocity=-2147483648\r\nAcceleration=2147483647\r\n")
        << Expected{{"EditChopConfTOff", 15}, {"EditChopConfHyst", 0}, {"EditLWSConfLWT", 63},
                    {"EditLWSConfCurrentScale", 0}, {"EditStepDirVelocity", -131000},
                    {"EditStepDirAcceleration", 131000}};
    // Contrast with the row above: a number that does not fit 32 bits is not moved to the end of
    // the range, which would give TOff 15, but is replaced by the default 0. 0x100000000 is the
    // first value past 32 bits.
    QTest::newRow("numbers past 32 bits read as not numbers")
        << QByteArray("[CHOPCONF]\r\nTOff=99999999999\r\nHyst=0x100000000\r\n")
        << Expected{{"EditChopConfTOff", 0}, {"EditChopConfHyst", 0}};
    // An index past the list stops at an end of it: 7 becomes 6 for the clock, and the most
    // negative number becomes 0.
    QTest::newRow("list indexes past their lists")
        << QByteArray("[DRVCTRL]\r\nMStepRes=2147483647\r\n[CHOPCONF]\r\nTbl=-2147483648\r\n[Special]\r\nClockFreq=7\r\n")
        << Expected{{"CbDrvCtrlMRes", 8}, {"CbChopConfTbl", 0}, {"CbClockFreq", 6}};
    QTest::newRow("check boxes from any number") << QByteArray("[DRVCTRL]\r\nDEdge=-7\r\n[CHOPCONF]\r\nNoSD=0x0\r\n")
                                                 << Expected{{"CheckDrvCtrlDEdge", 1}, {"CheckChopConfNoSlowDecay", 0}};
    QTest::newRow("sense resistor too large") << QByteArray("[Special]\r\nRsense=1e308\r\n") << Expected{{"EditRSense", 1000.0}};
    QTest::newRow("sense resistor negative") << QByteArray("[Special]\r\nRsense=-5\r\n") << Expected{{"EditRSense", 0.0}};
    // 1e308 two rows up still fits a double and is limited to 1000. 1e999 does not, so it is
    // treated as no number and gives 0.0.
    QTest::newRow("sense resistor beyond a double") << QByteArray("[Special]\r\nRsense=1e999\r\n") << Expected{{"EditRSense", 0.0}};
    QTest::newRow("sense resistor not a number") << QByteArray("[Special]\r\nRsense=nan\r\n") << Expected{{"EditRSense", 0.0}};
    // The full steps are taken as text without a range check, so "0" stays as written. The key
    // after it shows that reading went on.
    QTest::newRow("full steps zero") << QByteArray("[Special]\r\nFullsteps=0\r\nVelocity=1000\r\n")
                                     << Expected{{"CbMotorFullSteps", QString("0")}, {"EditStepDirVelocity", 1000}};
    QTest::newRow("full steps not a number")
        << QByteArray("[Special]\r\nFullsteps=abc\r\n") << Expected{{"CbMotorFullSteps", QString("abc")}};
    QTest::newRow("full steps very long")
        << QByteArray("[Special]\r\nFullsteps=") + QByteArray(1000, '9') + "\r\n"
        << Expected{{"CbMotorFullSteps", QString(QByteArray(1000, '9'))}};
}

void TestConfigRobustness::loadMalformed()
{
    QFETCH(QByteArray, file);
    QFETCH(Expected, expected);
    Fixture f;
    // Without this, a row expecting 0 would pass even if the load had touched nothing.
    f.setNonDefaults();
    const QString path = dir->filePath("in.Q74");
    WriteAll(path, file);

    f.load(path);

    for (const auto& [control, value] : expected) {
        const QVariant actual = f.value(control);
        // The sense resistor is a double and is compared within a tolerance; the other values must
        // match exactly.
        if (value.typeId() == QMetaType::Double)
            QVERIFY2(qAbs(actual.toDouble() - value.toDouble()) < 1e-12, qPrintable(control));
        else
            QVERIFY2(actual == value, qPrintable(control + ": " + actual.toString()));
    }
    // Not an error: the file gave what it holds and defaults for the rest.
    QVERIFY(f.messages.isEmpty());
    QVERIFY(f.errors.isEmpty());
}

void TestConfigRobustness::loadWithoutKeysChangesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("binary, no line ends") << BinaryBytes(4096);
    // Turning some bytes into line ends and equal signs makes lines that look like keys with
    // values. BinaryBytes leaves out "[", so none of them stands in a section.
    QTest::newRow("binary with line ends") << BinaryBytes(4096).replace('\x01', '\n').replace('\x02', '=');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one long line") << QByteArray(1 << 20, 'x');
    // A known key in a foreign section and a foreign key in a known section: neither may count,
    // since a key is known only together with its section.
    QTest::newRow("sections and keys of another program") << QByteArray("[General]\r\nTOff=3\r\n[CHOPCONF]\r\nTimeOff=3\r\n");
    QTest::newRow("a key outside its section") << QByteArray("TOff=3\r\nCS=20\r\n");
}

void TestConfigRobustness::loadWithoutKeysChangesNothing()
{
    QFETCH(QByteArray, file);
    Fixture f;
    f.setNonDefaults();
    const QString path = dir->filePath("in.Q74");
    WriteAll(path, file);

    f.load(path);

    QCOMPARE(f.messages.size(), 1);
    // The whole text is compared, path included, so a change of the wording in the program has to
    // be made here too.
    QCOMPARE(f.messages[0].text, QStringLiteral("The file %1 holds no configuration: none of the configuration file's keys is in it.").arg(path));
    QCOMPARE(f.messages[0].kind, MessageKind::Error);
    // The values setNonDefaults gave: a refused load may not even reset a control to its default.
    const Expected kept{{"CheckDrvCtrlDEdge", 1}, {"CbChopConfTbl", 2}, {"EditChopConfTOff", 4},
                        {"EditLWSConfLWT", -20},  {"EditRSense", 0.5},  {"CbMotorFullSteps", QString("400")}};
    for (const auto& [control, value] : kept)
        QVERIFY2(f.value(control) == value, qPrintable(control + ": " + f.value(control).toString()));
    QVERIFY(f.errors.isEmpty());
}

void TestConfigRobustness::saveKeepsLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("rewritable");

    QTest::newRow("binary") << BinaryBytes(4096) << QList<QByteArray>{};
    QTest::newRow("section, then binary")
        << QByteArray("[CHOPCONF]\r\nTOff=6\r\n") + BinaryBytes(2048) << QList<QByteArray>{"TOff=6"};
    QTest::newRow("truncated in a value") << QByteArray("; mine\r\n[CHOPCONF]\r\nmykey=1\r\nHyst=1") << QList<QByteArray>{"Hyst=1"};
    // The broken "[Spe" is still a line of the user's file and has to be there after the save,
    // although a load makes nothing of it.
    QTest::newRow("truncated in a section name")
        << QByteArray("[CHOPCONF]\r\nTOff=7\r\n[Spe") << QList<QByteArray>{"TOff=7"};
    QTest::newRow("LF line ends")
        << QByteArray("; written on another system\n[CHOPCONF]\nTbl=3\nExtra=yes\n\n[Mine]\nA=1\n")
        << QList<QByteArray>{"Tbl=3"};
    QTest::newRow("CR line ends") << QByteArray("[Mine]\rA=1\r[CHOPCONF]\rTbl=3\rB=2\r") << QList<QByteArray>{"Tbl=3"};
    // Only the first TOff may be rewritten, matching the load, where the first section counts.
    // TOff=9, Hyst=7 and Own=1 of the second section must stay as they are.
    QTest::newRow("duplicate section")
        << QByteArray("[CHOPCONF]\r\nTOff=3\r\n[CHOPCONF]\r\nTOff=9\r\nHyst=7\r\nOwn=1\r\n") << QList<QByteArray>{"TOff=3"};
    QTest::newRow("duplicate key") << QByteArray("[CHOPCONF]\r\nTOff=3\r\nTOff=9\r\n") << QList<QByteArray>{"TOff=3"};
    // The mark belongs to the first piece, so the check fails if the save drops it or puts
    // anything between it and "[Mine]".
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Mine]\r\nA=1\r\n") << QList<QByteArray>{};
    QTest::newRow("value with a NUL byte")
        << Literal("[Mine]\r\nA=1\0" "2\r\n[CHOPCONF]\r\nTOff=1\r\n") << QList<QByteArray>{"TOff=1"};
}

void TestConfigRobustness::saveKeepsLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, rewritable);
    Fixture f;
    const QString path = dir->filePath("kept.Q74");
    WriteAll(path, file);

    // A file without keys is refused by the load (told once); the save is told nothing.
    f.load(path);
    // One or zero, depending on whether the row's file holds a known key. The save may add nothing
    // to it.
    const qsizetype told = f.messages.size();
    // None of the files holds 11, so finding it after the second load proves that the save wrote
    // it.
    qobject_cast<IntSpinEdit*>(f.control("EditChopConfTOff"))->SetValue(11);
    f.save(path);

    QCOMPARE(f.messages.size(), told);
    QVERIFY(f.errors.isEmpty());
    const QByteArray saved = ReadFile(path);
    const auto lost = FirstLostLine(file, saved, rewritable);
    // The lost line is printed in hex because it can be binary. The condition keeps an empty
    // optional from being read.
    QVERIFY2(!lost, lost ? lost->toHex().constData() : "");
    if (!file.contains('[')) {
        // No section of the file's own: its bytes stay in front, the sections follow.
        QVERIFY(saved.startsWith(file));
    }

    // What was saved loads back.
    Fixture g;
    // A second window, still at its defaults, does the loading, so the 11 cannot be left over from
    // the first one.
    g.load(path);
    QCOMPARE(g.value("EditChopConfTOff"), QVariant(11));
    QCOMPARE(g.value("CbMotorFullSteps"), f.value("CbMotorFullSteps"));
}

void TestConfigRobustness::hugeFile()
{
    // A 50 MB file is no configuration file of this program: a load refuses it, naming it, and
    // changes no control; a save refuses to rewrite it, so not one of its lines is lost.
    const QString path = dir->filePath("huge.Q74");
    WriteBigFile(path, "[CHOPCONF]\r\nTOff=6\r\n", 50 * 1024 * 1024);
    const QByteArray before = ReadFile(path);

    Fixture f;
    f.setNonDefaults();
    f.load(path);
    // The file does hold TOff=6 at its start. That the control stays at 4 shows the load took
    // nothing, not even the part it could have read.
    QCOMPARE(f.value("EditChopConfTOff"), QVariant(4));
    QCOMPARE(f.value("CbChopConfTbl"), QVariant(2));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].text.contains(path), qPrintable(f.messages[0].text));
    // Cleared so that the count after the save covers the save's own message alone.
    f.messages.clear();

    f.save(path);
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages[0].kind, MessageKind::Error);
    QVERIFY2(f.messages[0].text.contains(path), qPrintable(f.messages[0].text));
    QVERIFY(f.errors.isEmpty());
    QVERIFY(ReadFile(path) == before);
}

void TestConfigRobustness::bigFileUnderTheLimit()
{
    // Eight megabytes of a user's own lines, the keys at the end: read and kept on save.
    const QString path = dir->filePath("big.Q74");
    WriteBigFile(path, "[Mine]\r\n", 8 * 1024 * 1024);
    {
        // The inner block closes the file, and so writes out its buffer, before ReadFile opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // The leading CR LF ends the run of semicolons WriteBigFile leaves. Without it
        // "[CHOPCONF]" would be part of that comment line and no key would be found.
        file.write("\r\n[CHOPCONF]\r\nTOff=6\r\n");
    }
    const QByteArray before = ReadFile(path);

    Fixture f;
    f.load(path);
    QCOMPARE(f.value("EditChopConfTOff"), QVariant(6));
    qobject_cast<IntSpinEdit*>(f.control("EditChopConfTOff"))->SetValue(2);
    f.save(path);
    // The messages were not cleared in between, so this covers the load and the save together.
    QVERIFY(f.messages.isEmpty());

    const QByteArray saved = ReadFile(path);
    const qsizetype keys = before.indexOf("[CHOPCONF]");
    // Everything before the section must be the same byte for byte, which is stricter than the
    // line comparison of saveKeepsLines.
    QVERIFY(saved.startsWith(before.left(keys)));
    // The key is replaced where it stood, directly under its section, and keeps its CR LF.
    QVERIFY(saved.contains("[CHOPCONF]\r\nTOff=2\r\n"));
}

QTEST_MAIN(TestConfigRobustness)
#include "tst_config_robustness.moc"

