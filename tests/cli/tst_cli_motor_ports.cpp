// evalq74-cli motor and ports against the simulated board, compared with the window's Step/Dir
// datagrams and Interface > Open, and a port held by another program refused as the window refuses it.
#include "tests/cli/cli_fixture.h"

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace cli;

// Each test puts the tool and the window through the same situation and compares the two, so what
// is expected comes from the window's own code and not from a table kept here. A change of the
// window's behaviour therefore shows up as a difference from the tool.
class TestCliMotorPorts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void motorSendsTheWindowsDatagrams_data();
    void motorSendsTheWindowsDatagrams();
    void portsListsTheWindowsMenu();
    void heldPortFailsAsTheWindowDoes();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliMotorPorts::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// args follows "motor DEVICE" on the command line; button is the object name of the window's
// button for the same action. The three numbers are typed into the window, so each row must keep
// them equal to what its args mean.
void TestCliMotorPorts::motorSendsTheWindowsDatagrams_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("acceleration");
    QTest::addColumn<int>("velocity");
    QTest::addColumn<int>("position");

    QTest::newRow("rotate -500") << QStringList{"rotate", "-500", "--acc", "1000"} << "BtnStepDirRun" << 1000 << -500 << 0;
    // No --acc is given here, so the tool's default has to match 65535 typed into the window.
    QTest::newRow("rotate, the fastest ramp by default")
        << QStringList{"rotate", "2000"} << "BtnStepDirRun" << 65535 << 2000 << 0;
    QTest::newRow("move to 51200") << QStringList{"move", "51200", "--vel", "6400", "--acc", "800"} << "BtnStepDirMoveAbs"
                                   << 800 << 6400 << 51200;
    // This row also covers the --vel=1000 form, and a negative position that must not be taken for
    // an option.
    QTest::newRow("move by -1") << QStringList{"move", "-1", "--rel", "--vel=1000", "--acc=800"} << "BtnStepDirMoveRel"
                                << 800 << 1000 << -1;
    QTest::newRow("stop with acceleration 0") << QStringList{"stop", "--acc", "0"} << "BtnStepDirStop" << 0 << 0 << 0;
    // Without --acc a stop equals the window's stop at acceleration 0, unlike rotate, whose
    // default is 65535.
    QTest::newRow("stop") << QStringList{"stop"} << "BtnStepDirStop" << 0 << 0 << 0;
    QTest::newRow("enable") << QStringList{"enable"} << "BtnStepDirEnable" << 0 << 0 << 0;
    QTest::newRow("disable") << QStringList{"disable"} << "BtnStepDirDisable" << 0 << 0 << 0;
}

void TestCliMotorPorts::motorSendsTheWindowsDatagrams()
{
    QFETCH(QStringList, args);
    QFETCH(QString, button);
    QFETCH(int, acceleration);
    QFETCH(int, velocity);
    QFETCH(int, position);

    PtyBoard board;
    const CliResult motor = RunCli(QStringList{"motor", Dev(board)} + args);
    QCOMPARE(motor.exitCode, 0);
    QCOMPARE(motor.err, QByteArray());
    const auto sent = board.ReceivedCommands();
    // Two empty logs would compare equal below, so the tool must have sent something.
    QVERIFY(!sent.empty());

    LiveWindow w;
    QVERIFY(w.Open());
    // Drops whatever opening the window sent, which leaves the datagrams of the click alone to
    // compare.
    w.Board.ClearReceived();
    Widget<evalq74::ui::IntSpinEdit>(w.Window, "EditStepDirAcceleration")->SetValue(acceleration);
    Widget<evalq74::ui::IntSpinEdit>(w.Window, "EditStepDirVelocity")->SetValue(velocity);
    Widget<evalq74::ui::IntSpinEdit>(w.Window, "EditStepDirPosition")->SetValue(position);
    QTest::mouseClick(w.Window.findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(Describe(w.Board.ReceivedCommands()), Describe(sent));
}

void TestCliMotorPorts::portsListsTheWindowsMenu()
{
    PtyBoard board;
    const CliResult ports = RunCli({"ports", Dev(board)});
    QCOMPARE(ports.exitCode, 0);
    QList<QByteArray> lines = ports.out.split('\n');
    // The output ends with a newline, so split leaves an empty last element; taking it off both
    // checks that newline and leaves one element for each port.
    QCOMPARE(lines.takeLast(), QByteArray());
    // The menu gets the same extra path as the tool did, otherwise the two lists would differ in
    // length.
    const auto menu = EnumeratePortMenu({board.SlavePath()});
    QCOMPARE(static_cast<std::size_t>(lines.size()), menu.size());
    for (std::size_t i = 0; i < menu.size(); ++i)
        QVERIFY(lines[static_cast<qsizetype>(i)].startsWith(QByteArray::fromStdString(menu[i].DevicePath + '\t' + menu[i].Caption)));
    // A device named on the command line comes last, captioned by its path, and is no board.
    QCOMPARE(lines.last(), Dev(board).toLocal8Bit() + '\t' + Dev(board).toLocal8Bit());
}

void TestCliMotorPorts::heldPortFailsAsTheWindowDoes()
{
    LiveWindow w;
    // The port is held by this process before the tool and the window try it, so both meet the
    // same refusal.
    TComm32 holder;
    ConfigureBoardPort(holder);
    OpenBoardPort(holder, Dev(w.Board));
    QVERIFY(holder.Enabled());

    const CliResult read = RunCli({"read", Dev(w.Board)});
    // A busy port has a status of its own, so a rig can wait and try again.
    QCOMPARE(read.exitCode, 7);
    QVERIFY(!w.Open());
    QCOMPARE(w.Dialogs.size(), std::size_t{1});
    QString text = w.Dialogs.front().Text;
    // The window names the port on its second line; the tool names it in front, as a path.
    const QString name = QString::fromStdString(PortDisplayName(w.Board.SlavePath()));
    QVERIFY(text.contains('\n' + name + ": "));
    // Brings the window's two lines into the tool's form: "A\nNAME: B" becomes "A B", which the
    // tool prints after its own name and the device path.
    text.replace('\n' + name + ": ", QStringLiteral(" "));
    QCOMPARE(QString::fromLocal8Bit(read.err), "evalq74-cli: " + Dev(w.Board) + ": " + text + '\n');
    QCOMPARE(w.Board.ReceivedCount(), std::size_t{0});
}

QTEST_MAIN(TestCliMotorPorts)
#include "tst_cli_motor_ports.moc"
