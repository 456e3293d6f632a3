// evalq74-cli's tuning commands run as a user runs them, against the simulated board on a
// pseudo-terminal: set's datagrams, a sweep's run file read back, the way out of a sweep that a
// signal ends, and the threshold of two saved runs.
#include "config/parameter_map.h"
#include "link/datagram.h"
#include "sim/pty_board.h"
#include "tests/support/wait_until.h"
#include "tune/run_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace evalq74::tune;

namespace {

// What one finished run of the tool left behind. RunCli hands it out just for processes that
// exited normally, so exitCode is the tool's own status, and the initial -1 is a value no exited
// process reports.
struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end and returns its status and both streams. A run that does not start,
// takes over 60 seconds or crashes aborts the whole test program through qFatal, so callers need
// no check for it. A non-empty inPath becomes the tool's stdin.
CliResult RunCli(const QStringList& args, const QString& inPath = {})
{
    QProcess process;
    if (!inPath.isEmpty())
        process.setStandardInputFile(inPath);
    process.start(QStringLiteral(EVALQ74_CLI), args);
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        qFatal("evalq74-cli %s did not finish", qPrintable(args.join(' ')));
    if (process.exitStatus() != QProcess::NormalExit)
        qFatal("evalq74-cli %s crashed", qPrintable(args.join(' ')));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString Dev(const PtyBoard& board)
{
    return QString::fromStdString(board.SlavePath());
}

// Picks out reads of the five listed types by the command in byte 1 and the type in byte 2; a
// write to the same type does not count. How many of these reads a run makes depends on its
// timing, so the exact comparisons of the log leave them out.
bool IsStatusRead(const CommandDatagram& d)
{
    const int type = d[2];
    return d[1] == cmdReadParameter && (type == 180 || type == 182 || type == 206 || type == 207 || type == 208);
}

// The board's log without the status reads, as "(command,type,value)" groups.
QString Commands(const PtyBoard& board)
{
    // For example, writing -20 to parameter 174 and reading it back gives "(5,174,-20) (6,174,0)".
    // The order is the order of arrival.
    QStringList parts;
    for (const CommandDatagram& d : board.ReceivedCommands())
        if (!IsStatusRead(d))
            parts << QStringLiteral("(%1,%2,%3)").arg(d[1]).arg(d[2]).arg(DatagramLongValue(d));
    return parts.join(' ');
}

// The same without the reads of every register field a sweep starts with.
QString CommandsAfterStartReads(const PtyBoard& board)
{
    // Each pattern takes the space after its group along, so a field read that ends the log would
    // stay. The removal works anywhere in the log, so a field read later in a sweep would vanish
    // from the result as well.
    QString all = Commands(board);
    for (const ParameterField& field : ParameterMap)
        all.replace(QStringLiteral("(6,%1,0) ").arg(field.parameter), QString());
    return all;
}

// Polls for up to three seconds, because a motor told to stop first has to ramp down.
bool MotorStops(PtyBoard& board)
{
    return evalq74::test::WaitUntil([&] { return !board.WithEngine([](BoardEngine& e) { return e.InMotion(); }); }, 3000);
}

// Reads a run file back through the tool's own parser. Any failure aborts the program, so the
// caller can use the returned run at once.
Run ReadRunFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no run file %s", qPrintable(path));
    const QByteArray bytes = file.readAll();
    // The view points into bytes, which therefore has to stay alive while the text is parsed.
    const auto run = ParseRun(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (const auto* error = std::get_if<RunFileError>(&run))
        qFatal("run file %s: %s", qPrintable(path), error->message.c_str());
    return std::get<Run>(run);
}

// The checks in here return from this helper alone: after a failed write the calling test is
// marked as failed but goes on to its next statement.
void WriteFile(const QString& path, const std::string& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
}

// The index found here serves both ParameterMap and the registers of a Run, which are in the same
// order. A control name that is not in the map aborts the program.
std::size_t FieldIndex(std::string_view control)
{
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        if (ParameterMap[i].control == control)
            return i;
    qFatal("no field");
}

// A saved LWT run at 2000 pps with flag rates by LWT from -10, one character each ('0' none,
// '1' every sample, '.' some).
Run LwtRun(const char* picture)
{
    Run run;
    run.started = "2027-01-03T02:40:00Z";
    // This current scale is what the suggestion's output reports as "CS 16".
    run.registers[FieldIndex("EditLWSConfCurrentScale")] = 16;
    run.plan.kind = SweepKind::Field;
    run.plan.field = FieldIndex("EditLWSConfLWT");
    run.plan.velocity = 2000;
    // Ten characters give -10 + 10 - 1 = -1 as the end, so the range reads "-10:-1:1", in step
    // with the points made below.
    run.plan.range = "-10:" + std::to_string(-10 + static_cast<int>(std::strlen(picture)) - 1) + ":1";
    for (int i = 0; picture[i] != '\0'; ++i) {
        // The plan's values and the points grow together, one of each for a character; character
        // 6, for example, stands for LWT -4.
        run.plan.values.push_back(-10 + i);
        PointRecord point;
        point.velocity = 2000;
        point.field = "LWThreshold";
        point.value = -10 + i;
        point.samples = 400;
        point.flagRate = picture[i] == '0' ? 0.0 : picture[i] == '1' ? 1.0 : 0.25;
        run.points.push_back(point);
    }
    return run;
}

} // namespace

// The tool runs as a separate process while the simulated board lives in the test, so each test
// can judge a command by three things: its status and output, the datagrams the board logged, and
// the state the board is left in. Runs pass between sweep and suggest-threshold as files in dir,
// as they do for a user.
class TestCliTune : public QObject {
    Q_OBJECT
private slots:
    void init();
    void setWritesEachFieldAloneThenReadsBack_data();
    void setWritesEachFieldAloneThenReadsBack();
    void setTakesNoReplyMeantForAKilledProcess();
    void refusalsSendNothing_data();
    void refusalsSendNothing();
    void sweepRunReadsBack();
    void sweepAsJson();
    void sweepEndedBySignalStopsAndRestores_data();
    void sweepEndedBySignalStopsAndRestores();
    void sweepShowsProgressOnlyOnATerminal();
    void sweepOfASilentBoardStillTriesToStop();
    void sweepTrustsNoStartValueOutsideItsField();
    void suggestThresholdOfTwoRuns_data();
    void suggestThresholdOfTwoRuns();
    void suggestedThresholdFlagsTheStallAndNotNormalLoad();

private:
    // A new folder for every data row. Checks that a refused sweep left no file rely on this.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliTune::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCliTune::setWritesEachFieldAloneThenReadsBack_data()
{
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<int>("stuck"); // a parameter the board does not take, or -1
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("out");
    // The write comes first and the read-back of the same parameter after it; a field that took
    // its value prints nothing.
    QTest::newRow("one field") << QStringList{"LWThreshold=-20"} << -1 << 0 << "(5,174,-20) (6,174,0)" << "";
    // In the registers' Set order whatever the order given, and the keys in any case.
    QTest::newRow("three, out of order, any case") << QStringList{"cs=16", "TOFF=5", "lwthreshold=63"} << -1 << 0
                                                   << "(5,167,5) (5,174,63) (5,6,16) (6,167,0) (6,174,0) (6,6,0)" << "";
    // Both fields are written before either is read back, so a field that does not take its value
    // does not keep the next from being written. The 9 is the value the test gave the board
    // beforehand.
    QTest::newRow("a field the board keeps") << QStringList{"LWThreshold=-20", "CS=16"} << 174 << 4
                                             << "(5,174,-20) (5,6,16) (6,174,0) (6,6,0)"
                                             << "[LWSCONF] LWThreshold: written -20, read 9\n";
}

void TestCliTune::setWritesEachFieldAloneThenReadsBack()
{
    QFETCH(QStringList, assignments);
    QFETCH(int, stuck);
    QFETCH(int, exitCode);
    QFETCH(QString, commands);
    QFETCH(QString, out);
    BoardFaults faults;
    // Set only for a real parameter number, since -1 cast to eight bits would name parameter 255.
    if (stuck >= 0)
        faults.StuckParameter = static_cast<std::uint8_t>(stuck);
    PtyBoard board(faults);
    // 9 differs from every LWT the rows write, so a write without effect cannot pass for a good
    // one.
    board.SetParameter(174, 9);
    const CliResult result = RunCli(QStringList{"set", Dev(board)} + assignments);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(result.out), out);
    QCOMPARE(Commands(board), commands);
    // The checks that follow expect every field to have taken its value, which the stuck field did
    // not.
    if (exitCode == 4) {
        QCOMPARE(QString::fromUtf8(result.err), "evalq74-cli: " + Dev(board) + ": 1 field reads back other than written\n");
        return;
    }
    QCOMPARE(result.err, QByteArray());
    for (const QString& a : assignments) {
        // The key is matched by the exact spelling the rows use, and anything else counts as
        // LWThreshold. A new successful row that writes "CS=" or "toff=" needs a case here.
        const auto* field = &ParameterMap[FieldIndex(a.startsWith("cs") ? "EditLWSConfCurrentScale"
                                                     : a.startsWith("TOFF") ? "EditChopConfTOff" : "EditLWSConfLWT")];
        QCOMPARE(board.Parameter(field->parameter), a.section('=', 1).toInt());
    }
    // Sets the same values a second time, which is no error, to see the result as JSON with one
    // entry for each assignment.
    const CliResult json = RunCli(QStringList{"set", Dev(board), "--json"} + assignments);
    QCOMPARE(json.exitCode, 0);
    const QJsonArray array = QJsonDocument::fromJson(json.out).array();
    QCOMPARE(array.size(), assignments.size());
    QCOMPARE(array.at(0).toObject().value("written"), array.at(0).toObject().value("read"));
}

void TestCliTune::setTakesNoReplyMeantForAKilledProcess()
{
    // A slow board that keeps LWT whatever is written: a write's reply carries the value written,
    // so a read-back paired with it would claim the field took it.
    BoardFaults faults;
    // The delay leaves a request unanswered long enough for the process to be killed in between.
    faults.ReplyDelayMs = 150;
    faults.StuckParameter = 174;
    PtyBoard board(faults);
    board.SetParameter(174, 9);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QProcess watch;
        watch.start(QStringLiteral(EVALQ74_CLI), {"watch", Dev(board)});
        QVERIFY(watch.waitForStarted());
        const std::size_t sent = board.ReceivedCount();
        // Waits for at least two further requests: starting from a count of 0, it goes on at 2.
        // The watch is then known to be in the middle of its traffic.
        QVERIFY(evalq74::test::WaitUntil([&] { return board.ReceivedCount() > sent + 1; }, 10000));
        // Killed with its last request unanswered: the reply comes after set opened the port.
        watch.kill();
        QVERIFY(watch.waitForFinished(5000));
        const CliResult set = RunCli({"set", Dev(board), "LWThreshold=-20"});
        // Had set taken the write's reply for its read-back, it would have seen -20 and ended with
        // 0. Status 4 with 9 shows that it read the value the board holds.
        QCOMPARE(set.exitCode, 4);
        QCOMPARE(QString::fromUtf8(set.out), QStringLiteral("[LWSCONF] LWThreshold: written -20, read 9\n"));
    }
}

