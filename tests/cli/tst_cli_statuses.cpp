// evalq74-cli's exit statuses and messages for each kind of failure, and the help of every command.
#include "tests/cli/cli_fixture.h"

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace cli;

// The failure rows share one body: it starts a fresh simulated board, puts real paths in place of
// DEV and FILE, runs the tool and checks status, stderr and what reached the board. The help rows
// need no board.
class TestCliStatuses : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exitStatuses_data();
    void exitStatuses();
    void helpForEveryCommand_data();
    void helpForEveryCommand();

private:
    // Replaced by init() before every data row, which deletes the folder of the row before, so no
    // bench.Q74 is carried over.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliStatuses::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCliStatuses::exitStatuses_data()
{
    QTest::addColumn<QStringList>("args"); // DEV stands for the board's port, FILE for a file
    QTest::addColumn<QByteArray>("file");  // FILE's content
    QTest::addColumn<bool>("silentBoard");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // a part of stderr, DEV replaced; empty: stderr empty

    // Each broken file below differs from the good one in a single key, so the message can come
    // from that key alone.
    const QByteArray good = CanonicalFile();
    QByteArray noHyst = good;
    noHyst.replace("Hyst=5\r\n", "");
    QByteArray hystText = good;
    hystText.replace("Hyst=5", "Hyst=abc");
    QByteArray tblPast = good;
    // 4 is one past the last index of the list, 0..3.
    tblPast.replace("Tbl=3", "Tbl=4");
    QByteArray rsenseText = good;
    rsenseText.replace("Rsense=0.165", "Rsense=abc");
    // The row with this file expects status 0, which the unchanged file would give too. A replace
    // that found nothing would go unnoticed there, whereas the other broken files expect status 2
    // and would fail.
    QVERIFY(rsenseText.contains("Rsense=abc"));

    QTest::newRow("read") << QStringList{"read", "DEV"} << QByteArray() << false << 0 << "";
    QTest::newRow("apply") << QStringList{"apply", "FILE", "DEV"} << good << false << 0 << "";
    QTest::newRow("no command") << QStringList{} << QByteArray() << false << 2 << "missing COMMAND";
    QTest::newRow("unknown command") << QStringList{"erase", "DEV"} << QByteArray() << false << 2 << "unknown command erase";
    QTest::newRow("unknown option") << QStringList{"read", "DEV", "--fast"} << QByteArray() << false << 2
                                    << "unknown option --fast";
    QTest::newRow("read without device") << QStringList{"read"} << QByteArray() << false << 2 << "missing DEVICE";
    QTest::newRow("velocity not whole") << QStringList{"motor", "DEV", "rotate", "12.5"} << QByteArray() << false << 2
                                        << "VEL must be a whole number from -131000 to 131000, not '12.5'";
    // One above the limit of 131000 that the message of the row before names.
    QTest::newRow("velocity past the box") << QStringList{"motor", "DEV", "rotate", "131001"} << QByteArray() << false
                                           << 2 << "VEL must be a whole number";
    // The -1 has to be read as the value of --acc and refused for its range, not reported as an
    // unknown option.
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
    QTest::newRow("list index past the list") << QStringList{"apply", "FILE", "DEV"} << tblPast << false << 2
                                              << "[CHOPCONF] Tbl is 4, outside 0..3";
    // As in the window: a Special key that is no number reads as 0 and reaches no board.
    QTest::newRow("sense resistor no number") << QStringList{"apply", "FILE", "DEV"} << rsenseText << false << 0 << "";
    QTest::newRow("file without keys") << QStringList{"apply", "FILE", "DEV"} << QByteArray("TOff should go to 4\n")
                                       << false << 2 << "FILE: not a usable configuration file: it holds no configuration";
    // An absent configuration file counts as wrong input, status 2, while an absent device further
    // down has status 8.
    QTest::newRow("no configuration file") << QStringList{"apply", "/nonexistent/bench.Q74", "DEV"} << QByteArray()
                                           << false << 2 << "cannot read the configuration file";
    // export reads the file as strictly as apply does and gives the same message, with no device
    // involved.
    QTest::newRow("export of a malformed file") << QStringList{"export", "FILE"} << noHyst << false << 2
                                                << "[CHOPCONF] Hyst is missing";
    QTest::newRow("watch format") << QStringList{"watch", "DEV", "--format", "xml"} << QByteArray() << false << 2
                                  << "--format must be csv, log or json";
    QTest::newRow("watch log with status") << QStringList{"watch", "DEV", "--format", "log", "--status"} << QByteArray()
                                           << false << 2 << "--status cannot be used with --format log";
    QTest::newRow("watch seconds") << QStringList{"watch", "DEV", "--seconds", "0"} << QByteArray() << false << 2
                                   << "--seconds must be a number above 0";
    // The expected text of the silent rows runs from the tool's name to the newline, so DEV inside
    // it must become the port's path before the comparison.
    QTest::newRow("read, silent board") << QStringList{"read", "DEV"} << QByteArray() << true << 1
                                        << "evalq74-cli: DEV: The board does not respond!\n";
    QTest::newRow("apply, silent board") << QStringList{"apply", "FILE", "DEV"} << good << true << 1
                                         << "evalq74-cli: DEV: The board does not respond!\n";
    QTest::newRow("motor, silent board") << QStringList{"motor", "DEV", "enable"} << QByteArray() << true << 1
                                         << "evalq74-cli: DEV: The board does not respond!\n";
    // The silence must end the watch with status 1; --seconds merely bounds the run should the
    // silence go unnoticed.
    QTest::newRow("watch, silent board") << QStringList{"watch", "DEV", "--seconds", "20"} << QByteArray() << true << 1
                                         << "evalq74-cli: DEV: The board does not respond!\n";
    QTest::newRow("no such device") << QStringList{"read", "/dev/kvxq74-none"} << QByteArray() << false << 8
                                    << "evalq74-cli: /dev/kvxq74-none: Could not open port! The device is not there; "
                                       "is the board plugged in?\n";
    // /dev/null exists and can be opened, so this is status 3 and not the 8 of a device that is
    // not there.
    QTest::newRow("not a serial port") << QStringList{"motor", "/dev/null", "enable"} << QByteArray() << false << 3
                                       << "Could not open port! The device is not a serial port.";
}

