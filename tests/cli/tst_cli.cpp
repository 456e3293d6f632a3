// evalq74-cli run as a user runs it, against the simulated board on a pseudo-terminal: its exit
// status, its output and the board's log of command datagrams, each compared with what the
// real window sends and writes for the same operation.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "files/config_file.h"
#include "link/board_port.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "link/port_list.h"
#include "platform/ini_profile.h"
#include "sim/pty_board.h"
#include "ui/int_spin_edit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace evalq74::test;

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;

namespace {

using evalq74::files::ConfigKeyIndex;
using evalq74::files::ConfigValues;

// The defaults describe a run that ended badly, so a result that is never filled in cannot pass
// for an exit with status 0.
struct CliResult {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end.
CliResult RunCli(const QStringList& args, int timeoutMs = 30000)
{
    // Blocks the calling thread until the tool ends and runs no event loop meanwhile, so the
    // simulated board has to answer without help from this thread. QProcess goes on collecting
    // both output streams during the wait, so a long output does not stall the tool.
    QProcess process;
    process.start(QStringLiteral(EVALQ74_CLI), args);
    // The timeout covers the wait for the end, not the start. Missing it ends the whole test
    // program through qFatal, because no caller could go on with half a result.
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs))
        qFatal("evalq74-cli %s did not finish", qPrintable(args.join(' ')));
    // Read after the process has ended, so both streams are complete. The exit code means
    // something when the exit status is NormalExit; callers that expect a failure check that too.
    return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Runs the tool with stdout into outPath (a device such as /dev/full) or stdin from inPath
// where given, and env added to its environment.
CliResult RunCliWith(const QStringList& args, const QString& outPath, const QString& inPath = {},
                     const QStringList& env = {})
{
    // The redirections and the environment have to be set before start(), since they take effect
    // when the child is created.
    QProcess process;
    // With stdout sent to a file QProcess captures nothing of it, so the result's out stays empty
    // and a test can look at err and the exit code.
    if (!outPath.isEmpty())
        process.setStandardOutputFile(outPath);
    // With no input path the tool gets the pipe QProcess makes for stdin; with one it reads the
    // file up to its end.
    if (!inPath.isEmpty())
        process.setStandardInputFile(inPath);
    // Starts from the test's own environment, so PATH and the like survive, and a pair in env
    // replaces a variable of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' alone: "LC_ALL=C" gives the name LC_ALL and the value C, and a value
    // may itself contain '='.
    for (const QString& pair : env)
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(EVALQ74_CLI), args);
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        qFatal("evalq74-cli %s did not finish", qPrintable(args.join(' ')));
    return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The tool run with arguments as raw bytes (QProcess would re-encode them), its stdout the
// given descriptor (or /dev/null) and its stderr captured; status 128 + n when signal n ended it.
struct RawResult {
    // Holds -1 until waitpid has reported; the values worked out afterwards are 0 or above.
    int status = -1;
    std::string err;
};

// ClosedStdout for out runs it with its stdout closed (">&-").
constexpr int ClosedStdout = -2;

// Forks and runs the tool directly. Stdout is chosen in this order: the pipe of a leaving reader
// when readerLeavesAfterLines is above 0, then the descriptor out when it is not negative, then
// /dev/null. The parent plays the reader, collects stderr to its end and finally reaps the child.
RawResult RunCliRaw(const std::vector<std::string>& args, int out = -1, int readerLeavesAfterLines = 0)
{
    int errPipe[2];
    if (::pipe(errPipe) != 0)
        qFatal("pipe");
    // A reader that takes some lines and then goes away, as "| head -n N" does.
    int outPipe[2] = {-1, -1};
    // Made when a leaving reader is asked for; otherwise both ends stay -1, which is how the child
    // and the parent below tell the two cases apart.
    if (readerLeavesAfterLines > 0 && ::pipe(outPipe) != 0)
        qFatal("pipe");
    // From here on both processes hold both ends of each pipe. Each side closes the ends it must
    // not keep, because end of file and a broken pipe show up when the last copy of the opposite
    // end is closed.
    const pid_t child = ::fork();
    if (child == 0) {
        // Were the child to keep its copy of the reading end, the pipe would still have a reader
        // after the parent leaves, and the tool's writes would not fail.
        if (outPipe[1] >= 0)
            ::close(outPipe[0]);
        // Both -1 and ClosedStdout are negative and fall through to /dev/null; for ClosedStdout
        // descriptor 1 is then closed instead of being pointed at it.
        const int sink = outPipe[1] >= 0 ? outPipe[1] : out >= 0 ? out : ::open("/dev/null", O_WRONLY);
        if (out == ClosedStdout)
            ::close(1);
        else
            ::dup2(sink, 1);
        ::dup2(errPipe[1], 2);
        // The first entry is the program's own path, as argv[0] is by custom. execv wants pointers
        // to non-const char but leaves the strings alone, hence the casts.
        std::vector<char*> argv{const_cast<char*>(EVALQ74_CLI)};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the arguments by this null pointer. SIGPIPE goes back to its
        // default before the exec because an ignored signal would stay ignored in the tool, and
        // status 127 marks an exec that failed, as a shell does.
        argv.push_back(nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(EVALQ74_CLI, argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    // The parent has just given up its writing end of the stderr pipe; with it still open the read
    // loop further down would wait for an end of file that cannot come.
    RawResult result;
    char buffer[4096];
    if (outPipe[0] >= 0) {
        ::close(outPipe[1]);
        // Counts newlines by the block, so the reader may take more than it asked for: with a
        // limit of 3, blocks holding 2 and 5 newlines end the loop at 7.
        int lines = 0;
        // The count is tested before the read, so no further read blocks once enough lines are in.
        // The loop also ends when the tool closes its stdout early. Closing the reading end after
        // it is what the tool meets as a broken pipe.
        for (ssize_t n; lines < readerLeavesAfterLines && (n = ::read(outPipe[0], buffer, sizeof buffer)) > 0;)
            lines += static_cast<int>(std::count(buffer, buffer + n, '\n'));
        ::close(outPipe[0]);
    }
    // Runs to end of file before waitpid, so a tool with much to say on stderr cannot block on a
    // full pipe while the parent waits for its exit.
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<std::size_t>(n));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An ordinary exit passes its code through; a signal is moved above 128 as shells report it,
    // so death by SIGPIPE (13) would read as 141 and not as an exit code of 13.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// The path of the pseudo-terminal end that the tool opens as its serial port.
QString Dev(const PtyBoard& board)
{
    return QString::fromStdString(board.SlavePath());
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // The marker text makes a file that cannot be opened differ from an empty one in a failed
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The test macros return from this helper alone: a failed write marks the test as failed, while
// the caller's following lines still run.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Checks that the whole content was taken; the destructor of the file then flushes and closes
    // it, so the tool can read it once this returns.
    QCOMPARE(file.write(bytes), bytes.size());
}

// The board's log without the status polling's reads, as "(command,type,value)" groups.
QString Describe(const std::vector<CommandDatagram>& frames)
{
    // Byte 1 of a datagram is the command and byte 2 the type, so bytes 5 and 140 with the value 6
    // become "(5,140,6)". Dropping the status reads lets a window that polls on its own timer be
    // compared with a single run of the tool.
    QStringList parts;
    for (const auto& d : frames)
        if (!IsStatusRead(d))
            parts << QStringLiteral("(%1,%2,%3)").arg(d[1]).arg(d[2]).arg(DatagramLongValue(d));
    return parts.join(' ');
}

// Counts reads of one parameter, status polls included, which is how the watch tests learn from
// the board how many passes there were.
std::size_t CountReads(const std::vector<CommandDatagram>& frames, std::uint8_t type)
{
    // The comparison yields 0 or 1, which is added to the count.
    std::size_t n = 0;
    for (const auto& d : frames)
        n += d[1] == cmdReadParameter && d[2] == type;
    return n;
}

// The progress measure for a window with its port open: its polling raises the total count without
// end, so waiting on that would prove nothing about a load.
std::size_t CountNonStatus(const PtyBoard& board)
{
    std::size_t n = 0;
    for (const auto& d : board.ReceivedCommands())
        n += !IsStatusRead(d);
    return n;
}

// A configuration file as the tool and File > Save write it, with every register field away
// from the simulated board's start and INTPOL ticked beside an MRES of its own.
QByteArray CanonicalFile()
{
    // Begins with the defaults, so a key not set below still appears in the file with its default
    // value.
    ConfigValues values = evalq74::files::DefaultConfigValues();
    // Looks the entry up by the name of the window's control, not by the file's section and key,
    // and writes its integer member.
    auto set = [&values](const char* control, int value) { values[ConfigKeyIndex(control)].integer = value; };
    set("CheckDrvCtrlIntpol", 1);
    set("CheckDrvCtrlDEdge", 1);
    set("CbDrvCtrlMRes", 2);
    set("CbChopConfTbl", 3);
    set("CbChopConfCSync", 1);
    set("CbChopConfCDir", 1);
    set("CheckChopConfNoSlowDecay", 1);
    set("EditChopConfHyst", 5);
    set("EditChopConfTOff", 15);
    set("CheckChopConfRndTf", 1);
    set("CbFtConfFTIMin", 1);
    set("CbFtConfFTDN", 3);
    set("EditFtConfFTMax", 9);
    set("CbFtConfFTUP", 2);
    set("EditFtConfFTMin", 6);
    set("CheckLWSConfSFilt", 0);
    set("CheckLWSConfSSpd", 1);
    set("EditLWSConfLWT", -64);
    set("EditLWSConfCurrentScale", 31);
    set("CbDrvConfSLPH", 3);
    set("CbDrvConfSLPL", 1);
    set("CheckDrvConfDisS2G", 1);
    set("CbDrvConfTS2G", 3);
    set("CheckDrvConfSDOff", 1);
    set("CbDrvConfVSense", 1);
    // The one decimal, so it goes to the real member. The board does not hold it: a read writes
    // 0.165 by itself, and the apply test compares a read with this whole file, so another figure
    // here would break that comparison.
    values[ConfigKeyIndex("EditRSense")].real = 0.165;
    // The same store function and document class turn the values into text. Some tests edit that
    // text by its literal pieces, such as "Hyst=5", "Tbl=3" and "Rsense=0.165", so a change to
    // those values has to be made there as well.
    evalq74::platform::IniDocument document;
    evalq74::files::StoreConfig(document, values);
    return QByteArray::fromStdString(document.Text());
}

// The window's file dialogs answered with the next name of a queue, for as long as it lives.
class DialogAnswers
{
public:
    // Installs an answerer that holds a pointer to this object, which is why the class cannot be
    // copied and why its destructor has to take the answerer out again.
    DialogAnswers()
    {
        // Which dialog asks is ignored: names go out strictly in queue order, whether for a load,
        // a save or an export.
        evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog&) -> std::optional<QString> {
            // An unexpected extra dialog gets no name instead of a read past the end of the queue.
            if (names.isEmpty())
                return std::nullopt;
            return names.takeFirst();
        });
    }
    // An empty function replaces the lambda, so a later dialog does not call into a destroyed
    // object.
    ~DialogAnswers() { evalq74::app::SetFileDialogAnswerer({}); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    // Filled by the test after construction, in the order its actions open their dialogs: the file
    // to load first, then the one to save, when it triggers them in that order.
    QStringList names;
};

} // namespace

// Qt Test runs the private slots as tests, in the order declared here. A slot whose name ends in
// _data fills the table of the slot without that ending, which then runs once for each row. Tests
// share no files or boards: init() makes a new folder before each run, and a test makes its own
// simulated board or window when it needs one.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before each test function and before each row of a
    // data-driven one.
    void init();
    void readWritesTheWindowsFile();
    void applySendsTheWindowsLoadAndReadsBackTheFile();
    void verifyListsFieldsTheBoardChanged_data();
    void verifyListsFieldsTheBoardChanged();
    void exportWritesTheWindowsExport();
    void watchWritesOneLinePerPassAnswered_data();
    void watchWritesOneLinePerPassAnswered();
    void watchEndsCleanlyOnStopSignals_data();
    void watchEndsCleanlyOnStopSignals();
    void watchOfALostPortWritesItsLinesAndFails();
    void watchOfABoardFallingSilentWritesItsLinesAndFails();
    void motorSendsTheWindowsDatagrams_data();
    void motorSendsTheWindowsDatagrams();
    void portsListsTheWindowsMenu();
    void heldPortFailsAsTheWindowDoes();
    void exitStatuses_data();
    void exitStatuses();
    void helpForEveryCommand_data();
    void helpForEveryCommand();
    void numbersAreTheSameInEveryLocale();
    void aStalledReaderIsNoSilentBoard();
    void aLateReplyOfAKilledWatchIsNotTaken();
    void readRefusesAReplyOutsideItsRange();
    void stdoutThatCannotBeWritten_data();
    void stdoutThatCannotBeWritten();
    void stdoutClosedOrItsReaderGone_data();
    void stdoutClosedOrItsReaderGone();
    void outputToACharacterDevice_data();
    void outputToACharacterDevice();
    void conventionsGiveTheSameOutput_data();
    void conventionsGiveTheSameOutput();
    void jsonOutputParses();
    void filesGivenAsBytes_data();
    void filesGivenAsBytes();
    void endlessStdinIsRefused();
    void traceWritesTheDatagramsToStderr();

private:
    // The working folder of the running test. Replacing it deletes the former folder with its
    // content, so a path from an earlier row does not outlive that row.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCli::init()
{
    dir = std::make_unique<QTemporaryDir>();
    // A failure here keeps the test function from running, so the tests can use the folder without
    // a check of their own.
    QVERIFY(dir->isValid());
}

void TestCli::readWritesTheWindowsFile()
{
    // The window's own board serves the tool first, while the window has not opened it. The order
    // matters, because the port admits one holder at a time.
    LiveWindow w;
    // Fields away from the board's start, a negative LWT and an INTPOL clear beside MRES.
    w.Board.SetParameter(160, 0);
    w.Board.SetParameter(140, 6);
    w.Board.SetParameter(188, 37);
    w.Board.SetParameter(174, -5);
    w.Board.SetParameter(6, 9);
    w.Board.SetParameter(179, 1);

    const QString cliFile = dir->filePath("cli.Q74");
    // With -o the configuration goes to the file, so stdout must stay empty and stderr has nothing
    // to report.
    const CliResult read = RunCli({"read", Dev(w.Board), "-o", cliFile});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.err, QByteArray());
    QVERIFY(read.out.isEmpty());
    const auto cliCommands = w.Board.ReceivedCommands();
    // Exactly one read for each entry of ParameterMap and nothing besides: no status poll and no
    // repeated request.
    QCOMPARE(cliCommands.size(), ParameterMap.size());
    // The requests follow the order of the map, so reordering the map changes the sequence
    // expected here.
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        QCOMPARE(cliCommands[i][1], std::uint8_t{cmdReadParameter});
        QCOMPARE(cliCommands[i][2], ParameterMap[i].parameter);
    }

