// The File menu with the board's port open: the simulated board on a pseudo-terminal, opened
// through Interface > Open as a user would, its log of command datagrams checked.
#include "tests/files/window_fixture.h"
#include "tests/support/named_widgets.h"
#include "tests/status/live_window.h"

#include "app/error_guard.h"
#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "config/parameter_map.h"
#include "link/datagram.h"
#include "sim/pty_board.h"
#include "ui/int_spin_edit.h"
#include "ui/msg_box.h"
#include "tests/support/process_view.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

using namespace evalq74::test;

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace evalq74::ui;

namespace {

// Turns each datagram into "(command,type,value)" from its bytes 1 and 2 and its decoded long
// value. The result is the failure text when commands turn up that should not have been sent.
QString Describe(const std::vector<CommandDatagram>& frames)
{
    QStringList parts;
    for (const auto& d : frames)
        parts << QStringLiteral("(%1,%2,%3)").arg(d[1]).arg(d[2]).arg(DatagramLongValue(d));
    return parts.join(' ');
}

// Byte 1 must be the read command and byte 2 the given type, so a write to the same parameter is
// not counted.
std::size_t CountReads(const std::vector<CommandDatagram>& frames, std::uint8_t type)
{
    std::size_t n = 0;
    for (const auto& d : frames)
        n += d[1] == cmdReadParameter && d[2] == type;
    return n;
}

// The window with the simulated board listed on the command line; dialogs and messages answered.
class BoardFixture
{
public:
    // Both answerers are in place before the window is built, so errors and messages raised during
    // its construction are recorded too. Every message box is answered with mrOk and its text kept
    // for the tests to compare.
    BoardFixture()
        : messageSeam([this](const QString& text, MessageKind, MessageButtons) {
              messages.append(text);
              return mrOk;
          })
    {
        evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog&) { return answer; });
        evalq74::app::SetErrorReporter([this](const QString& text) { errors.append(text); });
        // The board's slave path is the only entry in the argument list, and portItem later finds
        // the menu item by the same path.
        form = std::make_unique<TFormEvalQ74Main>(QStringList{QString::fromStdString(board.SlavePath())});
    }
    // The window goes first, while the board and the answerers still exist. The answerers capture
    // this, so they are then cleared and no later call can reach a destroyed fixture.
    ~BoardFixture()
    {
        form.reset();
        evalq74::app::SetFileDialogAnswerer({});
        evalq74::app::SetErrorReporter({});
    }

    // Finds the item by the path stored in its data, whatever text the menu shows. The result is
    // null when the board is not listed, which open() turns into false.
    QAction* portItem() const
    {
        for (QAction* item : Widget<QMenu>(form, "ItemInterfaceOpen")->actions())
            if (item->data().toString() == QString::fromStdString(board.SlavePath()))
                return item;
        return nullptr;
    }

    // Triggering an action runs its slots before trigger() returns, so the enabled state of Close
    // can be read at once as the sign that the port opened.
    bool open()
    {
        QAction* item = portItem();
        if (item == nullptr)
            return false;
        item->trigger();
        return Action(form, "ItemInterfaceClose")->isEnabled();
    }

    // Lets the polling run until the board has been asked count more loadWatch reads.
    void servePolls(std::size_t count)
    {
        // The target is relative to the reads already logged: with 5 in the log and a count of 2,
        // the wait ends at 7.
        const std::size_t target = CountReads(board.ReceivedCommands(), 206) + count;
        // The macro runs the event loop while it waits, which keeps the window's polling alive. On
        // a timeout it records the failure and returns from this helper only, so a caller that
        // must not go on has to ask QTest::currentTestFailed() itself.
        QTRY_VERIFY_WITH_TIMEOUT(CountReads(board.ReceivedCommands(), 206) >= target, 20000);
    }

    // Declared before the window, so the pseudo-terminal exists when the window is built and
    // outlives it.
    PtyBoard board;
    std::unique_ptr<TFormEvalQ74Main> form;
    // Given to every file dialog. A test sets it before it triggers the command; until then it
    // holds no value.
    std::optional<QString> answer;
    QStringList messages;
    QStringList errors;

private:
    ScopedMessageDialogHandler messageSeam;
};

} // namespace