void TestCliStatuses::exitStatuses()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(bool, silentBoard);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    BoardFaults faults;
    // A silent board still logs what it receives, it just never replies.
    faults.NeverAnswer = silentBoard;
    PtyBoard board(faults);
    const QString path = dir->filePath("bench.Q74");
    // Rows with an empty file column leave bench.Q74 uncreated.
    if (!file.isEmpty())
        WriteAll(path, file);
    // The anchors limit the replacement to arguments that are exactly DEV or FILE.
    args.replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
    args.replaceInStrings(QRegularExpression("^FILE$"), path);

    const CliResult result = RunCli(args);
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, exitCode);
    const QString stderrText = QString::fromLocal8Bit(result.err);
    // No expected text means stderr must be empty, not that it goes unchecked. Otherwise DEV is
    // replaced wherever it stands as a whole word, which leaves "missing DEVICE" as it is, and
    // FILE just at the start of the text.
    if (err.isEmpty())
        QCOMPARE(stderrText, QString());
    else
        QVERIFY2(stderrText.contains(QString(err).replace(QRegularExpression("\\bDEV\\b"), Dev(board)).replace(QRegularExpression("^FILE\\b"), path)),
                 qPrintable(stderrText));
    // Status 2 promises that the input was refused before a single datagram went out, also when
    // the fault lies inside the configuration file.
    if (exitCode == 2)
        QCOMPARE(board.ReceivedCount(), std::size_t{0});
    // Refusals end by pointing to a --help; the run without arguments is exempt from this check.
    if (exitCode == 2 && !args.isEmpty())
        QVERIFY2(stderrText.endsWith("--help'.\n"), qPrintable(stderrText));
}

void TestCliStatuses::helpForEveryCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("usage");
    QTest::newRow("the tool") << QStringList{"--help"} << QByteArray("Usage: evalq74-cli COMMAND");
    // A new command has to be added to this list by hand for its help to be covered.
    for (const char* command : {"ports", "read", "apply", "export", "watch", "motor", "set", "sweep", "suggest-threshold"})
        QTest::newRow(command) << QStringList{command, "--help"} << "Usage: evalq74-cli " + QByteArray(command);
    // -h comes last, after a device that does not exist: help has to win before the port is
    // opened, or the status would be 8 instead of 0.
    QTest::newRow("help among other arguments") << QStringList{"motor", "/dev/kvxq74-none", "rotate", "-h"}
                                                << QByteArray("Usage: evalq74-cli motor");
}

void TestCliStatuses::helpForEveryCommand()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, usage);
    // Help that was asked for is a success and goes to stdout, with nothing on stderr.
    const CliResult help = RunCli(args);
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.startsWith(usage), help.out.constData());
    QCOMPARE(help.err, QByteArray());
}

QTEST_MAIN(TestCliStatuses)
#include "tst_cli_statuses.moc"