    // The window opening the same board and saving gives the same bytes, and its opening reads
    // are the tool's.
    w.Board.ClearReceived();
    // The log was cleared just before, so what follows is the window's traffic alone.
    QVERIFY(w.Open());
    // Describe leaves out the status polls that an open window adds, so the opening reads remain
    // to be compared.
    QCOMPARE(Describe(w.Board.ReceivedCommands()), Describe(cliCommands));
    const QString windowFile = dir->filePath("window.Q74");
    {
        // Confined to this block so that its answerer is gone before the one further down is
        // installed.
        DialogAnswers answers;
        answers.names << windowFile;
        Action(w.Window, "ItemFileSave")->trigger();
    }
    // Compared as bytes, so line endings, key order and number format have to agree as well as the
    // values.
    QCOMPARE(ReadAll(cliFile), ReadAll(windowFile));

    // Without -o the file goes to stdout.
    Action(w.Window, "ItemInterfaceClose")->trigger();
    // The window has just closed the port; with it still open the tool would end with status 7 and
    // an empty output.
    QCOMPARE(RunCli({"read", Dev(w.Board)}).out, ReadAll(cliFile));

    // File > Load takes every key of it: a fresh window loaded and saved gives it back.
    TFormEvalQ74Main fresh;
    // This second window has no port open: loading and saving pass through its controls alone, so
    // a key that they lose or round shows up as a difference in the file.
    const QString resaved = dir->filePath("resaved.Q74");
    DialogAnswers answers;
    // The load takes the first name and the save the second.
    answers.names << cliFile << resaved;
    Action(fresh, "ItemFileLoad")->trigger();
    Action(fresh, "ItemFileSave")->trigger();
    QCOMPARE(ReadAll(resaved), ReadAll(cliFile));
}

void TestCli::applySendsTheWindowsLoadAndReadsBackTheFile()
{
    const QString file = dir->filePath("bench.Q74");
    // The file differs from the board's start in its register fields, so a field that apply fails
    // to send shows up in the read below.
    WriteAll(file, CanonicalFile());

    PtyBoard board;
    // Without --verify the log holds the writes alone, as many as ParameterMap has entries; a read
    // back would double the number.
    const CliResult apply = RunCli({"apply", file, Dev(board)});
    QCOMPARE(apply.exitCode, 0);
    QCOMPARE(apply.err, QByteArray());
    const auto applied = board.ReceivedCommands();
    QCOMPARE(applied.size(), ParameterMap.size());

    // A second run of the tool reads the same board, so the values must have reached the board and
    // not just the first process.
    const CliResult read = RunCli({"read", Dev(board)});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.out, CanonicalFile());

    // File > Load in the window with its port open writes the same datagrams in the same order.
    LiveWindow w;
    // Opening reads the board, and those reads are cleared from the log before the load, which
    // leaves the load's datagrams for comparison.
    QVERIFY(w.Open());
    w.Board.ClearReceived();
    DialogAnswers answers;
    answers.names << file;
    Action(w.Window, "ItemFileLoad")->trigger();
    // The load's datagrams reach the board's log with a delay, so the test waits for as many as
    // the tool sent. One that is different or too many still shows in the comparison after it.
    QVERIFY(LiveWindow::WaitUntil([&] { return CountNonStatus(w.Board) >= applied.size(); }));
    QCOMPARE(Describe(w.Board.ReceivedCommands()), Describe(applied));
}

