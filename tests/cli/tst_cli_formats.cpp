// evalq74-cli's output the same whatever the locale and whichever way a file or stream is named,
// its JSON output as a parser reads it, and --trace's datagrams on stderr beside a command's
// output.
#include "tests/cli/cli_fixture.h"

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace cli;

// Runs evalq74-cli against a simulated board and judges mostly by comparison: the same command
// under another locale, with another spelling of its arguments, as JSON or with a trace must agree
// with a plain run. Each test makes its own PtyBoard, sets the parameters it will look for and
// then starts the tool, so a value such as 1000 or 321 can be recognised in the output. The tests
// share only the temporary folder, which init renews before each test and data row, so they can
// run in any order.
class TestCliFormats : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void numbersAreTheSameInEveryLocale();
    void conventionsGiveTheSameOutput_data();
    void conventionsGiveTheSameOutput();
    void jsonOutputParses();
    void traceWritesTheDatagramsToStderr();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliFormats::init()
{
    // Assigning a new folder destroys the previous one with its files, so no row can pass on a
    // file left by an earlier row. A failed check here makes Qt Test skip the test function that
    // follows.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCliFormats::numbersAreTheSameInEveryLocale()
{
    // A locale that writes "0,5": made here, as a test machine has none but C.
    QTemporaryDir locales;
    QProcess make;
    make.start(QStringLiteral("localedef"), {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
    // Exit code 1 is accepted because localedef returns it when it gave warnings but still made
    // the locale. A localedef that is not installed fails in waitForFinished, so the test is
    // skipped, not failed.
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() > 1)
        QSKIP("localedef cannot make de_DE.UTF-8 here (is the locales package installed?)");
    const QStringList german{"LOCPATH=" + locales.path(), "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"};
    // Proves that the new locale really loads. A program that cannot load its locale stays in C,
    // and then every check below would pass without testing anything.
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LOCPATH", locales.path());
    environment.insert("LC_ALL", "de_DE.UTF-8");
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral("locale"), {"decimal_point"});
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray(","));

    PtyBoard board;
    // Four digits, so that digit grouping would show too: a German "1.000" fails the row pattern
    // just as a decimal comma does.
    board.SetParameter(206, 1000);
    const CliResult watch = RunCliWith({"watch", Dev(board), "--status", "--seconds", "0.3"}, {}, {}, german);
    QCOMPARE(watch.exitCode, 0);
    QList<QByteArray> lines = watch.out.split('\n');
    // The output ends with a newline, so split leaves one empty element at the end. Taking it off
    // also checks that the last line is complete.
    QCOMPARE(lines.takeLast(), QByteArray());
    QVERIFY2(lines.size() > 3, watch.out.constData());
    lines.removeFirst();
    // After the dropped first line comes the column header, which mid(1) skips. A row is a time
    // with three decimals, the 1000 set above and eleven more integers: 13 fields, 12 commas. A
    // time written "0,123" fails at the point, and the header must have as many commas as the last
    // row.
    static const QRegularExpression row(R"(^\d+\.\d{3},1000,\d+(,\d+){10}$)");
    for (const QByteArray& line : lines.mid(1))
        QVERIFY2(row.match(QString::fromLatin1(line)).hasMatch(), line.constData());
    QCOMPARE(lines.first().count(','), lines.last().count(','));

    // The configuration file's decimal and the JSON of a read are the C locale's.
    const CliResult read = RunCliWith({"read", Dev(board)}, {}, {}, german);
    QCOMPARE(read.out, RunCliWith({"read", Dev(board)}, {}, {}, {"LC_ALL=C"}).out);
    // Equal output alone would also pass if both runs were wrong in the same way, so the text is
    // checked once literally.
    QVERIFY2(read.out.contains("Rsense=0.165"), read.out.constData());
    const CliResult json = RunCliWith({"read", Dev(board), "--json"}, {}, {}, german);
    QCOMPARE(QJsonDocument::fromJson(json.out)["Special"]["Rsense"].toDouble(), 0.165);
}

