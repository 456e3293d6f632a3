// The command line of evalq74: the parser as a table, then the real program asked for its help,
// its version and an unknown option with no display at all.
#include "app/command_line.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using evalq74::app::CommandLineAction;

// The test data table stores its cells by metatype, so addColumn and QFETCH accept this enum only
// once it is declared here. The macro must stand at global scope.
Q_DECLARE_METATYPE(CommandLineAction)

class TstCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: parse_data fills the table once, then parse runs once for
    // each row. Renaming one slot of a pair without the other cuts the test off from its rows.
    void parse_data();
    void parse();
    void programWithoutDisplay_data();
    void programWithoutDisplay();
    void displayFound_data();
    void displayFound();
};

// Cells are streamed in the order of the addColumn calls. The devices and toolkit cells count only
// in Run rows, since parse() skips them for the other actions. An empty outputStart demands no
// output at all, while any other value is just the required beginning.
void TstCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineAction>("action");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("toolkit");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outputStart");

    const auto run = CommandLineAction::Run;
    const auto help = CommandLineAction::ShowHelp;
    const auto version = CommandLineAction::ShowVersion;
    const auto fail = CommandLineAction::Fail;
    const QString usage = QStringLiteral("Usage: evalq74 [options] [DEVICE...]\n");
    // EVALQ74_VERSION has to be a string literal, because it is joined to its neighbours by
    // literal concatenation. The closing newline makes the prefix check cover the whole version
    // line, so a longer version number would not pass.
    const QString versionText = QStringLiteral("evalq74 " EVALQ74_VERSION "\n");

    QTest::newRow("nothing") << QStringList{} << run << QStringList{} << QStringList{} << 0 << "";
    // Devices come back in the order given and letter for letter: ttyUSB0 gains no /dev/ in front.
    QTest::newRow("devices in order") << QStringList{"/tmp/kvxq74-sim", "/dev/pts/3", "ttyUSB0"} << run
                                      << QStringList{"/tmp/kvxq74-sim", "/dev/pts/3", "ttyUSB0"} << QStringList{} << 0 << "";
    QTest::newRow("--help") << QStringList{"--help"} << help << QStringList{} << QStringList{} << 0 << usage;
    // Help wins even when a device was named before it.
    QTest::newRow("-h among devices") << QStringList{"/dev/pts/3", "-h"} << help << QStringList{} << QStringList{} << 0 << usage;
    QTest::newRow("--version") << QStringList{"--version"} << version << QStringList{} << QStringList{} << 0 << versionText;
    QTest::newRow("-v") << QStringList{"-v"} << version << QStringList{} << QStringList{} << 0 << versionText;
    QTest::newRow("unknown long option") << QStringList{"--bogus", "/dev/pts/3"} << fail << QStringList{} << QStringList{} << 2
                                         << "evalq74: unknown option --bogus\n\n" + usage;
    // The message names the option alone: the value after the equals sign in --port=/dev/pts/3 is
    // left out.
    QTest::newRow("unknown option with a value") << QStringList{"--port=/dev/pts/3"} << fail << QStringList{} << QStringList{}
                                                 << 2 << "evalq74: unknown option --port\n\n" + usage;
    QTest::newRow("unknown short option") << QStringList{"-x"} << fail << QStringList{} << QStringList{} << 2
                                          << "evalq74: unknown option -x\n\n" + usage;
    // Everything after the first -- is a device, even --help or Qt's own -platform, and the --
    // itself is dropped.
    QTest::newRow("-- ends the options") << QStringList{"/dev/pts/3", "--", "--help", "-v", "-platform"} << run
                                         << QStringList{"/dev/pts/3", "--help", "-v", "-platform"} << QStringList{} << 0 << "";
    QTest::newRow("a lone dash is a device") << QStringList{"-"} << run << QStringList{"-"} << QStringList{} << 0 << "";
    // A dash makes an option only at the start of an argument, so ./-x is a way to name a device
    // file called -x.
    QTest::newRow("a path with a dash inside") << QStringList{"/tmp/board-1", "./-x"} << run
                                               << QStringList{"/tmp/board-1", "./-x"} << QStringList{} << 0 << "";
    // The parser must know which Qt options take a value. Here offscreen belongs to -platform and
    // is not a device, --style=fusion is rewritten as the two arguments -style and fusion, and
    // -reverse stands alone. The device between them is taken out, and the order of the rest is
    // kept.
    QTest::newRow("Qt's options go to Qt") << QStringList{"-platform", "offscreen", "/dev/pts/3", "--style=fusion", "-reverse"}
                                           << run << QStringList{"/dev/pts/3"}
                                           << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse"} << 0 << "";
    // With nothing behind it, -platform is refused by the parser with status 2 and never reaches
    // the toolkit.
    QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << fail << QStringList{} << QStringList{} << 2
                                                   << "evalq74: Missing value after '-platform'.\n\n" + usage;
}

void TstCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineAction, action);
    QFETCH(QStringList, devices);
    QFETCH(QStringList, toolkit);
    QFETCH(int, exitCode);
    QFETCH(QString, outputStart);

    // The program's name goes first, as in argv. It must come back as the first toolkit argument
    // too, which the last comparison checks.
    const evalq74::app::CommandLine line = evalq74::app::ParseCommandLine(QStringList{"/usr/bin/evalq74"} + arguments);
    QCOMPARE(line.Action, action);
    QCOMPARE(line.ExitCode, exitCode);
    // Every string starts with the empty string, so an expected empty output needs a check of its
    // own.
    if (outputStart.isEmpty())
        QVERIFY2(line.Output.isEmpty(), qPrintable(line.Output));
    else
        QVERIFY2(line.Output.startsWith(outputStart), qPrintable(line.Output));
    if (action == CommandLineAction::Run) {
        QCOMPARE(line.Devices, devices);
        QCOMPARE(line.ToolkitArguments, QStringList{"/usr/bin/evalq74"} + toolkit);
    }
}

// Three exit codes are told apart here: 0 for help and version on standard output, 2 for a bad
// option and 1 for a display that is missing or cannot be opened, both on standard error.
void TstCommandLine::programWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE set for the program
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("Usage: evalq74 [options] [DEVICE...]\n") << QByteArray()
                            << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("evalq74 " EVALQ74_VERSION "\n") << QByteArray()
                               << QStringList{};
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray()
                                    << QByteArray("evalq74: unknown option --bogus\n\nUsage: evalq74 [options] [DEVICE...]\n")
                                    << QStringList{};
    // Instead of the toolkit's abort (status 134), one line that says what to do.
    QTest::newRow("window") << QStringList{} << 1 << QByteArray() << QByteArray(evalq74::app::NoDisplayMessage) << QStringList{};
    QTest::newRow("window with a device") << QStringList{"/dev/pts/9"} << 1 << QByteArray()
                                          << QByteArray(evalq74::app::NoDisplayMessage) << QStringList{};
    // A stale DISPLAY over ssh, a Wayland socket gone, a platform that is not there: the toolkit
    // fails while starting, and says so in one line instead of its own lines and an abort.
    const QByteArray advice = "; set DISPLAY or WAYLAND_DISPLAY to one that can be reached, or use evalq74-cli\n";
    QTest::newRow("a display that cannot be reached") << QStringList{} << 1 << QByteArray()
                                                      << "evalq74: cannot open the display :97" + advice << QStringList{"DISPLAY=:97"};
    QTest::newRow("a Wayland display that is not there")
        << QStringList{"/dev/pts/9"} << 1 << QByteArray() << "evalq74: cannot open the display kvxq74-none" + advice
        << QStringList{"WAYLAND_DISPLAY=kvxq74-none"};
    // The message names what was set: the display, the platform, or both, as in the next row.
    QTest::newRow("a platform that is not there") << QStringList{} << 1 << QByteArray()
                                                  << "evalq74: cannot open the display on the platform kvxq74-none" + advice
                                                  << QStringList{"QT_QPA_PLATFORM=kvxq74-none"};
    // The environment cell is empty here, so the display and the platform in the message can come
    // only from the arguments.
    QTest::newRow("a display given as an option") << QStringList{"-platform", "xcb", "-display", ":97"} << 1 << QByteArray()
                                                  << "evalq74: cannot open the display :97 on the platform xcb" + advice
                                                  << QStringList{};
}