void TestCli::verifyListsFieldsTheBoardChanged_data()
{
    // The parameter the board keeps whatever is written to it; empty for a board that takes them
    // all.
    QTest::addColumn<std::optional<std::uint8_t>>("stuck");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("every field taken") << std::optional<std::uint8_t>() << 0 << QByteArray() << QByteArray();
    // The file holds 5 for this field and the board keeps 20, so one line names both numbers and
    // the status is 4, apart from the 1 of a board that does not answer.
    QTest::newRow("HYST kept at 20") << std::optional<std::uint8_t>(188) << 4
                                     << QByteArray("[CHOPCONF] Hyst: written 5, read 20\n")
                                     << QByteArray(": 1 field reads back other than written\n");
    // A negative number written and a positive one read, so the sign has to survive into the
    // report.
    QTest::newRow("LWT kept at 20") << std::optional<std::uint8_t>(174) << 4
                                    << QByteArray("[LWSCONF] LWThreshold: written -64, read 20\n")
                                    << QByteArray(": 1 field reads back other than written\n");
}

void TestCli::verifyListsFieldsTheBoardChanged()
{
    QFETCH(std::optional<std::uint8_t>, stuck);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const QString file = dir->filePath("bench.Q74");
    WriteAll(file, CanonicalFile());
    BoardFaults faults;
    // An empty optional leaves the board without the fault.
    faults.StuckParameter = stuck;
    PtyBoard board(faults);
    // Gives the kept field its value of 20 before the run; it differs from both 5 and -64, the
    // values the file has for the two fields tried.
    if (stuck)
        board.SetParameter(*stuck, 20);

    const CliResult apply = RunCli({"apply", file, Dev(board), "--verify"});
    QCOMPARE(apply.exitCode, exitCode);
    QCOMPARE(apply.out, out);
    // Compared from its end, since the rows leave out the text before the colon.
    QVERIFY2(apply.err.endsWith(err), apply.err.constData());
    // The 25 writes, then the 25 reads back.
    const auto log = board.ReceivedCommands();
    // With 25 entries in the map that makes 50 datagrams and no others.
    QCOMPARE(log.size(), 2 * ParameterMap.size());
    // Entry i is written at position i and read at position 25 + i: the first entry stands at 0
    // and 25, the last at 24 and 49. All writes are thus sent before the first read.
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        QCOMPARE(log[i][1], std::uint8_t{cmdWriteParameter});
        QCOMPARE(log[ParameterMap.size() + i][1], std::uint8_t{cmdReadParameter});
        QCOMPARE(log[ParameterMap.size() + i][2], ParameterMap[i].parameter);
    }
}

void TestCli::exportWritesTheWindowsExport()
{
    const QString file = dir->filePath("bench.Q74");
    WriteAll(file, CanonicalFile());
    const QString cliExport = dir->filePath("cli.c");
    // An export needs no device, so this test makes no board.
    const CliResult exported = RunCli({"export", file, "-o", cliExport});
    QCOMPARE(exported.exitCode, 0);

    // The window stays without an open port too; it loads the file the tool was given and then
    // exports.
    TFormEvalQ74Main window;
    const QString windowExport = dir->filePath("window.c");
    DialogAnswers answers;
    // The load takes the configuration file, the export the path to write to.
    answers.names << file << windowExport;
    Action(window, "ItemFileLoad")->trigger();
    Action(window, "ItemFileExport")->trigger();

    // Line 2 holds the moment of the export.
    QList<QByteArray> cliLines = ReadAll(cliExport).split('\n');
    QList<QByteArray> windowLines = ReadAll(windowExport).split('\n');
    // Counts the pieces between newlines, including what stands after the last one.
    QCOMPARE(cliLines.size(), 18);
    QVERIFY(cliLines[1].startsWith("//Creation date: "));
    // Index 1 is the second line. It is taken from both lists, so the rest must match line by
    // line, the first line included.
    cliLines.removeAt(1);
    windowLines.removeAt(1);
    QCOMPARE(cliLines, windowLines);
    // A further run to stdout has a date of its own, so both sides are compared from the third
    // line on.
    QCOMPARE(RunCli({"export", file}).out.split('\n').mid(2), ReadAll(cliExport).split('\n').mid(2));
}

void TestCli::watchWritesOneLinePerPassAnswered_data()
{
    QTest::addColumn<QStringList>("options");
    // The parameter whose reads are counted as passes: 206 without the status columns, 207 with
    // them.
    QTest::addColumn<int>("passParameter");
    QTest::addColumn<QByteArray>("header");
    // The expected row from its first comma on, since the seconds in front of it differ from run
    // to run. The load log has no seconds, so there it is the whole line.
    QTest::addColumn<QByteArray>("line");

    // The board's status values are pinned: loadWatch 65535 (unsigned), fluxTrim 17, MSTEP
    // 0x0300 (PHU red, PHV green), flags 0x81 (STST and the loadWatch flag), LW_TST high.
    QTest::newRow("csv") << QStringList{} << 206 << QByteArray("seconds,loadWatch,fluxTrim\n") << QByteArray(",65535,17\n");
    // 0x0300 is 768 in decimal, followed by PHU 1 and PHV 0. In 0x81 bits 0 and 7 are set, which
    // gives the 1 under STST and the 1 under LW with four zeros between them.
    QTest::newRow("csv with status") << QStringList{"--status"} << 207
                                     << QByteArray("seconds,loadWatch,fluxTrim,MSTEP,PHU,PHV,STST,OL,S2G,OTPW,OT,LW,LW_TST\n")
                                     << QByteArray(",65535,17,768,1,0,1,0,0,0,0,1,1\n");
    // This format ends its lines with CR LF and has neither a start comment nor a seconds column.
    QTest::newRow("load log") << QStringList{"--format", "log"} << 206 << QByteArray("loadWatch; fluxTrim\r\n")
                              << QByteArray("65535;17\r\n");
}

void TestCli::watchWritesOneLinePerPassAnswered()
{
    QFETCH(QStringList, options);
    QFETCH(int, passParameter);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, line);

    // Replies come late, so a request is nearly always outstanding when the watch ends: its
    // reply must still be taken and written.
    BoardFaults faults;
    // Late enough that the end of the watch falls between a request and its reply.
    faults.ReplyDelayMs = 4;
    PtyBoard board(faults);
    board.SetParameter(206, 65535);
    board.SetParameter(180, 17);
    board.SetParameter(182, 0x0300);
    board.SetParameter(208, 0x81);
    board.SetParameter(207, 1);

    // The 0.6 seconds limit the watch, not the process: the last reply may come in after them.
    const CliResult watch = RunCli(QStringList{"watch", Dev(board), "--seconds", "0.6"} + options);
    QCOMPARE(watch.exitCode, 0);
    QCOMPARE(watch.err, QByteArray());

    // The board's own log says how many passes were asked for, so the expected number of lines
    // does not depend on the speed of the machine.
    const std::size_t passes = CountReads(board.ReceivedCommands(), static_cast<std::uint8_t>(passParameter));
    // Keeps the comparisons below from passing on a run that did almost nothing.
    QVERIFY2(passes > 10, qPrintable(QString::number(passes)));
    // The whole output is known here, so it is compared at one stroke: the header, then one equal
    // line for each pass.
    if (options.contains("log")) {
        QCOMPARE(watch.out, header + line.repeated(static_cast<qsizetype>(passes)));
        return;
    }
    QList<QByteArray> lines = watch.out.split('\n');
    // The output ends with a newline, which leaves an empty last piece; anything else would be a
    // line cut short.
    QCOMPARE(lines.takeLast(), QByteArray());
    // The two extra lines are the start comment and the header.
    QCOMPARE(static_cast<std::size_t>(lines.size()), passes + 2);
    // The start as ISO 8601 UTC in a comment, then a header that is the same on every run.
    static const QRegularExpression iso(R"(^# started \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    const QByteArray comment = lines.takeFirst();
    QVERIFY2(iso.match(QString::fromLatin1(comment)).hasMatch(), comment.constData());
    // Splitting took the newline off, so it is put back to match the header as the rows give it.
    QCOMPARE(lines.takeFirst() + '\n', header);
    // The seconds may repeat but not fall from row to row, and must stay below 5, ample for a
    // watch of 0.6 seconds.
    double previous = 0.0;
    for (const QByteArray& text : lines) {
        // A row such as "0.123,65535,17" is cut into the number 0.123 and the rest ",65535,17",
        // which must equal the expected text.
        const qsizetype comma = text.indexOf(',');
        bool ok = false;
        const double seconds = text.left(comma).toDouble(&ok);
        QVERIFY2(ok && seconds >= previous && seconds < 5.0, text.constData());
        previous = seconds;
        QCOMPARE(text.mid(comma) + '\n', line);
    }
}

void TestCli::watchEndsCleanlyOnStopSignals_data()
{
    QTest::addColumn<int>("signal");
    // SIGINT is signal 2, so 130 is 128 + 2, the number a shell reports for a program ended by it.
    // The tool returns it by exiting normally, which the test checks as well.
    QTest::addColumn<int>("exitCode");
    // A script tells Ctrl+C from the end of --seconds; a hang-up ends it as SIGTERM does.
    QTest::newRow("Ctrl+C") << SIGINT << 130;
    QTest::newRow("SIGTERM") << SIGTERM << 0;
    QTest::newRow("SIGHUP") << SIGHUP << 0;
}