void TestCliFormats::conventionsGiveTheSameOutput_data()
{
    // DEV and FILE are placeholders. The rows are built before init makes the row's folder and
    // before the test makes its board, so the real paths are put in by the test itself.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("fileOnStdin");
    QTest::addColumn<QStringList>("sameAs");
    QTest::newRow("read -o -") << QStringList{"read", "DEV", "-o", "-"} << false << QStringList{"read", "DEV"};
    QTest::newRow("export - reads stdin") << QStringList{"export", "-"} << true << QStringList{"export", "FILE"};
    QTest::newRow("export -o -") << QStringList{"export", "FILE", "-o", "-"} << false << QStringList{"export", "FILE"};
    // The JSON form is used because the test demands something on stdout, and a plain --verify
    // that finds no difference prints nothing there.
    QTest::newRow("apply - reads stdin") << QStringList{"apply", "-", "DEV", "--verify", "--json"} << true
                                         << QStringList{"apply", "FILE", "DEV", "--verify", "--json"};
    QTest::newRow("help COMMAND") << QStringList{"help", "read"} << false << QStringList{"read", "--help"};
    QTest::newRow("help") << QStringList{"help"} << false << QStringList{"--help"};
    // No device is given, yet exit code 0 is expected: --version has to win over the check for
    // missing arguments.
    QTest::newRow("--version after a command") << QStringList{"read", "--version"} << false << QStringList{"--version"};
    QTest::newRow("--version after arguments") << QStringList{"watch", "DEV", "--status", "--version"} << false
                                               << QStringList{"--version"};
}