// The variable cell names the one variable the fake environment reports as set, and a null string
// means none. The lacks cell is the answer expected from LacksDisplay.
void TstCommandLine::displayFound_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("lacks");
    QTest::newRow("nothing set") << QStringList{"/dev/pts/9"} << QString() << true;
    QTest::newRow("DISPLAY") << QStringList{} << "DISPLAY" << false;
    QTest::newRow("WAYLAND_DISPLAY") << QStringList{} << "WAYLAND_DISPLAY" << false;
    QTest::newRow("QT_QPA_PLATFORM") << QStringList{} << "QT_QPA_PLATFORM" << false;
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << QString() << false;
    // Behind -- the word is a device and stays out of the toolkit arguments, so it must not pass
    // for a chosen platform.
    QTest::newRow("a device named -platform") << QStringList{"--", "-platform"} << QString() << true;
}

namespace {
// FakeEnvironment is handed only a name, so the row's variable reaches it through this global.
// displayFound() sets it anew for each row before it is read.
QString setVariable;
QString FakeEnvironment(const char* name)
{
    return setVariable == QLatin1String(name) ? QStringLiteral("x") : QString();
}
} // namespace

void TstCommandLine::displayFound()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(bool, lacks);
    setVariable = variable;
    const evalq74::app::CommandLine line = evalq74::app::ParseCommandLine(QStringList{"evalq74"} + arguments);
    // The check gets the parsed toolkit arguments, not the raw ones, which is what keeps a device
    // called -platform from counting.
    QCOMPARE(evalq74::app::LacksDisplay(line.ToolkitArguments, FakeEnvironment), lacks);
}

// No display, or one the toolkit cannot start on: one line and status 1, never an abort.
void TstCommandLine::programWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QStringList, environment);
    // This socket file belongs to a local X server numbered 97. If one is there, the program could
    // open its window instead of failing, so the rows that use :97 are skipped.
    if ((environment.contains(QStringLiteral("DISPLAY=:97")) || arguments.contains(QStringLiteral(":97")))
        && QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X97")))
        QSKIP("display :97 is there on this machine");
    // The program inherits the full environment, but the three display variables are removed first
    // so that the tester's own desktop cannot show through. The row's variables must be inserted
    // after that, or they would be removed as well.
    QProcessEnvironment programEnvironment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        programEnvironment.remove(QString::fromLatin1(name));
    // The split is at the first equals sign: DISPLAY=:97 gives DISPLAY and :97, and a value with
    // further equals signs would stay whole.
    for (const QString& variable : environment)
        programEnvironment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess program;
    program.setProcessEnvironment(programEnvironment);
    program.start(QStringLiteral(EVALQ74_PATH), arguments);
    // This is false when the program could not be started and also when it is still running after
    // 30 seconds, as it would be with a window open.
    QVERIFY(program.waitForFinished(30000));
    // An abort shows up here as a crash exit. It is checked before the exit code, which means
    // nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QByteArray stdOut = program.readAllStandardOutput();
    const QByteArray stdErr = program.readAllStandardError();
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), stdOut.constData());
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), stdErr.constData());
    // Without a display, that one line is all.
    if (exitCode == 1)
        QCOMPARE(stdErr, err);
}

// The test itself runs on a QCoreApplication and so needs no display either.
QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