// Rows of input that must be refused before the port carries anything, so a mistake on the command
// line never leaves the board half changed.
void TestCliTune::refusalsSendNothing_data()
{
    QTest::addColumn<QStringList>("args"); // DEV: the board's port
    QTest::addColumn<QString>("err");
    // The first assignment is valid and must stay unsent all the same: the whole list is checked
    // before the first write.
    QTest::newRow("set: unknown key") << QStringList{"set", "DEV", "LWThreshold=1", "Rsense=0.2"}
                                      << "unknown key Rsense: not a register field";
    QTest::newRow("set: out of range") << QStringList{"set", "DEV", "CS=16", "LWThreshold=-65"}
                                       << "LWThreshold must be a whole number from -64 to 63, not '-65'";
    QTest::newRow("set: no number") << QStringList{"set", "DEV", "CS=1.5"} << "CS must be a whole number from 0 to 31";
    // Keys are compared without regard to case, so CS and cs are one field given twice.
    QTest::newRow("set: twice") << QStringList{"set", "DEV", "CS=1", "cs=2"} << "CS is given twice";
    QTest::newRow("set: nothing to set") << QStringList{"set", "DEV"} << "missing KEY=VALUE";
    QTest::newRow("set: no assignment") << QStringList{"set", "DEV", "CS"} << "'CS' is not KEY=VALUE";
    QTest::newRow("sweep: nothing to sweep") << QStringList{"sweep", "DEV"} << "give either --velocity";
    QTest::newRow("sweep: both") << QStringList{"sweep", "DEV", "--velocity", "0:10:2", "--field", "CS=0:31:1"}
                                 << "give either --velocity";
    // The third number of a velocity range is a count of points, whereas that of a field range is
    // a step.
    QTest::newRow("sweep: bad points") << QStringList{"sweep", "DEV", "--velocity", "0:1000:0"}
                                       << "--velocity: POINTS must be 1 or more";
    QTest::newRow("sweep: field without velocity") << QStringList{"sweep", "DEV", "--field", "CS=0:31:1"}
                                                   << "--field needs --at-velocity V";
    // The range ends one past the field's maximum of 31, and the sweep is refused as a whole
    // instead of being cut short there.
    QTest::newRow("sweep: field past its range") << QStringList{"sweep", "DEV", "--field", "cs=0:32:1", "--at-velocity", "100"}
                                                 << "--field CS: value 32 is outside the field's range 0..31";
    QTest::newRow("sweep: unknown field") << QStringList{"sweep", "DEV", "--field", "Speed=0:3:1", "--at-velocity", "100"}
                                          << "--field: unknown key Speed";
    QTest::newRow("sweep: dwell 0") << QStringList{"sweep", "DEV", "--velocity", "0:10:2", "--dwell", "0"}
                                    << "--dwell must be a whole number from 1 to 86400000";
    QTest::newRow("sweep: Rsense 0") << QStringList{"sweep", "DEV", "--velocity", "0:10:2", "--rsense", "0"}
                                     << "--rsense must be a number above 0";
    // The folder is looked up before the motor moves, so a run is not recorded first and then
    // lost.
    QTest::newRow("sweep: no folder for the run") << QStringList{"sweep", "DEV", "--velocity", "0:10:2", "-o", "/nonexistent/run.csv"}
                                                  << "/nonexistent/run.csv: cannot be written: its folder does not exist";
}