void TestCli::watchEndsCleanlyOnStopSignals()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    PtyBoard board;
    board.SetParameter(206, 512);
    board.SetParameter(180, 17);

    QProcess process;
    // No --seconds is given, so the watch runs until the signal comes.
    process.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board), "--format", "log"});
    QVERIFY(process.waitForStarted());
    // More lines (8 bytes each) than one 8 KB block of the log's buffer: full blocks go out on
    // the way, and the end must hand over the partial block that is left.
    QVERIFY(LiveWindow::WaitUntil([&] { return CountReads(board.ReceivedCommands(), 206) > 1500; }, 30000));
    // Sent to the process itself, as a terminal or a script would do it.
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(5000));
    // A process killed by the signal would give CrashExit; the tool has to catch it and finish its
    // work.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // Counted after the process has ended, so the last pass is included, and it too must have its
    // line in the output.
    const std::size_t passes = CountReads(board.ReceivedCommands(), 206);
    QCOMPARE(process.readAllStandardOutput(),
             QByteArray("loadWatch; fluxTrim\r\n") + QByteArray("512;17\r\n").repeated(static_cast<qsizetype>(passes)));
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void TestCli::watchOfALostPortWritesItsLinesAndFails()
{
    PtyBoard board;
    // 512 and 17 make the line "512;17" plus CR LF, 8 bytes, the length the division below relies
    // on.
    board.SetParameter(206, 512);
    board.SetParameter(180, 17);

    QProcess process;
    process.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board), "--format", "log"});
    QVERIFY(process.waitForStarted());
    // Fewer lines than one block of the log's buffer: none of them is out before the end.
    QVERIFY(LiveWindow::WaitUntil([&] { return CountReads(board.ReceivedCommands(), 206) > 50; }, 30000));
    // Takes the board away under the running tool, as pulling the cable would.
    board.Stop();
    // The loss has to end the watch by itself within 5 seconds, as no time limit was given.
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
             "evalq74-cli: " + Dev(board) + ": The link to the board was lost.\n");
    // Every answered pass is a line; the last request may have gone unanswered.
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray header("loadWatch; fluxTrim\r\n");
    QVERIFY2(out.startsWith(header), out.left(80).constData());
    const QByteArray lines = out.mid(header.size());
    // This counts requests received, whether or not the board still answered them.
    const auto passes = static_cast<qsizetype>(CountReads(board.ReceivedCommands(), 206));
    // Rounds down, so a torn line at the end does not count here but makes the last comparison
    // fail, as the output would then be longer than whole lines can explain.
    const qsizetype answered = lines.size() / 8;
    QVERIFY2(answered == passes || answered == passes - 1, qPrintable(QStringLiteral("%1 of %2").arg(answered).arg(passes)));
    QCOMPARE(lines, QByteArray("512;17\r\n").repeated(answered));
}

void TestCli::watchOfABoardFallingSilentWritesItsLinesAndFails()
{
    BoardFaults faults;
    // A pass makes two requests, so 100 answered requests are 50 whole passes and the silence
    // begins at the start of the 51st.
    faults.StopAfterRequests = 100;
    PtyBoard board(faults);
    board.SetParameter(206, 512);
    board.SetParameter(180, 17);

    // The 20 seconds are longer than the wait for a silent board; were the time to run out first,
    // the watch would count as finished.
    const CliResult watch = RunCli({"watch", Dev(board), "--seconds", "20", "--format", "log"});
    QCOMPARE(watch.exitStatus, QProcess::NormalExit);
    QCOMPARE(watch.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(watch.err), "evalq74-cli: " + Dev(board) + ": The board does not respond!\n");
    // The 100 answered requests were 50 passes; after them only fluxTrim is asked, again after
    // each give-up.
    QCOMPARE(watch.out, QByteArray("loadWatch; fluxTrim\r\n") + QByteArray("512;17\r\n").repeated(50));
    const std::vector<CommandDatagram> commands = board.ReceivedCommands();
    // Index 100 is the first request left unanswered, so more than 101 entries means that it was
    // sent at least once more.
    QVERIFY2(commands.size() > 101, qPrintable(QString::number(commands.size())));
    // From the 101st request on it is always parameter 180, so the tool repeats the open request
    // and does not skip to the next one.
    for (std::size_t i = 100; i < commands.size(); ++i)
        QCOMPARE(int(commands[i][2]), 180);
}

void TestCli::motorSendsTheWindowsDatagrams_data()
{
    QTest::addColumn<QStringList>("args");
    // The window's button for the same operation; the three numbers after it are put into its
    // boxes before the click.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("acceleration");
    QTest::addColumn<int>("velocity");
    QTest::addColumn<int>("position");

    QTest::newRow("rotate -500") << QStringList{"rotate", "-500", "--acc", "1000"} << "BtnStepDirRun" << 1000 << -500 << 0;
    // No --acc is given, so the tool has to use 65535, the figure typed into the window.
    QTest::newRow("rotate, the fastest ramp by default")
        << QStringList{"rotate", "2000"} << "BtnStepDirRun" << 65535 << 2000 << 0;
    QTest::newRow("move to 51200") << QStringList{"move", "51200", "--vel", "6400", "--acc", "800"} << "BtnStepDirMoveAbs"
                                   << 800 << 6400 << 51200;
    // Covers the "--name=value" spelling and a negative position, which must not be taken for an
    // option.
    QTest::newRow("move by -1") << QStringList{"move", "-1", "--rel", "--vel=1000", "--acc=800"} << "BtnStepDirMoveRel"
                                << 800 << 1000 << -1;
    // This row and the next expect the same datagrams, so a stop without --acc has to act like one
    // with acceleration 0.
    QTest::newRow("stop with acceleration 0") << QStringList{"stop", "--acc", "0"} << "BtnStepDirStop" << 0 << 0 << 0;
    QTest::newRow("stop") << QStringList{"stop"} << "BtnStepDirStop" << 0 << 0 << 0;
    QTest::newRow("enable") << QStringList{"enable"} << "BtnStepDirEnable" << 0 << 0 << 0;
    QTest::newRow("disable") << QStringList{"disable"} << "BtnStepDirDisable" << 0 << 0 << 0;
}