// Qt Test runs the private slots as tests, calls init() before each test and each data row, and
// takes the rows of a test from the slot of the same name ending in _data.
class TestFilesBoard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadWritesTheFiveRegisters();
    void loadWithPortClosedSendsNothing();
    void loadOfUnusableFileSendsNothing_data();
    void loadOfUnusableFileSendsNothing();
    void intpolThenMres();
    void logServedSamples_data();
    void logServedSamples();
    void logFlushedAtWindowClose();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestFilesBoard::init()
{
    // A new folder for each test or row, so no file of an earlier one can be found. Assigning the
    // new one deletes the old folder with its content.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestFilesBoard::loadWritesTheFiveRegisters()
{
    BoardFixture f;
    QVERIFY(f.open());
    // Drops what opening the port has sent, so that the log below starts with the load.
    f.board.ClearReceived();

    // Every key differs from the board's start, two list indexes lie past their lists, and the
    // Special keys that must not reach the board are set.
    const QString path = dir->filePath("bench.Q74");
    // Limits applied to these values: MStepRes 12 becomes 8, Tbl 7 becomes 3 and CS 40 becomes 31.
    // Hyst is written in hexadecimal and is expected as 31.
    WriteAll(path, "[DRVCTRL]\r\nIntpol=0\r\nDEdge=1\r\nMStepRes=12\r\n"
                   "[CHOPCONF]\r\nTbl=7\r\nCSync=1\r\nCDir=1\r\nNoSD=1\r\nHyst=0x1F\r\nTOff=4\r\nRndTF=1\r\n"
                   "[FTCONF]\r\nFTIMin=1\r\nFTDn=2\r\nFTMax=9\r\nFTUp=3\r\nFTMin=6\r\n"
                   "[LWSCONF]\r\nSFilt=1\r\nLWSpeed=1\r\nLWThreshold=-64\r\nCS=40\r\n"
                   "[DRVCONF]\r\nSlpH=3\r\nSlpL=2\r\nDiss2G=1\r\nTS2G=1\r\nSDOff=1\r\nVSense=1\r\n"
                   "[Special]\r\nRsense=0.22\r\nFullsteps=200\r\nVelocity=1000\r\nAcceleration=500\r\nClockFreq=3\r\n");
    f.answer = path;
    Action(f.form, "ItemFileLoad")->trigger();
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));

    // What the controls then hold is what each field must carry, limits applied.
    const std::vector<std::pair<std::uint8_t, std::int32_t>> expected{
        {160, 0}, {161, 1}, {140, 8},                                        // DRVCTRL
        {162, 3}, {167, 4}, {184, 1}, {185, 1}, {186, 1}, {187, 1}, {188, 31}, // CHOPCONF
        {168, 1}, {169, 2}, {170, 9}, {171, 3}, {172, 6},                    // FTCONF
        {173, 1}, {174, -64}, {189, 1}, {6, 31},                             // LWCSCONF
        {175, 3}, {176, 2}, {177, 1}, {178, 1}, {179, 1}, {183, 1},          // DRVCONF
    };
    // Splits the log in three: register writes are kept in order, status reads are dropped because
    // polling may run during the load, and everything else is an error.
    std::vector<CommandDatagram> other;
    std::vector<std::pair<std::uint8_t, std::int32_t>> writes;
    for (const auto& d : f.board.ReceivedCommands()) {
        if (d[1] == cmdWriteParameter)
            writes.emplace_back(d[2], DatagramLongValue(d));
        else if (!IsStatusRead(d))
            other.push_back(d);
    }
    QVERIFY2(other.empty(), qPrintable(Describe(other)));
    // Compares whole vectors, so a missing, repeated or reordered write fails as well as a wrong
    // value. The Special keys have no entry in the table, and a write caused by one of them would
    // show up here.
    QCOMPARE(writes, expected);

    // The board holds them, and the clock and motion settings stayed in the window.
    QCOMPARE(f.board.Parameter(174), -64);
    // The limited value, not the 12 that the file holds.
    QCOMPARE(f.board.Parameter(140), 8);
    QCOMPARE(Widget<QComboBox>(f.form, "CbClockFreq")->currentIndex(), 3);
}

void TestFilesBoard::loadWithPortClosedSendsNothing()
{
    BoardFixture f;
    QVERIFY(f.open());
    Action(f.form, "ItemInterfaceClose")->trigger();
    QVERIFY(!Action(f.form, "ItemInterfaceClose")->isEnabled());
    // Cleared after the close, so the count below covers the load alone.
    f.board.ClearReceived();

    const QString path = dir->filePath("offline.Q74");
    WriteAll(path, "[CHOPCONF]\r\nTOff=5\r\n[Special]\r\nClockFreq=2\r\n");
    f.answer = path;
    Action(f.form, "ItemFileLoad")->trigger();

    // Status reads are not filtered out here as in the other tests: with the port closed, no
    // polling is expected either.
    QCOMPARE(f.board.ReceivedCount(), std::size_t{0});
    QCOMPARE(Widget<IntSpinEdit>(f.form, "EditChopConfTOff")->Value(), 5);
}