void TestCliTune::refusalsSendNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    PtyBoard board;
    args.replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
    const CliResult result = RunCli(args);
    // The status follows from the expected text: a row about an output that cannot be written
    // expects 5, the others 2. A new row's wording therefore decides which status is checked.
    QCOMPARE(result.exitCode, err.contains("cannot be written") ? 5 : 2);
    QVERIFY2(QString::fromUtf8(result.err).contains(err), result.err.constData());
    QCOMPARE(board.ReceivedCount(), std::size_t{0});
}

void TestCliTune::sweepRunReadsBack()
{
    PtyBoard board;
    // The value the sweep finds here is the one it has to put back at its end.
    board.SetParameter(174, 9);
    board.SetParameter(179, 1);
    const QString path = dir->filePath("lwt.csv");
    // From -10 to 10 in steps of 10 makes three points: -10, 0 and 10. The key is in lower case on
    // purpose of the check below, which expects the field's own spelling in the file.
    const CliResult result = RunCli({"sweep", Dev(board), "--field", "lwthreshold=-10:10:10", "--at-velocity", "3000",
                                     "--settle", "20", "--dwell", "150", "--acc", "100000", "-o", path});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, QByteArray());
    // For each point the field is written first, then the acceleration and the rotation; a second
    // acceleration and (3,0,0) stop the motor before the field changes again. The last group puts
    // back the 9 found at the start.
    QCOMPARE(CommandsAfterStartReads(board),
             QStringLiteral("(5,174,-10) (5,5,100000) (1,0,3000) (5,5,100000) (3,0,0) "
                            "(5,174,0) (5,5,100000) (1,0,3000) (5,5,100000) (3,0,0) "
                            "(5,174,10) (5,5,100000) (1,0,3000) (5,5,100000) (3,0,0) (5,174,9)"));
    QCOMPARE(board.Parameter(174), 9);
    // The stop was sent before the tool ended, but the motor may still be slowing down.
    QVERIFY(MotorStops(board));

    const Run run = ReadRunFile(path);
    QCOMPARE(run.points.size(), std::size_t{3});
    QCOMPARE(run.plan.range, std::string("-10:10:10"));
    QCOMPARE(run.plan.velocity, 3000);
    QCOMPARE(run.plan.dwellMs, 150u);
    // The conditions are the board's as the sweep found them.
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        QCOMPARE(run.registers[i], board.Parameter(ParameterMap[i].parameter));
    for (std::size_t i = 0; i < 3; ++i) {
        const PointRecord& point = run.points[i];
        QCOMPARE(point.value, -10 + 10 * static_cast<int>(i));
        QCOMPARE(point.field, std::string("LWThreshold"));
        // A loose lower bound, as the number of samples in 150 ms depends on how fast the machine
        // runs.
        QVERIFY2(point.samples > 20, qPrintable(QString::number(point.samples)));
        QVERIFY(point.lwMin <= point.lwMean && point.lwMean <= point.lwMax);
        QVERIFY(point.currentRmsA > 0.0);
    }
    // What the file holds is what the tool writes of the run it read.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The comparison covers the complete text, so a value that loses digits on its way through the
    // parser and the formatter fails here.
    QCOMPARE(file.readAll().toStdString(), FormatRun(run));
}