void TestCli::motorSendsTheWindowsDatagrams()
{
    QFETCH(QStringList, args);
    QFETCH(QString, button);
    QFETCH(int, acceleration);
    QFETCH(int, velocity);
    QFETCH(int, position);

    // The tool gets a board of its own, so it and the window further down do not compete for a
    // port.
    PtyBoard board;
    const CliResult motor = RunCli(QStringList{"motor", Dev(board)} + args);
    QCOMPARE(motor.exitCode, 0);
    QCOMPARE(motor.err, QByteArray());
    const auto sent = board.ReceivedCommands();
    // Without this, two empty logs would compare as equal.
    QVERIFY(!sent.empty());

    LiveWindow w;
    QVERIFY(w.Open());
    // Drops the reads made on opening, which the motor command has no part in.
    w.Board.ClearReceived();
    // The boxes are filled before the click, so the operation is sent with this row's numbers.
    Widget<evalq74::ui::IntSpinEdit>(w.Window, "EditStepDirAcceleration")->SetValue(acceleration);
    Widget<evalq74::ui::IntSpinEdit>(w.Window, "EditStepDirVelocity")->SetValue(velocity);
    Widget<evalq74::ui::IntSpinEdit>(w.Window, "EditStepDirPosition")->SetValue(position);
    // Found by its object name, so renaming a button in the window means changing the rows.
    QTest::mouseClick(w.Window.findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(Describe(w.Board.ReceivedCommands()), Describe(sent));
}

void TestCli::portsListsTheWindowsMenu()
{
    PtyBoard board;
    // The pseudo-terminal is named on the command line to have at least one known entry in the
    // list.
    const CliResult ports = RunCli({"ports", Dev(board)});
    QCOMPARE(ports.exitCode, 0);
    QList<QByteArray> lines = ports.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    // Built by the function behind the menu, from the same extra path, so the lists agree on
    // whatever ports the machine has.
    const auto menu = EnumeratePortMenu({board.SlavePath()});
    QCOMPARE(static_cast<std::size_t>(lines.size()), menu.size());
    // Compares the beginning of each line, path, tab and caption, so that a line may go on after
    // the caption.
    for (std::size_t i = 0; i < menu.size(); ++i)
        QVERIFY(lines[static_cast<qsizetype>(i)].startsWith(QByteArray::fromStdString(menu[i].DevicePath + '\t' + menu[i].Caption)));
    // A device named on the command line comes last, captioned by its path, and is no board.
    QCOMPARE(lines.last(), Dev(board).toLocal8Bit() + '\t' + Dev(board).toLocal8Bit());
}

void TestCli::heldPortFailsAsTheWindowDoes()
{
    LiveWindow w;
    // Opens the port within the test first, so the tool and then the window find it taken.
    TComm32 holder;
    ConfigureBoardPort(holder);
    OpenBoardPort(holder, Dev(w.Board));
    QVERIFY(holder.Enabled());

    const CliResult read = RunCli({"read", Dev(w.Board)});
    // A busy port has a status of its own, so a rig can wait and try again.
    QCOMPARE(read.exitCode, 7);
    QVERIFY(!w.Open());
    // One dialog is expected, and its text is what the tool's message is compared with.
    QCOMPARE(w.Dialogs.size(), std::size_t{1});
    QString text = w.Dialogs.front().Text;
    // The window names the port on its second line; the tool names it in front, as a path.
    const QString name = QString::fromStdString(PortDisplayName(w.Board.SlavePath()));
    QVERIFY(text.contains('\n' + name + ": "));
    // Turns "A" newline "NAME: B" into "A B", which the tool puts after its own name and the path.
    text.replace('\n' + name + ": ", QStringLiteral(" "));
    QCOMPARE(QString::fromLocal8Bit(read.err), "evalq74-cli: " + Dev(w.Board) + ": " + text + '\n');
    // Neither attempt may reach the board, whose port belongs to the holder.
    QCOMPARE(w.Board.ReceivedCount(), std::size_t{0});
}

void TestCli::exitStatuses_data()
{
    QTest::addColumn<QStringList>("args"); // DEV stands for the board's port, FILE for a file
    QTest::addColumn<QByteArray>("file");  // FILE's content
    QTest::addColumn<bool>("silentBoard");
    // The statuses tested in this program: 0 done, 1 link lost or board silent, 2 a usage or
    // configuration error, 3 not a serial port, 4 differences found by --verify, 5 output not
    // written, 6 a reply out of range, 7 port busy, 8 no such device, and 130 for a watch ended by
    // Ctrl+C.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // a part of stderr, DEV replaced; empty: stderr empty

    const QByteArray good = CanonicalFile();
    // Each of these copies spoils the good file in one place. The line goes out together with its
    // CR LF, so no empty line stays behind.
    QByteArray noHyst = good;
    noHyst.replace("Hyst=5\r\n", "");
    QByteArray hystText = good;
    hystText.replace("Hyst=5", "Hyst=abc");
    QByteArray tblPast = good;
    tblPast.replace("Tbl=3", "Tbl=4");
    QByteArray rsenseText = good;
    rsenseText.replace("Rsense=0.165", "Rsense=abc");
    // The row using this file expects status 0, which an unchanged file would give as well, so the
    // change itself is checked. The other spoiled files expect status 2 and would fail their rows
    // if the change had missed.
    QVERIFY(rsenseText.contains("Rsense=abc"));

    QTest::newRow("read") << QStringList{"read", "DEV"} << QByteArray() << false << 0 << "";
    QTest::newRow("apply") << QStringList{"apply", "FILE", "DEV"} << good << false << 0 << "";
    QTest::newRow("no command") << QStringList{} << QByteArray() << false << 2 << "missing COMMAND";
    QTest::newRow("unknown command") << QStringList{"erase", "DEV"} << QByteArray() << false << 2 << "unknown command erase";
    QTest::newRow("unknown option") << QStringList{"read", "DEV", "--fast"} << QByteArray() << false << 2
                                    << "unknown option --fast";
    QTest::newRow("read without device") << QStringList{"read"} << QByteArray() << false << 2 << "missing DEVICE";
    // The number is a decimal, and it has to be refused rather than cut to 12.
    QTest::newRow("velocity not whole") << QStringList{"motor", "DEV", "rotate", "12.5"} << QByteArray() << false << 2
                                        << "VEL must be a whole number from -131000 to 131000, not '12.5'";
    // One past the upper limit of 131000.
    QTest::newRow("velocity past the box") << QStringList{"motor", "DEV", "rotate", "131001"} << QByteArray() << false
                                           << 2 << "VEL must be a whole number";
    // "-1" is taken as the value of --acc and refused for its range, not reported as an unknown
    // option.
    QTest::newRow("acceleration negative") << QStringList{"motor", "DEV", "stop", "--acc", "-1"} << QByteArray() << false
                                           << 2 << "A must be a whole number from 0 to 131000";
    QTest::newRow("move without velocity") << QStringList{"motor", "DEV", "move", "100"} << QByteArray() << false << 2
                                           << "move needs --vel V";
    QTest::newRow("unknown motor operation") << QStringList{"motor", "DEV", "jog"} << QByteArray() << false << 2
                                             << "unknown operation jog";
    QTest::newRow("missing register key") << QStringList{"apply", "FILE", "DEV"} << noHyst << false << 2
                                          << "[CHOPCONF] Hyst is missing";
    QTest::newRow("register key no number") << QStringList{"apply", "FILE", "DEV"} << hystText << false << 2
                                            << "[CHOPCONF] Hyst is not a whole number: abc";
    // The list has four items, 0 to 3, so 4 is the first index past its end.
    QTest::newRow("list index past the list") << QStringList{"apply", "FILE", "DEV"} << tblPast << false << 2
                                              << "[CHOPCONF] Tbl is 4, outside 0..3";
    // As in the window: a Special key that is no number reads as 0 and reaches no board.
    QTest::newRow("sense resistor no number") << QStringList{"apply", "FILE", "DEV"} << rsenseText << false << 0 << "";
    QTest::newRow("file without keys") << QStringList{"apply", "FILE", "DEV"} << QByteArray("TOff should go to 4\n")
                                       << false << 2 << "FILE: not a usable configuration file: it holds no configuration";
    QTest::newRow("no configuration file") << QStringList{"apply", "/nonexistent/bench.Q74", "DEV"} << QByteArray()
                                           << false << 2 << "cannot read the configuration file";
    QTest::newRow("export of a malformed file") << QStringList{"export", "FILE"} << noHyst << false << 2
                                                << "[CHOPCONF] Hyst is missing";
    QTest::newRow("watch format") << QStringList{"watch", "DEV", "--format", "xml"} << QByteArray() << false << 2
                                  << "--format must be csv, log or json";
    QTest::newRow("watch log with status") << QStringList{"watch", "DEV", "--format", "log", "--status"} << QByteArray()
                                           << false << 2 << "--status cannot be used with --format log";
    // Zero is refused, since the limit has to be above 0.
    QTest::newRow("watch seconds") << QStringList{"watch", "DEV", "--seconds", "0"} << QByteArray() << false << 2
                                   << "--seconds must be a number above 0";
    QTest::newRow("read, silent board") << QStringList{"read", "DEV"} << QByteArray() << true << 1
                                        << "evalq74-cli: DEV: The board does not respond!\n";
    QTest::newRow("apply, silent board") << QStringList{"apply", "FILE", "DEV"} << good << true << 1
                                         << "evalq74-cli: DEV: The board does not respond!\n";
    QTest::newRow("motor, silent board") << QStringList{"motor", "DEV", "enable"} << QByteArray() << true << 1
                                         << "evalq74-cli: DEV: The board does not respond!\n";
    // The 20 seconds are longer than the silence limit, so it is the silent board and not the time
    // limit that ends the run.
    QTest::newRow("watch, silent board") << QStringList{"watch", "DEV", "--seconds", "20"} << QByteArray() << true << 1
                                         << "evalq74-cli: DEV: The board does not respond!\n";
    QTest::newRow("no such device") << QStringList{"read", "/dev/kvxq74-none"} << QByteArray() << false << 8
                                    << "evalq74-cli: /dev/kvxq74-none: Could not open port! The device is not there; "
                                       "is the board plugged in?\n";
    // /dev/null can be opened but is no terminal, so it has a status different from that of a
    // missing device.
    QTest::newRow("not a serial port") << QStringList{"motor", "/dev/null", "enable"} << QByteArray() << false << 3
                                       << "Could not open port! The device is not a serial port.";
}

void TestCli::exitStatuses()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(bool, silentBoard);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    BoardFaults faults;
    faults.NeverAnswer = silentBoard;
    PtyBoard board(faults);
    const QString path = dir->filePath("bench.Q74");
    // With no content the file is not created at all; the rows that leave it empty do not name
    // FILE.
    if (!file.isEmpty())
        WriteAll(path, file);
    // Anchored at both ends, so an argument is replaced when it is exactly DEV and not when it
    // merely contains the letters.
    args.replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
    args.replaceInStrings(QRegularExpression("^FILE$"), path);

    const CliResult result = RunCli(args);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, exitCode);
    const QString stderrText = QString::fromLocal8Bit(result.err);
    // An empty expectation means that nothing may be on stderr; otherwise the expected text has to
    // occur somewhere in it, with the placeholders filled in the same way.
    if (err.isEmpty())
        QCOMPARE(stderrText, QString());
    else
        QVERIFY2(stderrText.contains(QString(err).replace(QRegularExpression("\\bDEV\\b"), Dev(board)).replace(QRegularExpression("^FILE\\b"), path)),
                 qPrintable(stderrText));
    // Errors in the arguments or the file have to be found before the first datagram, so that a
    // refused command leaves the board untouched.
    if (exitCode == 2)
        QCOMPARE(board.ReceivedCount(), std::size_t{0});
    // These messages end with a pointer to the help. The call without arguments is left out of
    // this check.
    if (exitCode == 2 && !args.isEmpty())
        QVERIFY2(stderrText.endsWith("--help'.\n"), qPrintable(stderrText));
}

void TestCli::helpForEveryCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("usage");
    QTest::newRow("the tool") << QStringList{"--help"} << QByteArray("Usage: evalq74-cli COMMAND");
    // A new command has to be added to this list to have its help tested.
    for (const char* command : {"ports", "read", "apply", "export", "watch", "motor", "set", "sweep", "suggest-threshold"})
        QTest::newRow(command) << QStringList{command, "--help"} << "Usage: evalq74-cli " + QByteArray(command);
    // The device does not exist and the velocity is missing, yet the request for help goes first
    // and the status is 0.
    QTest::newRow("help among other arguments") << QStringList{"motor", "/dev/kvxq74-none", "rotate", "-h"}
                                                << QByteArray("Usage: evalq74-cli motor");
}