void TestFilesBoard::loadOfUnusableFileSendsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // %1: the file's path
    const QString unreadable = QStringLiteral("The configuration file %1 could not be read: %2.");
    const QString noKeys = QStringLiteral("The file %1 holds no configuration: none of the configuration file's keys is in it.");
    // The two-argument arg() fills both places in one pass, so putting "%1" in for %1 leaves that
    // marker in the text. The test replaces it with the path once the temporary folder is known.
    QTest::newRow("does not open") << "loop.Q74" << unreadable.arg("%1", "Too many levels of symbolic links");
    QTest::newRow("folder") << "folder.Q74" << unreadable.arg("%1", "Is a directory");
    QTest::newRow("over the size cap") << "huge.Q74" << unreadable.arg("%1", "File too large");
    QTest::newRow("named pipe") << "pipe.Q74" << unreadable.arg("%1", "not a regular file");
    // Files picked with "All files": each would have reset every control and written the
    // defaults (TOff 0: the driver off) to the board.
    QTest::newRow("two lines of text") << "notes.txt" << noKeys;
    QTest::newRow("the register export") << "export.c" << noKeys;
    QTest::newRow("a load log") << "samples.log" << noKeys;
}

void TestFilesBoard::loadOfUnusableFileSendsNothing()
{
    // Every row creates all of these files and then loads only the one it names.
    QFETCH(QString, name);
    QFETCH(QString, message);
    // Root reads any file, so what cannot be read is made of what no one can read.
    QVERIFY(QFile::link(dir->filePath("loop.Q74"), dir->filePath("loop.Q74")));
    QVERIFY(QDir(dir->path()).mkdir("folder.Q74"));
    {
        // The file starts with a valid key and is then stretched to 17 MiB, so the refusal must
        // come from its size and not from a lack of keys.
        QFile huge(dir->filePath("huge.Q74"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        huge.write("[CHOPCONF]\r\nTOff=0\r\n");
        QVERIFY(huge.resize(17 * 1024 * 1024));
    }
    QCOMPARE(::mkfifo(QFile::encodeName(dir->filePath("pipe.Q74")).constData(), 0600), 0);
    // Names two keys in running text but has no key=value line, so it must not pass as a
    // configuration.
    WriteAll(dir->filePath("notes.txt"), "TOff should go to 4\nthen CS to 20\n");
    WriteAll(dir->filePath("export.c"), "// KVXQ74 configuration\r\nconst unsigned long KVXQ74_DRVCTRL = 0x00204;\r\n"
                                        "const unsigned long KVXQ74_CHOPCONF = 0x901B4;\r\n");
    WriteAll(dir->filePath("samples.log"), "KVXQ74 Eval log\r\nloadWatch;fluxTrim\r\n512;17\r\n513;17\r\n");

    BoardFixture f;
    QVERIFY(f.open());
    // Neither the default 0 nor the TOff=0 of the huge file, so a 7 found afterwards shows that
    // the load left the control alone. It is set before the log is cleared, so whatever this
    // change sends is not blamed on the load.
    Widget<IntSpinEdit>(f.form, "EditChopConfTOff")->SetValue(7);
    f.board.ClearReceived();
    f.answer = dir->filePath(name);
    Action(f.form, "ItemFileLoad")->trigger();

    QCOMPARE(f.messages, QStringList{message.arg(*f.answer)});
    QCOMPARE(Widget<IntSpinEdit>(f.form, "EditChopConfTOff")->Value(), 7);
    // The polling goes on; no register is written, and the board keeps its settings.
    f.servePolls(2);
    // Waiting for the two reads has run the event loop, so this also catches a write sent after
    // the load command returned.
    std::vector<CommandDatagram> sent;
    for (const auto& d : f.board.ReceivedCommands())
        if (!IsStatusRead(d))
            sent.push_back(d);
    QVERIFY2(sent.empty(), qPrintable(Describe(sent)));
    QVERIFY(f.errors.isEmpty());
}

void TestFilesBoard::intpolThenMres()
{
    // The port stays closed: this test looks only at the state of the controls.
    BoardFixture f;
    const QString path = dir->filePath("intpol.Q74");
    WriteAll(path, "[DRVCTRL]\r\nIntpol=1\r\nMStepRes=2\r\n");
    f.answer = path;
    Action(f.form, "ItemFileLoad")->trigger();

    // With INTPOL set, the list and its label are disabled, yet the list must still show the
    // file's own index: 2, the entry that reads 4.
    QVERIFY(Widget<QCheckBox>(f.form, "CheckDrvCtrlIntpol")->isChecked());
    QCOMPARE(Widget<QComboBox>(f.form, "CbDrvCtrlMRes")->currentIndex(), 2);
    QCOMPARE(Widget<QComboBox>(f.form, "CbDrvCtrlMRes")->currentText(), QString("4"));
    QVERIFY(!Widget<QComboBox>(f.form, "CbDrvCtrlMRes")->isEnabled());
    QVERIFY(!Widget<QLabel>(f.form, "LblDrvCtrlMRes")->isEnabled());

    // A file with INTPOL clear enables the list again and keeps its own index.
    WriteAll(path, "[DRVCTRL]\r\nIntpol=0\r\nMStepRes=6\r\n");
    Action(f.form, "ItemFileLoad")->trigger();
    QVERIFY(Widget<QComboBox>(f.form, "CbDrvCtrlMRes")->isEnabled());
    QCOMPARE(Widget<QComboBox>(f.form, "CbDrvCtrlMRes")->currentIndex(), 6);
}

void TestFilesBoard::logServedSamples_data()
{
    QTest::addColumn<int>("loadWatch");
    QTest::addColumn<int>("fluxTrim");
    QTest::newRow("typical") << 512 << 17;
    // Read as a signed 16-bit number, 65535 would be logged as -1.
    QTest::newRow("16-bit top stays unsigned") << 65535 << 255;
    QTest::newRow("zero") << 0 << 0;
}

void TestFilesBoard::logServedSamples()
{
    QFETCH(int, loadWatch);
    QFETCH(int, fluxTrim);

    BoardFixture f;
    // Both values are set before the port opens, so every sample line can be compared with the
    // same text.
    f.board.SetParameter(206, loadWatch);
    f.board.SetParameter(180, fluxTrim);
    const QString path = dir->filePath("served.log");
    f.answer = path;
    // Logging starts before the port is opened, so the log already runs when the first answer
    // arrives.
    Action(f.form, "ItemFileStartLogging")->trigger();
    QVERIFY(FileLogging(f.form));
    QVERIFY(f.open());
    f.servePolls(26);
    // A timeout in servePolls ends only that helper, so the test has to stop here by itself.
    if (QTest::currentTestFailed())
        return;
    Action(f.form, "ItemFileStopLogging")->trigger();
    // Counted after logging has stopped, when the log can no longer grow, so this is an upper
    // bound for its lines.
    const std::size_t served = CountReads(f.board.ReceivedCommands(), 206);

    // Each line ends in CR LF, so the pieces keep their CR and an empty piece follows the last LF.
    // A header and 26 samples give 28 pieces, hence the "- 2" below.
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    QCOMPARE(lines.first(), QByteArray("loadWatch; fluxTrim\r"));
    QCOMPARE(lines.last(), QByteArray());
    const QByteArray sample = QByteArray::number(loadWatch) + ';' + QByteArray::number(fluxTrim) + '\r';
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        QCOMPARE(lines[i], sample);
    // One line per answered loadWatch read, at most; the last request may still be unanswered.
    const auto logged = static_cast<std::size_t>(lines.size() - 2);
    // At least 26 reads were awaited and 24 lines are enough, which leaves room for answers not
    // yet logged when Stop came.
    QVERIFY2(logged >= 24 && logged <= served, qPrintable(QStringLiteral("%1 lines, %2 reads").arg(logged).arg(served)));
    QVERIFY(f.errors.isEmpty());
    QVERIFY(f.messages.isEmpty());
}

void TestFilesBoard::logFlushedAtWindowClose()
{
    BoardFixture f;
    f.board.SetParameter(206, 777);
    f.board.SetParameter(180, 3);
    const QString path = dir->filePath("closing.log");
    f.answer = path;
    Action(f.form, "ItemFileStartLogging")->trigger();
    QVERIFY(f.open());
    f.servePolls(30);
    if (QTest::currentTestFailed())
        return;

    // Closed without Stop, so the close itself has to write out the buffered lines.
    f.form->close();
    QCOMPARE(DescriptorsOn(path), 0);
    const QByteArray text = ReadAll(path);
    QVERIFY(text.startsWith("loadWatch; fluxTrim\r\n777;3\r\n"));
    QVERIFY(text.endsWith("777;3\r\n"));
    // The header is one of these lines, so 30 line ends stand for at least 29 samples.
    QVERIFY(text.count("\r\n") >= 30);
    // Every line but the header must be a complete sample: 29 samples go with 30 line ends. A line
    // cut short or mixed up would break the balance.
    QCOMPARE(text.count("777;3\r\n"), text.count("\r\n") - 1);

    // Closed for good: whatever the event loop still runs writes nothing more to it.
    const qsizetype size = text.size();
    QCoreApplication::processEvents();
    QCOMPARE(ReadAll(path).size(), size);
}

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestFilesBoard)
#include "tst_files_board.moc"