void TestCliTune::sweepAsJson()
{
    PtyBoard board;
    // Here the 2 is the number of points, so the sweep visits both ends, -2000 and 2000, and
    // nothing between them. Without -o the run goes to stdout.
    const CliResult result = RunCli({"sweep", Dev(board), "--velocity", "-2000:2000:2", "--settle", "0", "--dwell", "50", "--json"});
    QCOMPARE(result.exitCode, 0);
    QJsonParseError error;
    const QJsonObject run = QJsonDocument::fromJson(result.out, &error).object();
    // Broken JSON would merely give an empty object, so the parser's own verdict is checked before
    // the contents.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(run.value("sweep").toString(), QString("velocity"));
    QCOMPARE(run.value("registers").toObject().size(), static_cast<qsizetype>(ParameterMap.size()));
    const QJsonArray points = run.value("points").toArray();
    QCOMPARE(points.size(), 2);
    QCOMPARE(points.at(0).toObject().value("velocity").toInt(), -2000);
    // In a velocity sweep the swept value is the velocity itself.
    QCOMPARE(points.at(1).toObject().value("value").toInt(), 2000);
    QVERIFY(points.at(1).toObject().value("samples").toInt() > 0);
    // Between the points the motor stops; at the end it stops again.
    QCOMPARE(CommandsAfterStartReads(board),
             QStringLiteral("(5,5,65535) (1,0,-2000) (5,5,65535) (3,0,0) (5,5,65535) (1,0,2000) (5,5,65535) (3,0,0)"));
}

