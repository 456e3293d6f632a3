// evalq74-cli's read, apply and export against the simulated board: the files they write and the
// datagrams they send, each compared with what the window writes and sends for the same operation,
// and the files they refuse.
#include "tests/cli/cli_fixture.h"

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace cli;

class TestCliFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readWritesTheWindowsFile();
    void applySendsTheWindowsLoadAndReadsBackTheFile();
    void verifyListsFieldsTheBoardChanged_data();
    void verifyListsFieldsTheBoardChanged();
    void exportWritesTheWindowsExport();
    void readRefusesAReplyOutsideItsRange();
    void endlessStdinIsRefused();
    void filesGivenAsBytes_data();
    void filesGivenAsBytes();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliFiles::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCliFiles::readWritesTheWindowsFile()
{
    LiveWindow w;
    // Fields away from the board's start, a negative LWT and an INTPOL clear beside MRES.
    w.Board.SetParameter(160, 0);
    w.Board.SetParameter(140, 6);
    w.Board.SetParameter(188, 37);
    w.Board.SetParameter(174, -5);
    w.Board.SetParameter(6, 9);
    w.Board.SetParameter(179, 1);

    const QString cliFile = dir->filePath("cli.Q74");
    const CliResult read = RunCli({"read", Dev(w.Board), "-o", cliFile});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.err, QByteArray());
    QVERIFY(read.out.isEmpty());
    const auto cliCommands = w.Board.ReceivedCommands();
    QCOMPARE(cliCommands.size(), ParameterMap.size());
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        QCOMPARE(cliCommands[i][1], std::uint8_t{cmdReadParameter});
        QCOMPARE(cliCommands[i][2], ParameterMap[i].parameter);
    }

    // The window opening the same board and saving gives the same bytes, and its opening reads
    // are the tool's.
    w.Board.ClearReceived();
    QVERIFY(w.Open());
    QCOMPARE(Describe(w.Board.ReceivedCommands()), Describe(cliCommands));
    const QString windowFile = dir->filePath("window.Q74");
    {
        DialogAnswers answers;
        answers.names << windowFile;
        Action(w.Window, "ItemFileSave")->trigger();
    }
    QCOMPARE(ReadAll(cliFile), ReadAll(windowFile));

    // Without -o the file goes to stdout.
    Action(w.Window, "ItemInterfaceClose")->trigger();
    QCOMPARE(RunCli({"read", Dev(w.Board)}).out, ReadAll(cliFile));

    // File > Load takes every key of it: a fresh window loaded and saved gives it back.
    TFormEvalQ74Main fresh;
    const QString resaved = dir->filePath("resaved.Q74");
    DialogAnswers answers;
    answers.names << cliFile << resaved;
    Action(fresh, "ItemFileLoad")->trigger();
    Action(fresh, "ItemFileSave")->trigger();
    QCOMPARE(ReadAll(resaved), ReadAll(cliFile));
}

void TestCliFiles::applySendsTheWindowsLoadAndReadsBackTheFile()
{
    const QString file = dir->filePath("bench.Q74");
    WriteAll(file, CanonicalFile());

    PtyBoard board;
    const CliResult apply = RunCli({"apply", file, Dev(board)});
    QCOMPARE(apply.exitCode, 0);
    QCOMPARE(apply.err, QByteArray());
    const auto applied = board.ReceivedCommands();
    QCOMPARE(applied.size(), ParameterMap.size());

    const CliResult read = RunCli({"read", Dev(board)});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.out, CanonicalFile());

    // File > Load in the window with its port open writes the same datagrams in the same order.
    LiveWindow w;
    QVERIFY(w.Open());
    w.Board.ClearReceived();
    DialogAnswers answers;
    answers.names << file;
    Action(w.Window, "ItemFileLoad")->trigger();
    QVERIFY(LiveWindow::WaitUntil([&] { return CountNonStatus(w.Board) >= applied.size(); }));
    QCOMPARE(Describe(w.Board.ReceivedCommands()), Describe(applied));
}

void TestCliFiles::verifyListsFieldsTheBoardChanged_data()
{
    QTest::addColumn<std::optional<std::uint8_t>>("stuck");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("every field taken") << std::optional<std::uint8_t>() << 0 << QByteArray() << QByteArray();
    QTest::newRow("HYST kept at 20") << std::optional<std::uint8_t>(188) << 4
                                     << QByteArray("[CHOPCONF] Hyst: written 5, read 20\n")
                                     << QByteArray(": 1 field reads back other than written\n");
    QTest::newRow("LWT kept at 20") << std::optional<std::uint8_t>(174) << 4
                                    << QByteArray("[LWSCONF] LWThreshold: written -64, read 20\n")
                                    << QByteArray(": 1 field reads back other than written\n");
}