void TestCli::helpForEveryCommand()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, usage);
    const CliResult help = RunCli(args);
    QCOMPARE(help.exitCode, 0);
    // Help that was asked for is output and belongs on stdout, with nothing on stderr.
    QVERIFY2(help.out.startsWith(usage), help.out.constData());
    QCOMPARE(help.err, QByteArray());
}

void TestCli::numbersAreTheSameInEveryLocale()
{
    // A locale that writes "0,5": made here, as a test machine has none but C.
    QTemporaryDir locales;
    QProcess make;
    make.start(QStringLiteral("localedef"), {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
    // localedef returns 1 when it made the locale with warnings, so a code above 1 counts as
    // failure. A machine that cannot make the locale skips the test instead of failing it.
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() > 1)
        QSKIP("localedef cannot make de_DE.UTF-8 here (is the locales package installed?)");
    // LOCPATH makes the C library look in the folder just filled, so nothing needs to be installed
    // on the system.
    const QStringList german{"LOCPATH=" + locales.path(), "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"};
    // Checks that a program started with these variables really uses the comma. Without it a
    // locale that was not found would leave the C locale in place, and the checks below would
    // prove nothing.
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LOCPATH", locales.path());
    environment.insert("LC_ALL", "de_DE.UTF-8");
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral("locale"), {"decimal_point"});
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray(","));

    PtyBoard board;
    board.SetParameter(206, 1000);
    const CliResult watch = RunCliWith({"watch", Dev(board), "--status", "--seconds", "0.3"}, {}, {}, german);
    QCOMPARE(watch.exitCode, 0);
    QList<QByteArray> lines = watch.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    // At least four lines: the start comment, the header and two rows.
    QVERIFY2(lines.size() > 3, watch.out.constData());
    lines.removeFirst();
    // Thirteen columns: the seconds with a decimal point, 1000, one more number and ten after it.
    // Seconds written as "0,123" would not match.
    static const QRegularExpression row(R"(^\d+\.\d{3},1000,\d+(,\d+){10}$)");
    for (const QByteArray& line : lines.mid(1))
        QVERIFY2(row.match(QString::fromLatin1(line)).hasMatch(), line.constData());
    // The first line left is the header; a decimal comma would give the rows one separator more
    // than it has.
    QCOMPARE(lines.first().count(','), lines.last().count(','));

    // The configuration file's decimal and the JSON of a read are the C locale's.
    const CliResult read = RunCliWith({"read", Dev(board)}, {}, {}, german);
    // The same board read under both locales has to give the same bytes.
    QCOMPARE(read.out, RunCliWith({"read", Dev(board)}, {}, {}, {"LC_ALL=C"}).out);
    QVERIFY2(read.out.contains("Rsense=0.165"), read.out.constData());
    const CliResult json = RunCliWith({"read", Dev(board), "--json"}, {}, {}, german);
    // JSON accepts a point alone, so "0,165" would not parse as this number.
    QCOMPARE(QJsonDocument::fromJson(json.out)["Special"]["Rsense"].toDouble(), 0.165);
}

void TestCli::aStalledReaderIsNoSilentBoard()
{
    PtyBoard board;
    int pipeEnds[2];
    // Close-on-exec keeps both original descriptors out of the tool; the copy made by dup2 does
    // not have the flag and remains. The pipe then has one writer, the tool's stdout, and one
    // reader, this test.
    QCOMPARE(::pipe2(pipeEnds, O_CLOEXEC), 0);
    // One page: a few hundred lines fill it, long before the stall ends.
    QVERIFY(::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096) > 0);
    QProcess process;
    const int writeEnd = pipeEnds[1];
    // Runs in the child between fork and exec, so it should make system calls such as dup2 and no
    // more. The descriptor is captured by value.
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    // Long enough to span the two sleeps below, 3 seconds together, during which nobody reads.
    process.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board), "--seconds", "4"});
    QVERIFY(process.waitForStarted());
    ::close(pipeEnds[1]);

    // Longer than the silence limit, and the watch goes on polling all the while.
    QTest::qSleep(1000);
    // The first second gives the pipe time to fill, so the count over the next two covers a writer
    // that is already blocked.
    const std::size_t before = CountReads(board.ReceivedCommands(), 206);
    QTest::qSleep(2000);
    const std::size_t during = CountReads(board.ReceivedCommands(), 206) - before;
    // Polling has to go on at full pace while the output waits, else the tool would take its own
    // delay for a silent board.
    QVERIFY2(during > 700, qPrintable(QString::number(during)));

    QByteArray out;
    char buffer[65536];
    ssize_t n = 0;
    // Reads to the end of file before waiting for the process, as the tool cannot finish until its
    // held-back output is taken. The end comes because the test closed its own writing end after
    // the start.
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    ::close(pipeEnds[0]);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    // No pass may have been dropped during the stall: one line each, plus the start comment and
    // the header.
    QCOMPARE(static_cast<std::size_t>(out.count('\n')), CountReads(board.ReceivedCommands(), 206) + 2);
}

void TestCli::aLateReplyOfAKilledWatchIsNotTaken()
{
    BoardFaults faults;
    // Long enough for a killed watch to leave a reply on its way. Taken one by one, 25 replies of
    // a read come to 5 seconds, within RunCli's limit of 30.
    faults.ReplyDelayMs = 200;
    PtyBoard board(faults);
    board.SetParameter(140, 6);
    board.SetParameter(188, 37);
    board.SetParameter(174, -5);
    // The reference output, taken while no stray reply can be under way.
    const CliResult clean = RunCli({"read", Dev(board)});
    QCOMPARE(clean.exitCode, 0);

    for (int attempt = 0; attempt < 2; ++attempt) {
        QProcess watch;
        watch.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board)});
        QVERIFY(watch.waitForStarted());
        // The count so far, so that the wait below reacts to requests of this attempt alone.
        const std::size_t sent = board.ReceivedCount();
        // True after at least two new requests, so the watch is in the middle of its polling.
        QVERIFY(LiveWindow::WaitUntil([&] { return board.ReceivedCount() > sent + 1; }, 10000));
        // Killed with its last request unanswered: the reply comes after the next tool opened the port.
        watch.kill();
        // The kill cannot be caught, so the tool does not get to empty the line; the process must
        // be gone before the next run opens the port.
        QVERIFY(watch.waitForFinished(5000));
        const CliResult read = RunCli({"read", Dev(board)});
        QCOMPARE(read.err, QByteArray());
        QCOMPARE(read.exitCode, 0);
        // A leftover reply taken as the answer to the first request would shift or change a value,
        // which this comparison shows.
        QCOMPARE(read.out, clean.out);
    }
}

void TestCli::readRefusesAReplyOutsideItsRange()
{
    PtyBoard board;
    // MRES 12 has no item in the window's list: no board holds it, so the reply is not trusted.
    board.SetParameter(140, 12);
    const QString file = dir->filePath("read.Q74");
    const CliResult read = RunCli({"read", Dev(board), "-o", file});
    QCOMPARE(read.exitCode, 6);
    // The value is looked up in a list whose items run from 0 to 8; 12 is not found there, hence
    // the -1 in the message.
    QCOMPARE(QString::fromLocal8Bit(read.err), "evalq74-cli: " + Dev(board)
                 + ": a reply cannot be trusted: [DRVCTRL] MStepRes is -1, outside 0..8; nothing was written\n");
    // The check comes before the file is created, so no partial or empty file stays behind.
    QVERIFY(!QFile::exists(file));
    // The same refusal holds for stdout, which must not receive part of a configuration.
    QCOMPARE(RunCli({"read", Dev(board)}).out, QByteArray());
}

void TestCli::stdoutThatCannotBeWritten_data()
{
    // The rows cover output written at one go, the help texts and both forms of the watch, as each
    // has to notice that its writing failed.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("read") << QStringList{"read", "DEV"};
    QTest::newRow("read -o -") << QStringList{"read", "DEV", "-o", "-"};
    QTest::newRow("export") << QStringList{"export", "FILE"};
    QTest::newRow("ports") << QStringList{"ports"};
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("command help") << QStringList{"help", "watch"};
    QTest::newRow("watch") << QStringList{"watch", "DEV", "--seconds", "0.2"};
    QTest::newRow("watch log") << QStringList{"watch", "DEV", "--seconds", "0.2", "--format", "log"};
}

void TestCli::stdoutThatCannotBeWritten()
{
    QFETCH(QStringList, args);
    PtyBoard board;
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    args.replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
    args.replaceInStrings(QRegularExpression("^FILE$"), path);
    // On Linux /dev/full can be opened and refuses each write with ENOSPC, so the failure shows
    // when the output is written or flushed, not on opening.
    const CliResult result = RunCliWith(args, QStringLiteral("/dev/full"));
    QCOMPARE(result.exitCode, 5);
    // The reason is formed with strerror here too, so the test does not fix the system's wording.
    QCOMPARE(QString::fromLocal8Bit(result.err),
             QStringLiteral("evalq74-cli: stdout: cannot be written: %1\n").arg(QString::fromLocal8Bit(std::strerror(ENOSPC))));
}