void TestCliTune::sweepEndedBySignalStopsAndRestores_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// Starts a sweep without waiting for its end, signals it during the second point, and checks that
// the tool cleans up the board before it exits.
void TestCliTune::sweepEndedBySignalStopsAndRestores()
{
    QFETCH(int, signal);
    PtyBoard board;
    board.SetParameter(174, 9);
    const QString path = dir->filePath("cut.csv");
    QProcess process;
    // Settling and recording take 300 ms each, which leaves time to notice the second point and
    // signal the tool before that point is done.
    process.start(QStringLiteral(EVALQ74_CLI), {"sweep", Dev(board), "--field", "LWThreshold=-10:10:10", "--at-velocity",
                                                "3000", "--settle", "300", "--dwell", "300", "-o", path});
    QVERIFY(process.waitForStarted());
    // The second point's LWT is written: the motor turns with a field the sweep changed.
    QVERIFY(evalq74::test::WaitUntil([&] { return Commands(board).contains("(1,0,3000) (5,5,65535) (3,0,0) (5,174,0)"); }, 20000));
    QVERIFY(evalq74::test::WaitUntil([&] { return board.WithEngine([](BoardEngine& e) { return e.InMotion(); }); }, 3000));
    // The field holds the sweep's 0 and not the original 9, which makes the restore checked below
    // visible.
    QCOMPARE(board.Parameter(174), 0);
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Both signals end in 130, also SIGTERM, for which a shell would report 143. The exit is a
    // normal one, so the tool caught the signal and left by itself.
    QCOMPARE(process.exitCode(), 130);
    // The stop goes out before the old value is written back, so the field is not restored while
    // the motor is still being driven.
    QVERIFY(Commands(board).endsWith("(5,5,65535) (3,0,0) (5,174,9)"));
    QCOMPARE(board.Parameter(174), 9);
    QVERIFY(MotorStops(board));
    // The point recorded before the signal is kept.
    const Run run = ReadRunFile(path);
    // The second point was cut off while it was being taken and must not appear as a record.
    QCOMPARE(run.points.size(), std::size_t{1});
    QCOMPARE(run.points[0].value, -10);
}