void TestCliFormats::conventionsGiveTheSameOutput()
{
    QFETCH(QStringList, args);
    QFETCH(bool, fileOnStdin);
    QFETCH(QStringList, sameAs);
    PtyBoard board;
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    for (QStringList* list : {&args, &sameAs}) {
        // The anchors make the pattern match whole arguments only, so a path that happens to
        // contain DEV or FILE is left alone.
        list->replaceInStrings(QRegularExpression("^DEV$"), Dev(board));
        list->replaceInStrings(QRegularExpression("^FILE$"), path);
    }
    // The export's line 2 holds the moment it was made.
    auto withoutDate = [](QByteArray text) {
        // Latin-1 maps each byte to one character and back, so the captured text is found again
        // byte for byte. Output without a date line gives an empty capture, and replacing that
        // with nothing leaves the text unchanged.
        return text.replace(QRegularExpression("//Creation date: [^\r]*").match(QString::fromLatin1(text)).captured().toLatin1(), "");
    };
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

void TestCliFormats::jsonOutputParses()
{
    BoardFaults faults;
    // The board keeps this parameter at 20 whatever is written to it, which gives the apply at the
    // end exactly one difference to report.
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
    // Compared as a JSON value because toBool would turn a missing key into false and pass.
    // Likewise isNull holds only for an explicit null, not for an absent key.
    QCOMPARE(last["board"], QJsonValue(false));
    QVERIFY(last["usbVendorId"].isNull());

    // read: every key of the file under its section, with the file's value.
    const CliResult read = RunCli({"read", Dev(board), "--json"});
    QCOMPARE(read.exitCode, 0);
    const QJsonObject sections = QJsonDocument::fromJson(read.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The reference is a second, plain read of the same board, parsed as the INI file it is.
    const evalq74::platform::IniDocument file(RunCli({"read", Dev(board)}).out.toStdString());
    for (const auto& key : evalq74::files::ConfigKeys) {
        const QJsonValue value = sections[QString::fromLatin1(key.section)][QString::fromLatin1(key.key)];
        const QString text = QString::fromStdString(*file.Value(key.section, key.key));
        // Strings must match exactly, while numbers are compared by value, so Rsense=0.165 in the
        // file matches the JSON number 0.165 however it is spelled.
        QVERIFY2(value.isString() ? value.toString() == text : value.toDouble() == text.toDouble(), key.key.data());
    }
    QCOMPARE(sections["LWSCONF"]["LWThreshold"].toInt(), 20);

    // watch: one object a line, the start first.
    const CliResult watch = RunCli({"watch", Dev(board), "--json", "--status", "--seconds", "0.3"});
    QCOMPARE(watch.exitCode, 0);
    QList<QByteArray> lines = watch.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    // The start line and at least two passes, so the loop below has something to check once
    // takeFirst has removed the start.
    QVERIFY(lines.size() > 2);
    QVERIFY(QDateTime::fromString(QJsonDocument::fromJson(lines.takeFirst())["started"].toString(), Qt::ISODateWithMs).isValid());
    for (const QByteArray& line : lines) {
        const QJsonObject pass = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        QCOMPARE(pass["loadWatch"].toInt(), 321);
        // The types are checked because toInt and its like quietly give a default for a value of
        // the wrong type.
        QVERIFY(pass["seconds"].isDouble() && pass["STST"].isBool() && pass["MSTEP"].isDouble());
    }

    // apply --verify: the differences under the file's names.
    const QString path = dir->filePath("bench.Q74");
    WriteAll(path, CanonicalFile());
    const CliResult verify = RunCli({"apply", path, Dev(board), "--verify", "--json"});
    QCOMPARE(verify.exitCode, 4);
    const QJsonArray differences = QJsonDocument::fromJson(verify.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(differences.size(), 1);
    // Whole objects are compared, so an additional or missing key fails as well as a wrong value.
    // The -64 comes from the canonical file, the 20 from the stuck parameter.
    QCOMPARE(differences[0].toObject(), (QJsonObject{{"section", "LWSCONF"}, {"key", "LWThreshold"}, {"written", -64}, {"read", 20}}));
}

void TestCliFormats::traceWritesTheDatagramsToStderr()
{
    PtyBoard board;
    board.SetParameter(188, 37);
    const QString plainFile = dir->filePath("plain.Q74");
    const QString tracedFile = dir->filePath("traced.Q74");
    QCOMPARE(RunCli({"read", Dev(board), "-o", plainFile}).exitCode, 0);

    // Before the command or after it; the command's own output is the same.
    const CliResult read = RunCli({"--trace", "read", Dev(board), "-o", tracedFile});
    QCOMPARE(read.exitCode, 0);
    QFile plain(plainFile);
    QFile traced(tracedFile);
    QVERIFY(plain.open(QIODevice::ReadOnly) && traced.open(QIODevice::ReadOnly));
    QCOMPARE(traced.readAll(), plain.readAll());
    const QStringList lines = QString::fromUtf8(read.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), qsizetype(2 * ParameterMap.size()));
    for (std::size_t i = 0; i < ParameterMap.size(); ++i) {
        const QString field = QStringLiteral("ReadParameter   %1 %2")
                                  .arg(ParameterMap[i].parameter)
                                  .arg(QString::fromLatin1(FieldRowOf(ParameterMap[i].control).mnemonic.data()));
        QVERIFY2(lines[qsizetype(2 * i)].contains("->  " + field), qPrintable(lines[qsizetype(2 * i)]));
        QVERIFY2(lines[qsizetype(2 * i + 1)].contains("<-  " + field), qPrintable(lines[qsizetype(2 * i + 1)]));
    }
    // The space after 37 keeps a longer number such as 370 from matching.
    QVERIFY(read.err.contains("<-  ReadParameter   188 HYST          value 37 "));

    // A watch's polls: one line a second, each with its counts.
    const CliResult watch = RunCli({"watch", Dev(board), "--seconds", "2.5", "--format", "log", "--trace"});
    QCOMPARE(watch.exitCode, 0);
    const QStringList watched = QString::fromUtf8(watch.err).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(watched.size() >= 2, watch.err.constData());
    // Anchored at both ends and applied to every line, so an error message or a line that does not
    // end in "checksums ok" fails the test. The request count must be above zero; the reply count
    // need only be a number.
    const QRegularExpression fold(QStringLiteral("^ +\\d+ ms  <>  polls: (\\d+) requests, (\\d+) replies to \\d+ ms, checksums ok$"));
    for (const QString& line : watched) {
        const QRegularExpressionMatch match = fold.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QVERIFY(match.captured(1).toInt() > 0);
    }
}

QTEST_MAIN(TestCliFormats)
#include "tst_cli_formats.moc"