void TestCli::stdoutClosedOrItsReaderGone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdoutIs"); // closed, no reader, reader leaves
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    // Closed, stdout's number would go to the next descriptor opened (the port, a timer) and the
    // output with it; the caller is told of the closed stream instead.
    const QString closed = QStringLiteral("evalq74-cli: stdout: cannot be written: %1\n").arg(QString::fromLocal8Bit(std::strerror(EBADF)));
    // For a closed stdout the system's reason is EBADF, a bad descriptor.
    QTest::newRow("read, closed") << QStringList{"read", "DEV"} << "closed" << 5 << closed;
    QTest::newRow("export, closed") << QStringList{"export", "FILE"} << "closed" << 5 << closed;
    QTest::newRow("watch, closed") << QStringList{"watch", "DEV", "--seconds", "5"} << "closed" << 5 << closed;
    // A bounded output that did not reach its reader whole is a failure; a watch has no end of
    // its own, so its reader leaving ends it as done.
    const QString gone = QStringLiteral("evalq74-cli: stdout: cannot be written: %1\n").arg(QString::fromLocal8Bit(std::strerror(EPIPE)));
    // The reader is gone before the tool starts, so the first write already fails, with EPIPE.
    QTest::newRow("read -o -, no reader") << QStringList{"read", "DEV", "-o", "-"} << "no reader" << 5 << gone;
    QTest::newRow("watch, no reader") << QStringList{"watch", "DEV"} << "no reader" << 0 << "";
    QTest::newRow("watch | head -n 3") << QStringList{"watch", "DEV"} << "reader leaves" << 0 << "";
    // The log goes out in blocks of 8 KB, about a thousand lines, so the tool learns that its
    // reader has left when it hands over a later block.
    QTest::newRow("watch --format log | head -n 3") << QStringList{"watch", "DEV", "--format", "log"} << "reader leaves" << 0 << "";
}

void TestCli::stdoutClosedOrItsReaderGone()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stdoutIs);
    QFETCH(int, status);
    QFETCH(QString, err);
    PtyBoard board;
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    // Built as plain strings because RunCliRaw passes bytes on; DEV and FILE are replaced when
    // they are the whole argument.
    std::vector<std::string> raw;
    for (const QString& arg : args)
        raw.push_back(arg == u"DEV" ? board.SlavePath() : arg == u"FILE" ? path.toStdString() : arg.toStdString());

    RawResult result;
    if (stdoutIs == u"closed") {
        result = RunCliRaw(raw, ClosedStdout);
    } else if (stdoutIs == u"no reader") {
        // A pipe whose reading end is closed before the fork, so neither process can count as its
        // reader.
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        ::close(pipeFds[0]);
        result = RunCliRaw(raw, pipeFds[1]);
        ::close(pipeFds[1]);
    } else {
        // Three lines, then the reader leaves; the -1 has no effect, since a leaving reader gets a
        // pipe of its own.
        result = RunCliRaw(raw, -1, 3);
    }
    // Compared before the status, so a failing row shows what the tool said.
    QCOMPARE(QString::fromStdString(result.err), err);
    QCOMPARE(result.status, status);
}

void TestCli::outputToACharacterDevice_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("expected"); // a part of what the device receives
    QTest::newRow("read -o") << QStringList{"read", "DEV", "-o", "OUT"} << QByteArray("[CHOPCONF]\r\n");
    QTest::newRow("export -o") << QStringList{"export", "FILE", "-o", "OUT"} << QByteArray("KVXQ74");
}

// /dev/null, a terminal: written straight as stdout would be, neither refused nor replaced.
void TestCli::outputToACharacterDevice()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, expected);
    PtyBoard board;
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    args.replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
    args.replaceInStrings(QRegularExpression("^FILE$"), path);

    // Each target gets a copy of the arguments, so OUT can be filled in twice.
    QStringList toNull = args;
    toNull.replaceInStrings(QRegularExpression("^OUT$"), QStringLiteral("/dev/null"));
    const CliResult nulled = RunCli(toNull);
    QCOMPARE(nulled.err, QByteArray());
    QCOMPARE(nulled.exitCode, 0);
    struct stat info {};
    QCOMPARE(::stat("/dev/null", &info), 0);
    // Had the tool written a new file and moved it over the name, the name would now belong to a
    // regular file.
    QVERIFY(S_ISCHR(info.st_mode));

    // A terminal of the test's own, read on its other end, through a link to it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QCOMPARE(::grantpt(master), 0);
    QCOMPARE(::unlockpt(master), 0);
    const QString terminal = dir->filePath("terminal");
    // The link leads to the slave end, so the run also shows whether a link to a device is
    // followed.
    QVERIFY(QFile::link(QString::fromLocal8Bit(::ptsname(master)), terminal));
    // Raw, so the bytes arrive as written.
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(slave >= 0);
    // A terminal in its usual mode turns a newline into CR LF on output, so "[CHOPCONF]" with CR
    // LF would arrive as CR CR LF and not be found. The test keeps this descriptor open through
    // the run, so the mode stays in force.
    termios mode {};
    QCOMPARE(::tcgetattr(slave, &mode), 0);
    ::cfmakeraw(&mode);
    QCOMPARE(::tcsetattr(slave, TCSANOW, &mode), 0);
    QStringList toTerminal = args;
    toTerminal.replaceInStrings(QRegularExpression("^OUT$"), terminal);
    const CliResult written = RunCli(toTerminal);
    QCOMPARE(written.err, QByteArray());
    QCOMPARE(written.exitCode, 0);
    QByteArray received;
    char buffer[4096];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // The master was just made non-blocking. The tool has ended, so its bytes are waiting, and the
    // loop stops on the first empty read instead of blocking on a terminal that is still open.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    ::close(slave);
    ::close(master);
    QVERIFY2(received.contains(expected), received.constData());
    // The link itself must still be there and not have been replaced by a file with the output.
    QVERIFY(QFileInfo(terminal).isSymLink());
}

void TestCli::conventionsGiveTheSameOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("fileOnStdin");
    // The arguments of a plain run whose output has to be the same.
    QTest::addColumn<QStringList>("sameAs");
    QTest::newRow("read -o -") << QStringList{"read", "DEV", "-o", "-"} << false << QStringList{"read", "DEV"};
    QTest::newRow("export - reads stdin") << QStringList{"export", "-"} << true << QStringList{"export", "FILE"};
    QTest::newRow("export -o -") << QStringList{"export", "FILE", "-o", "-"} << false << QStringList{"export", "FILE"};
    // --json gives this row something to compare: an apply that finds no differences prints
    // nothing without it, and the test asks for output that is not empty.
    QTest::newRow("apply - reads stdin") << QStringList{"apply", "-", "DEV", "--verify", "--json"} << true
                                         << QStringList{"apply", "FILE", "DEV", "--verify", "--json"};
    QTest::newRow("help COMMAND") << QStringList{"help", "read"} << false << QStringList{"read", "--help"};
    QTest::newRow("help") << QStringList{"help"} << false << QStringList{"--help"};
    // Placed after a command without its device, so --version has to be acted on before the
    // arguments are checked.
    QTest::newRow("--version after a command") << QStringList{"read", "--version"} << false << QStringList{"--version"};
    QTest::newRow("--version after arguments") << QStringList{"watch", "DEV", "--status", "--version"} << false
                                               << QStringList{"--version"};
}

void TestCli::conventionsGiveTheSameOutput()
{
    QFETCH(QStringList, args);
    QFETCH(bool, fileOnStdin);
    QFETCH(QStringList, sameAs);
    PtyBoard board;
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    // Goes through pointers so that the placeholders are replaced in both lists themselves and not
    // in copies.
    for (QStringList* list : {&args, &sameAs}) {
        list->replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
        list->replaceInStrings(QRegularExpression("^FILE$"), path);
    }
    // The export's line 2 holds the moment it was made.
    auto withoutDate = [](QByteArray text) {
        // Takes the text from the date's label up to the carriage return out of the copy. Output
        // without such a line has nothing to match.
        return text.replace(QRegularExpression("//Creation date: [^\r]*").match(QString::fromLatin1(text)).captured().toLatin1(), "");
    };
    // The file is put on stdin for the rows with "-"; the reference run always gets its file by
    // name.
    const CliResult result = RunCliWith(args, {}, fileOnStdin ? path : QString());
    const CliResult reference = RunCli(sameAs);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(reference.exitCode, 0);
    QVERIFY(!result.out.isEmpty());
    QCOMPARE(withoutDate(result.out), withoutDate(reference.out));
    // "-o -" is no file of that name in the tool's folder, which is the test's.
    QVERIFY(!QFile::exists(QDir::current().filePath("-")));
}