// Runs the tool once with stderr on a pseudo-terminal and once on a pipe. QProcess connects the
// streams by pipes, so the first run needs fork and exec by hand.
void TestCliTune::sweepShowsProgressOnlyOnATerminal()
{
    PtyBoard board;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    // Copied before the fork, as ptsname returns a buffer that its next call may overwrite and the
    // child should not have to build strings.
    const std::string terminal = ::ptsname(master);
    const std::string device = board.SlavePath();
    const pid_t child = ::fork();
    // The child makes nothing but plain system calls until it becomes the tool, because after a
    // fork a lock held by another thread would never be released in it.
    if (child == 0) {
        // The terminal's slave end is opened in the child alone. If the parent held it open too,
        // the read loop below would not end when the tool exits.
        const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
        const int sink = ::open("/dev/null", O_WRONLY);
        ::dup2(slave, 2);
        ::dup2(sink, 1);
        ::execl(EVALQ74_CLI, EVALQ74_CLI, "sweep", device.c_str(), "--velocity", "100:200:2", "--settle", "0", "--dwell", "50",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Reading until the end before waiting also keeps the tool from blocking on a full terminal
    // buffer.
    std::string seen;
    char buffer[4096];
    // The terminal's reads end with EIO once the tool has closed it.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status));
    // 127 here would mean that the tool could not be started at all.
    QCOMPARE(WEXITSTATUS(status), 0);
    const QString text = QString::fromStdString(seen);
    // Each progress text starts with a carriage return and so overwrites the one before; the final
    // newline leaves the cursor on a fresh line.
    QVERIFY2(text.contains("\rpoint 1/2: recording") && text.contains("\rpoint 2/2: ") && text.endsWith("\n"), seen.c_str());
    QVERIFY2(!text.contains("evalq74-cli:"), seen.c_str());
    // A pipe gets none of it.
    const CliResult piped = RunCli({"sweep", Dev(board), "--velocity", "100:200:2", "--settle", "0", "--dwell", "50"});
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.err, QByteArray());
}

void TestCliTune::sweepOfASilentBoardStillTriesToStop()
{
    BoardFaults faults;
    faults.NeverAnswer = true;
    PtyBoard board(faults);
    const QString path = dir->filePath("silent.csv");
    const CliResult result = RunCli({"sweep", Dev(board), "--velocity", "100:200:2", "-o", path});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(QString::fromUtf8(result.err).startsWith("evalq74-cli: " + Dev(board) + ": The board does not respond! The motor was told to stop"),
             result.err.constData());
    // The first read went unanswered; the Stop went out all the same, and no run without its
    // conditions was written.
    QCOMPARE(Commands(board), QStringLiteral("(6,160,0) (5,5,65535) (3,0,0)"));
    QVERIFY(!QFile::exists(path));
}

void TestCliTune::sweepTrustsNoStartValueOutsideItsField()
{
    PtyBoard board;
    // MRES 12 has no item: a run could not say what the board held, nor a restore write it.
    board.SetParameter(140, 12);
    const QString path = dir->filePath("untrusted.csv");
    const CliResult result = RunCli({"sweep", Dev(board), "--field", "CS=10:12:1", "--at-velocity", "1000", "-o", path});
    QCOMPARE(result.exitCode, 6);
    // The board's 12 matches no item of the list, so it appears as index -1, outside 0..8. The
    // field at fault is not the one to be swept: every start value has to be valid, as the run
    // records them all.
    QCOMPARE(QString::fromUtf8(result.err), "evalq74-cli: " + Dev(board) + ": a reply cannot be trusted: MStepRes is -1, outside 0..8; "
                                             "the motor was told to stop, nothing was swept or written\n");
    // With the start reads taken out just the stop is left: no CS was written and no rotation
    // started.
    QCOMPARE(CommandsAfterStartReads(board), QStringLiteral("(5,5,65535) (3,0,0)"));
    QVERIFY(!QFile::exists(path));
}

void TestCliTune::suggestThresholdOfTwoRuns_data()
{
    QTest::addColumn<QString>("normal"); // flag rates by LWT from -10, or a file's text after "text:"
    QTest::addColumn<QString>("stall");
    QTest::addColumn<bool>("stallOnStdin");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Characters stand for LWT -10 upwards. Normal load never flags from -10 to -5, and the stall
    // flags every sample from -8 on, so both hold from -8 to -5. The middle of that is -6.5, and
    // the suggestion is -7.
    QTest::newRow("a window") << "000000.111" << "..11111111" << false << 0
                              << "LWT window -8..-5, suggestion -7 (at 2000 pps, CS 16, 0.684 A RMS)\n" << "";
    QTest::newRow("the stall from stdin") << "000000.111" << "..11111111" << true << 0
                                          << "LWT window -8..-5, suggestion -7 (at 2000 pps, CS 16, 0.684 A RMS)\n" << "";
    // Normal load flags at least some samples at every LWT, so no value is left to choose from.
    // That is status 4, a result without a threshold, and not the 2 of unusable input.
    QTest::newRow("no window") << ".111111111" << "1111111111" << false << 4 << ""
                               << "evalq74-cli: no threshold: normal load already flags at every LWThreshold swept at 2000 pps\n";
    // A well-formed table of another kind has to be refused by its header row.
    QTest::newRow("not a run") << "text:seconds,loadWatch,fluxTrim\n0,512,17\n" << "1111111111" << false << 2 << ""
                               << "NORMAL: not a usable run: line 1: the header row is not";
}

void TestCliTune::suggestThresholdOfTwoRuns()
{
    QFETCH(QString, normal);
    QFETCH(QString, stall);
    QFETCH(bool, stallOnStdin);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const QString normalPath = dir->filePath("NORMAL");
    const QString stallPath = dir->filePath("STALL");
    // Text after "text:" goes into the file as it stands; anything else is a picture that is
    // turned into a saved run. The files' plain names let a row expect NORMAL in a message.
    for (const auto& [picture, path] : {std::pair{normal, normalPath}, std::pair{stall, stallPath}})
        WriteFile(path, picture.startsWith("text:") ? picture.mid(5).toStdString() : FormatRun(LwtRun(qPrintable(picture))));
    // "-" in place of the second run makes the tool read it from stdin, which is fed from the same
    // file.
    const CliResult result = stallOnStdin ? RunCli({"suggest-threshold", normalPath, "-"}, stallPath)
                                          : RunCli({"suggest-threshold", normalPath, stallPath});
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(result.out), out);
    if (err.isEmpty())
        QCOMPARE(result.err, QByteArray());
    else
        QVERIFY2(QString::fromUtf8(result.err).contains(err), result.err.constData());
    // An unusable run ends with a message alone, so there is no JSON result to look at.
    if (exitCode == 2)
        return;
    const CliResult json = RunCli({"suggest-threshold", normalPath, stallPath, "--json"});
    QCOMPARE(json.exitCode, exitCode);
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    // The JSON is printed also when no threshold exists: found is then false and a reason takes
    // the place of the suggestion.
    QCOMPARE(object.value("found").toBool(), exitCode == 0);
    QCOMPARE(object.value("velocity").toInt(), 2000);
    if (exitCode == 0)
        QCOMPARE(object.value("suggestion").toInt(), -7);
    else
        QVERIFY(object.value("reason").toString().startsWith("normal load already flags"));
}