void TestCliFiles::verifyListsFieldsTheBoardChanged()
{
    QFETCH(std::optional<std::uint8_t>, stuck);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const QString file = dir->filePath("bench.Q74");
    WriteAll(file, CanonicalFile());
    BoardFaults faults;
    faults.StuckParameter = stuck;
    PtyBoard board(faults);
    if (stuck)
        board.SetParameter(*stuck, 20);

    const CliResult apply = RunCli({"apply", file, Dev(board), "--verify"});
    QCOMPARE(apply.exitCode, exitCode);
    QCOMPARE(apply.out, out);
    QVERIFY2(apply.err.endsWith(err), apply.err.constData());
    // The 25 writes, then the 25 reads back.
    const auto log = board.ReceivedCommands();
    QCOMPARE(log.size(), 2 * ParameterMap.size());
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        QCOMPARE(log[i][1], std::uint8_t{cmdWriteParameter});
        QCOMPARE(log[ParameterMap.size() + i][1], std::uint8_t{cmdReadParameter});
        QCOMPARE(log[ParameterMap.size() + i][2], ParameterMap[i].parameter);
    }
}

void TestCliFiles::exportWritesTheWindowsExport()
{
    const QString file = dir->filePath("bench.Q74");
    WriteAll(file, CanonicalFile());
    const QString cliExport = dir->filePath("cli.c");
    const CliResult exported = RunCli({"export", file, "-o", cliExport});
    QCOMPARE(exported.exitCode, 0);

    TFormEvalQ74Main window;
    const QString windowExport = dir->filePath("window.c");
    DialogAnswers answers;
    answers.names << file << windowExport;
    Action(window, "ItemFileLoad")->trigger();
    Action(window, "ItemFileExport")->trigger();

    // Line 2 holds the moment of the export.
    QList<QByteArray> cliLines = ReadAll(cliExport).split('\n');
    QList<QByteArray> windowLines = ReadAll(windowExport).split('\n');
    QCOMPARE(cliLines.size(), 18);
    QVERIFY(cliLines[1].startsWith("//Creation date: "));
    cliLines.removeAt(1);
    windowLines.removeAt(1);
    QCOMPARE(cliLines, windowLines);
    QCOMPARE(RunCli({"export", file}).out.split('\n').mid(2), ReadAll(cliExport).split('\n').mid(2));
}

void TestCliFiles::readRefusesAReplyOutsideItsRange()
{
    PtyBoard board;
    // MRES 12 has no item in the window's list: no board holds it, so the reply is not trusted.
    board.SetParameter(140, 12);
    const QString file = dir->filePath("read.Q74");
    const CliResult read = RunCli({"read", Dev(board), "-o", file});
    QCOMPARE(read.exitCode, 6);
    QCOMPARE(QString::fromLocal8Bit(read.err), "evalq74-cli: " + Dev(board)
                 + ": a reply cannot be trusted: [DRVCTRL] MStepRes is -1, outside 0..8; nothing was written\n");
    QVERIFY(!QFile::exists(file));
    QCOMPARE(RunCli({"read", Dev(board)}).out, QByteArray());
}

// A configuration read from stdin has the named file's cap: a stream without end is refused
// after 16 MiB instead of taking the memory, and nothing reaches the board.
void TestCliFiles::endlessStdinIsRefused()
{
    PtyBoard board;
    const CliResult result = RunCliWith({"apply", "-", Dev(board)}, {}, QStringLiteral("/dev/zero"));
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("stdin: cannot read the configuration file: File too large"), result.err.constData());
    QCOMPARE(board.ReceivedCount(), std::size_t{0});
}

void TestCliFiles::filesGivenAsBytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("names no UTF-8") << QByteArray("caf\xE9.Q74") << QByteArray("caf\xE9.c") << 0 << "";
    QTest::newRow("output a named pipe") << QByteArray("in.Q74") << QByteArray("pipe") << 5 << "pipe: File write error! not a regular file";
    QTest::newRow("stdout a pipe without reader") << QByteArray("in.Q74") << QByteArray() << 5 << "";
    QTest::newRow("output through a dangling link") << QByteArray("in.Q74") << QByteArray("link.c") << 0 << "";
    QTest::newRow("input a folder") << QByteArray("folder") << QByteArray("out.c") << 2
                                    << "folder: cannot read the configuration file: Is a directory";
    // The sense resistor reaches no board: as in the window, no number reads as 0.
    QTest::newRow("two signs in a decimal") << QByteArray("signs.Q74") << QByteArray("out.c") << 0 << "";
}

void TestCliFiles::filesGivenAsBytes()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(int, status);
    QFETCH(QString, message);
    const std::string folder = QFile::encodeName(dir->path()).toStdString() + "/";
    const std::string in = folder + input.toStdString();
    const std::string out = output.isEmpty() ? std::string() : folder + output.toStdString();
    const QByteArray good = CanonicalFile();
    for (const char* name : {"caf\xE9.Q74", "in.Q74"}) {
        const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, good.constData(), static_cast<std::size_t>(good.size())), ssize_t(good.size()));
        ::close(fd);
    }
    QByteArray signs = good;
    signs.replace("Rsense=", "Rsense=+-");
    WriteAll(dir->filePath("signs.Q74"), signs);
    QCOMPARE(::mkfifo((folder + "pipe").c_str(), 0600), 0);
    QCOMPARE(::mkdir((folder + "folder").c_str(), 0700), 0);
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
    if (status != 0)
        return;
    struct stat info {};
    const std::string written = output == "link.c" ? folder + "linked.c" : out;
    QCOMPARE(::stat(written.c_str(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QVERIFY(info.st_size > 400);
}

QTEST_MAIN(TestCliFiles)
#include "tst_cli_files.moc"