void TestCli::jsonOutputParses()
{
    BoardFaults faults;
    // The board keeps 20 in parameter 174 through the whole test, which gives the last part its
    // one difference.
    faults.StuckParameter = 174;
    PtyBoard board(faults);
    board.SetParameter(174, 20);
    board.SetParameter(206, 321);

    // ports: one object per port, the device named last.
    const CliResult ports = RunCli({"ports", "--json", Dev(board)});
    QCOMPARE(ports.exitCode, 0);
    QJsonParseError error{};
    const QJsonArray portList = QJsonDocument::fromJson(ports.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(!portList.isEmpty());
    const QJsonObject last = portList.last().toObject();
    QCOMPARE(last["path"].toString(), Dev(board));
    QCOMPARE(last["caption"].toString(), Dev(board));
    // Compared with the JSON value false, so a missing entry or a 0 does not pass for it.
    QCOMPARE(last["board"], QJsonValue(false));
    // Asks for an explicit null; a key that is absent would be undefined, for which isNull is
    // false.
    QVERIFY(last["usbVendorId"].isNull());

    // read: every key of the file under its section, with the file's value.
    const CliResult read = RunCli({"read", Dev(board), "--json"});
    QCOMPARE(read.exitCode, 0);
    const QJsonObject sections = QJsonDocument::fromJson(read.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The plain read of the same board serves as the reference for the JSON form.
    const evalq74::platform::IniDocument file(RunCli({"read", Dev(board)}).out.toStdString());
    for (const auto& key : evalq74::files::ConfigKeys) {
        const QJsonValue value = sections[QString::fromLatin1(key.section)][QString::fromLatin1(key.key)];
        // Takes for granted that the file holds each key of the table, as the result is used
        // without a check.
        const QString text = QString::fromStdString(*file.Value(key.section, key.key));
        // Texts have to agree exactly, numbers by value, so the JSON may spell a number in another
        // way than the file.
        QVERIFY2(value.isString() ? value.toString() == text : value.toDouble() == text.toDouble(), key.key.data());
    }
    QCOMPARE(sections["LWSCONF"]["LWThreshold"].toInt(), 20);

    // watch: one object a line, the start first.
    const CliResult watch = RunCli({"watch", Dev(board), "--json", "--status", "--seconds", "0.3"});
    QCOMPARE(watch.exitCode, 0);
    QList<QByteArray> lines = watch.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QVERIFY(lines.size() > 2);
    // This first object carries the start time, as the comment line does in the csv form, and is
    // taken off before the passes are checked.
    QVERIFY(QDateTime::fromString(QJsonDocument::fromJson(lines.takeFirst())["started"].toString(), Qt::ISODateWithMs).isValid());
    for (const QByteArray& line : lines) {
        const QJsonObject pass = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        QCOMPARE(pass["loadWatch"].toInt(), 321);
        // The status flags are true or false here, where the csv form writes 1 or 0.
        QVERIFY(pass["seconds"].isDouble() && pass["STST"].isBool() && pass["MSTEP"].isDouble());
    }

    // apply --verify: the differences under the file's names.
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    const CliResult verify = RunCli({"apply", path, Dev(board), "--verify", "--json"});
    QCOMPARE(verify.exitCode, 4);
    const QJsonArray differences = QJsonDocument::fromJson(verify.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Just the one field the board keeps; the others were taken and are not listed.
    QCOMPARE(differences.size(), 1);
    QCOMPARE(differences[0].toObject(), (QJsonObject{{"section", "LWSCONF"}, {"key", "LWThreshold"}, {"written", -64}, {"read", 20}}));
}

// A configuration read from stdin has the named file's cap: a stream without end is refused
// after 16 MiB instead of taking the memory, and nothing reaches the board.
void TestCli::endlessStdinIsRefused()
{
    PtyBoard board;
    // /dev/zero delivers bytes without end, so the tool has to stop reading on its own for the run
    // to finish.
    const CliResult result = RunCliWith({"apply", "-", Dev(board)}, {}, QStringLiteral("/dev/zero"));
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("stdin: cannot read the configuration file: File too large"), result.err.constData());
    QCOMPARE(board.ReceivedCount(), std::size_t{0});
}

void TestCli::filesGivenAsBytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // The byte E9 followed by a dot is not valid UTF-8, so the tool has to treat the names as
    // bytes; a conversion to text and back would look for another file.
    QTest::newRow("names no UTF-8") << QByteArray("caf\xE9.Q74") << QByteArray("caf\xE9.c") << 0 << "";
    // Opening a pipe nobody reads would block, so the tool has to refuse it by its type and end
    // with status 5.
    QTest::newRow("output a named pipe") << QByteArray("in.Q74") << QByteArray("pipe") << 5 << "pipe: File write error! not a regular file";
    // An empty output name stands for stdout, which the test connects to a pipe without a reader.
    QTest::newRow("stdout a pipe without reader") << QByteArray("in.Q74") << QByteArray() << 5 << "";
    QTest::newRow("output through a dangling link") << QByteArray("in.Q74") << QByteArray("link.c") << 0 << "";
    QTest::newRow("input a folder") << QByteArray("folder") << QByteArray("out.c") << 2
                                    << "folder: cannot read the configuration file: Is a directory";
    // The sense resistor reaches no board: as in the window, no number reads as 0.
    QTest::newRow("two signs in a decimal") << QByteArray("signs.Q74") << QByteArray("out.c") << 0 << "";
}

void TestCli::filesGivenAsBytes()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Ends with a slash, so names are appended to it as bytes.
    const std::string folder = QFile::encodeName(dir->path()).toStdString() + "/";
    const std::string in = folder + input.toStdString();
    const std::string out = output.isEmpty() ? std::string() : folder + output.toStdString();
    const QByteArray good = CanonicalFile();
    // Written with system calls, because QString cannot carry the byte E9 through as part of a
    // file name.
    for (const char* name : {"caf\xE9.Q74", "in.Q74"}) {
        const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, good.constData(), static_cast<std::size_t>(good.size())), ssize_t(good.size()));
        ::close(fd);
    }
    // Gives "Rsense=+-0.165", which is not a number.
    QByteArray signs = good;
    signs.replace("Rsense=", "Rsense=+-");
    WriteAll(dir->filePath("signs.Q74"), signs);
    // The pipe, the folder and the link are made for each row, so the rows differ in their
    // arguments alone.
    QCOMPARE(::mkfifo((folder + "pipe").c_str(), 0600), 0);
    QCOMPARE(::mkdir((folder + "folder").c_str(), 0700), 0);
    // The target is relative and so is looked for beside the link. It does not exist yet, which
    // makes the link a dangling one.
    QCOMPARE(::symlink("linked.c", (folder + "link.c").c_str()), 0);

    RawResult result;
    if (out.empty()) {
        // The reader is gone before the first byte: the write fails, and the tool says so.
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        ::close(pipeFds[0]);
        result = RunCliRaw({"export", in}, pipeFds[1]);
        ::close(pipeFds[1]);
    } else {
        result = RunCliRaw({"export", in, "-o", out});
    }
    QVERIFY2(result.status == status, result.err.c_str());
    if (!message.isEmpty())
        QVERIFY2(QString::fromStdString(result.err).contains(message), result.err.c_str());
    // A refused export has no output to look at.
    if (status != 0)
        return;
    struct stat info {};
    // For the link the new file has to be the one it points to, so that one is examined.
    const std::string written = output == "link.c" ? folder + "linked.c" : out;
    QCOMPARE(::stat(written.c_str(), &info), 0);
    // stat follows links, so this says that a real file with content stands at the end of the
    // path.
    QVERIFY(S_ISREG(info.st_mode));
    QVERIFY(info.st_size > 400);
}

void TestCli::traceWritesTheDatagramsToStderr()
{
    PtyBoard board;
    // A value that is looked for in the trace of its reply further down.
    board.SetParameter(188, 37);
    const QString plainFile = dir->filePath("plain.Q74");
    const QString tracedFile = dir->filePath("traced.Q74");
    QCOMPARE(RunCli({"read", Dev(board), "-o", plainFile}).exitCode, 0);

    // Before the command or after it; the command's own output is the same.
    const CliResult read = RunCli({"--trace", "read", Dev(board), "-o", tracedFile});
    QCOMPARE(read.exitCode, 0);
    // Opened here and not through ReadAll, so that a missing file fails the check instead of being
    // compared as marker text.
    QFile plain(plainFile);
    QFile traced(tracedFile);
    QVERIFY(plain.open(QIODevice::ReadOnly) && traced.open(QIODevice::ReadOnly));
    QCOMPARE(traced.readAll(), plain.readAll());
    const QStringList lines = QString::fromUtf8(read.err).split(u'\n', Qt::SkipEmptyParts);
    // A request and a reply for each parameter: 25 entries give 50 lines.
    QCOMPARE(lines.size(), qsizetype(2 * ParameterMap.size()));
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        // The trace shows the number and the mnemonic of the field, taken from the same table the
        // test uses.
        const QString field = QStringLiteral("ReadParameter   %1 %2")
                                  .arg(ParameterMap[i].parameter)
                                  .arg(QString::fromLatin1(FieldRowOf(ParameterMap[i].control).mnemonic.data()));
        QVERIFY2(lines[qsizetype(2 * i)].contains("->  " + field), qPrintable(lines[qsizetype(2 * i)]));
        QVERIFY2(lines[qsizetype(2 * i + 1)].contains("<-  " + field), qPrintable(lines[qsizetype(2 * i + 1)]));
    }
    QVERIFY(read.err.contains("<-  ReadParameter   188 HYST          value 37 "));

    // A watch's polls: one line a second, each with its counts.
    const CliResult watch = RunCli({"watch", Dev(board), "--seconds", "2.5", "--format", "log", "--trace"});
    // At one line a second, 2.5 seconds are enough for the two lines that the check below asks
    // for.
    QCOMPARE(watch.exitCode, 0);
    const QStringList watched = QString::fromUtf8(watch.err).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(watched.size() >= 2, watch.err.constData());
    const QRegularExpression fold(QStringLiteral("^ +\\d+ ms  <>  polls: (\\d+) requests, (\\d+) replies to \\d+ ms, checksums ok$"));
    // Each line has to be such a summary, so a datagram traced singly or an error among the polls
    // would fail the test.
    for (const QString& line : watched) {
        const QRegularExpressionMatch match = fold.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // A summary of a second without a request would mean that the polling had stopped.
        QVERIFY(match.captured(1).toInt() > 0);
    }
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"