// Closes the loop over both commands: sweeps a lightly and a heavily loaded board, takes the
// suggestion from the two runs and then tries that value on the same boards.
void TestCliTune::suggestedThresholdFlagsTheStallAndNotNormalLoad()
{
    PtyBoard normal;
    PtyBoard stalled;
    BoardConditions light;
    light.Load = 0.1;
    normal.SetConditions(light);
    BoardConditions heavy;
    heavy.Load = 1.0;
    stalled.SetConditions(heavy);
    // Sweeps LWThreshold over the given range and returns the path of the run file. A failed sweep
    // aborts the program, since no later step makes sense without its run.
    auto sweep = [this](PtyBoard& board, const QString& name, const QString& range) {
        const QString path = dir->filePath(name);
        const CliResult result = RunCli({"sweep", Dev(board), "--field", "LWThreshold=" + range, "--at-velocity", "3000",
                                         "--settle", "100", "--dwell", "150", "-o", path});
        if (result.exitCode != 0)
            qFatal("sweep: %s", result.err.constData());
        return path;
    };
    // Steps of 16 give eight points, from -64 and -48 up to 48; the next would be 64, past the end
    // of 63.
    const QString normalRun = sweep(normal, "normal.csv", "-64:63:16");
    const QString stallRun = sweep(stalled, "stall.csv", "-64:63:16");
    const CliResult suggested = RunCli({"suggest-threshold", normalRun, stallRun, "--json"});
    QCOMPARE(suggested.exitCode, 0);
    const QJsonObject result = QJsonDocument::fromJson(suggested.out).object();
    const int lwt = result.value("suggestion").toInt();
    QVERIFY(result.value("low").toInt() <= lwt && lwt <= result.value("high").toInt());
    QCOMPARE(result.value("velocity").toInt(), 3000);
    // The suggestion on the boards: normal load never flags, the stall always does.
    const QString at = QStringLiteral("%1:%1:1").arg(lwt);
    // The range begins and ends at the suggestion, so each run holds a single point. The new file
    // names keep the first two runs from being overwritten.
    QCOMPARE(ReadRunFile(sweep(normal, "normal-at.csv", at)).points.at(0).flagRate, 0.0);
    QCOMPARE(ReadRunFile(sweep(stalled, "stall-at.csv", at)).points.at(0).flagRate, 1.0);
}

// No test here opens a window, so the program needs no display.
QTEST_GUILESS_MAIN(TestCliTune)
#include "tst_cli_tune.moc"
