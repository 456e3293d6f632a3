// evalq74-cli writing to a stdout or -o that cannot take it: a full device, a closed descriptor, a
// reader that goes away, a character device written straight.
#include "tests/cli/cli_fixture.h"

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace cli;

class TestCliOutputs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stdoutThatCannotBeWritten_data();
    void stdoutThatCannotBeWritten();
    void stdoutClosedOrItsReaderGone_data();
    void stdoutClosedOrItsReaderGone();
    void outputToACharacterDevice_data();
    void outputToACharacterDevice();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliOutputs::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCliOutputs::stdoutThatCannotBeWritten_data()
{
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

void TestCliOutputs::stdoutThatCannotBeWritten()
{
    QFETCH(QStringList, args);
    PtyBoard board;
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    args.replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
    args.replaceInStrings(QRegularExpression("^FILE$"), path);
    const CliResult result = RunCliWith(args, QStringLiteral("/dev/full"));
    QCOMPARE(result.exitCode, 5);
    QCOMPARE(QString::fromLocal8Bit(result.err),
             QStringLiteral("evalq74-cli: stdout: cannot be written: %1\n").arg(QString::fromLocal8Bit(std::strerror(ENOSPC))));
}

void TestCliOutputs::stdoutClosedOrItsReaderGone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdoutIs"); // closed, no reader, reader leaves
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    // Closed, stdout's number would go to the next descriptor opened (the port, a timer) and the
    // output with it; the caller is told of the closed stream instead.
    const QString closed = QStringLiteral("evalq74-cli: stdout: cannot be written: %1\n").arg(QString::fromLocal8Bit(std::strerror(EBADF)));
    QTest::newRow("read, closed") << QStringList{"read", "DEV"} << "closed" << 5 << closed;
    QTest::newRow("export, closed") << QStringList{"export", "FILE"} << "closed" << 5 << closed;
    QTest::newRow("watch, closed") << QStringList{"watch", "DEV", "--seconds", "5"} << "closed" << 5 << closed;
    // A bounded output that did not reach its reader whole is a failure; a watch has no end of
    // its own, so its reader leaving ends it as done.
    const QString gone = QStringLiteral("evalq74-cli: stdout: cannot be written: %1\n").arg(QString::fromLocal8Bit(std::strerror(EPIPE)));
    QTest::newRow("read -o -, no reader") << QStringList{"read", "DEV", "-o", "-"} << "no reader" << 5 << gone;
    QTest::newRow("watch, no reader") << QStringList{"watch", "DEV"} << "no reader" << 0 << "";
    QTest::newRow("watch | head -n 3") << QStringList{"watch", "DEV"} << "reader leaves" << 0 << "";
    QTest::newRow("watch --format log | head -n 3") << QStringList{"watch", "DEV", "--format", "log"} << "reader leaves" << 0 << "";
}

void TestCliOutputs::stdoutClosedOrItsReaderGone()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stdoutIs);
    QFETCH(int, status);
    QFETCH(QString, err);
    PtyBoard board;
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    std::vector<std::string> raw;
    for (const QString& arg : args)
        raw.push_back(arg == u"DEV" ? board.SlavePath() : arg == u"FILE" ? path.toStdString() : arg.toStdString());

    RawResult result;
    if (stdoutIs == u"closed") {
        result = RunCliRaw(raw, ClosedStdout);
    } else if (stdoutIs == u"no reader") {
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        ::close(pipeFds[0]);
        result = RunCliRaw(raw, pipeFds[1]);
        ::close(pipeFds[1]);
    } else {
        result = RunCliRaw(raw, -1, 3);
    }
    QCOMPARE(QString::fromStdString(result.err), err);
    QCOMPARE(result.status, status);
}

void TestCliOutputs::outputToACharacterDevice_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("expected"); // a part of what the device receives
    QTest::newRow("read -o") << QStringList{"read", "DEV", "-o", "OUT"} << QByteArray("[CHOPCONF]\r\n");
    QTest::newRow("export -o") << QStringList{"export", "FILE", "-o", "OUT"} << QByteArray("KVXQ74");
}

// /dev/null, a terminal: written straight as stdout would be, neither refused nor replaced.
void TestCliOutputs::outputToACharacterDevice()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, expected);
    PtyBoard board;
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    args.replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
    args.replaceInStrings(QRegularExpression("^FILE$"), path);

    QStringList toNull = args;
    toNull.replaceInStrings(QRegularExpression("^OUT$"), QStringLiteral("/dev/null"));
    const CliResult nulled = RunCli(toNull);
    QCOMPARE(nulled.err, QByteArray());
    QCOMPARE(nulled.exitCode, 0);
    struct stat info {};
    QCOMPARE(::stat("/dev/null", &info), 0);
    QVERIFY(S_ISCHR(info.st_mode));

    // A terminal of the test's own, read on its other end, through a link to it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QCOMPARE(::grantpt(master), 0);
    QCOMPARE(::unlockpt(master), 0);
    const QString terminal = dir->filePath("terminal");
    QVERIFY(QFile::link(QString::fromLocal8Bit(::ptsname(master)), terminal));
    // Raw, so the bytes arrive as written.
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(slave >= 0);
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
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    ::close(slave);
    ::close(master);
    QVERIFY2(received.contains(expected), received.constData());
    QVERIFY(QFileInfo(terminal).isSymLink());
}

QTEST_MAIN(TestCliOutputs)
#include "tst_cli_outputs.moc"
