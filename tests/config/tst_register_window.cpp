// The register tabs, calculators and Step/Dir panel in the real window, its port opened on the
// simulated board behind a pseudo-terminal: the datagrams the board received and the controls
// afterwards.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/error_guard.h"
#include "app/form_controls.h"
#include "app/form_evalq74_main.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "sim/pty_board.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/msg_box.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

using namespace evalq74::test;

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::ui;

namespace {

struct FieldCase {
    int parameter;
    QString control;
    int value;
};
using FieldCases = QList<FieldCase>;

struct Sent {
    int command;
    int type;
    int value;
};
using SentList = QList<Sent>;

QString describe(const SentList &list)
{
    QStringList parts;
    for (const auto &s : list)
        parts << QStringLiteral("(%1,%2,%3)").arg(s.command).arg(s.type).arg(s.value);
    return parts.join(' ');
}

// The window with its port open on the simulated board, as after Interface > Open.
struct WindowOnBoard {
    // Opens the port on Comm32 directly and not through the menu, so the enabling that goes with
    // opening is done here by hand. It matters because click() on a disabled button does nothing.
    explicit WindowOnBoard(const BoardFaults &faults = {}) : board(faults)
    {
        window = std::make_unique<TFormEvalQ74Main>();
        window->Comm32->SetDeviceName(QString::fromStdString(board.SlavePath()));
        window->Comm32->Open();
        if (!window->Comm32->Enabled())
            qFatal("cannot open %s", board.SlavePath().c_str());
        // The link controls, as opening a port enables them.
        for (auto *button : window->findChildren<QPushButton *>())
            button->setEnabled(true);
        Widget<QComboBox>(window, "CbClockFreq")->setEnabled(true);
        Widget<QLabel>(window, "LblClockFreq")->setEnabled(true);
    }

    /// The board's log without the status polling's reads.
    std::vector<CommandDatagram> commands() const
    {
        // The window polls the board in the background, so status reads can land between the
        // datagrams a click causes. With them taken out, the tests can compare exact sequences.
        std::vector<CommandDatagram> out;
        for (const auto &d : board.ReceivedCommands())
            if (!IsStatusRead(d))
                out.push_back(d);
        return out;
    }

    /// How many status polling reads the board received.
    std::size_t pollCount() const
    {
        // One snapshot serves both iterators; two separate calls could give iterators into
        // different lists.
        const auto all = board.ReceivedCommands();
        return std::size_t(std::count_if(all.begin(), all.end(), IsStatusRead));
    }

    SentList sent() const
    {
        SentList list;
        for (const auto &d : commands())
            list.append({d[1], d[2], DatagramLongValue(d)});
        return list;
    }

    // click() runs the connected handlers before it returns, so a test can look at the log and the
    // controls on the next line without waiting.
    void click(const char *button) { control<QPushButton>(button)->click(); }

    template <typename T>
    T *control(const QString &name) const
    {
        auto *c = window->findChild<T *>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }

    // Finds the control's kind by trying the types in turn: a checkbox takes any non-zero value as
    // checked, a list takes the value as an index, and anything else has to be an IntSpinEdit, or
    // control() ends the run.
    void setValue(const QString &name, int value) const
    {
        if (auto *check = window->findChild<QCheckBox *>(name))
            check->setChecked(value != 0);
        else if (auto *list = window->findChild<QComboBox *>(name))
            list->setCurrentIndex(value);
        else
            control<IntSpinEdit>(name)->SetValue(value);
    }

    // The reverse of setValue(). A checkbox gives 1 or 0 and a list its index, which is -1 when
    // nothing is selected.
    int value(const QString &name) const
    {
        if (auto *check = window->findChild<QCheckBox *>(name))
            return check->isChecked() ? 1 : 0;
        if (auto *list = window->findChild<QComboBox *>(name))
            return list->currentIndex();
        return control<IntSpinEdit>(name)->Value();
    }

    // The state as one text, so that a row also notices a field that should have kept its value.
    // ActualVelocity is left out; the Step/Dir tests compare it on its own.
    QString fields() const
    {
        const auto &w = *window;
        return QStringLiteral("CS=%1 MinIdx=%2 FTMin=%3 FTMax=%4 SV=%5 uSteps=%6 DEdge=%7")
            .arg(w.DriverState().CurrentScale)
            .arg(w.DriverState().CurrentMinIndex)
            .arg(w.DriverState().FTMin)
            .arg(w.DriverState().FTMax)
            .arg(w.DriverState().SenseVoltage)
            .arg(w.DriverState().MotorMicroSteps)
            .arg(int(w.DriverState().DoubleEdge));
    }

    // Declared before the window so that it is destroyed after it: the window goes, with its port
    // open, while the far side of the pseudo-terminal still exists.
    PtyBoard board;
    std::unique_ptr<TFormEvalQ74Main> window;
};

} // namespace

Q_DECLARE_METATYPE(FieldCases)
Q_DECLARE_METATYPE(SentList)

class TestRegisterWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void setThenGet_data();
    void setThenGet();
    void intpolFromGet();
    void intpolByTheUser();
    void repliesOutOfRange();
    void listWithoutSelectionSendsMinusOne();
    void lwtBothWays();
    void noReplyOnChopConfSet();
    void stepDirButtons_data();
    void stepDirButtons();
    void clockOnlyOnTheUsersChoice();
    void refusedVelocityBox();
    void currentCalculator();
    void fullStepsKeyFilter();

private:
    // Errors caught by the application arrive here through the reporter set in initTestCase().
    // cleanup() demands an empty list, so a test that provokes an error has to compare and clear
    // it itself.
    QStringList reports;
};

void TestRegisterWindow::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    evalq74::app::SetErrorReporter([this](const QString &text) { reports << text; });
}

// Runs after every test function and every data row, so an unexpected error fails the row it
// happened in even if that test never looks at the reports.
void TestRegisterWindow::cleanup()
{
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    reports.clear();
}

void TestRegisterWindow::setThenGet_data()
{
    QTest::addColumn<QString>("setButton");
    QTest::addColumn<QString>("getButton");
    QTest::addColumn<FieldCases>("fields");
    QTest::addColumn<QString>("followUp");

    // MRES index 6 gives 64 microsteps, two to the power of six. INTPOL stays 0 here because
    // ticking it changes the list as well, which intpolFromGet() covers.
    QTest::newRow("DRVCTRL") << "BtnDrvCtrlSet" << "BtnDrvCtrlGet"
                             << FieldCases{{160, "CheckDrvCtrlIntpol", 0},
                                           {161, "CheckDrvCtrlDEdge", 1},
                                           {140, "CbDrvCtrlMRes", 6}}
                             << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=64 DEdge=1";
    QTest::newRow("CHOPCONF") << "BtnChopConfSet" << "BtnChopConfGet"
                              << FieldCases{{162, "CbChopConfTbl", 2},
                                            {167, "EditChopConfTOff", 13},
                                            {184, "CheckChopConfRndTf", 1},
                                            {185, "CbChopConfCSync", 1},
                                            {186, "CbChopConfCDir", 1},
                                            {187, "CheckChopConfNoSlowDecay", 1},
                                            {188, "EditChopConfHyst", 63}}
                              << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0";
    QTest::newRow("FTCONF") << "BtnFtConfSet" << "BtnFtConfGet"
                            << FieldCases{{168, "CbFtConfFTIMin", 1},
                                          {169, "CbFtConfFTDN", 3},
                                          {170, "EditFtConfFTMax", 15},
                                          {171, "CbFtConfFTUP", 2},
                                          {172, "EditFtConfFTMin", 4}}
                            << "CS=0 MinIdx=1 FTMin=4 FTMax=15 SV=0 uSteps=0 DEdge=0";
    QTest::newRow("LWCSCONF") << "BtnLWSConfSet" << "BtnLWSConfGet"
                              << FieldCases{{173, "CheckLWSConfSFilt", 1},
                                            {174, "EditLWSConfLWT", -30},
                                            {189, "CheckLWSConfSSpd", 1},
                                            {6, "EditLWSConfCurrentScale", 17}}
                              << "CS=17 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0";
    QTest::newRow("DRVCONF") << "BtnDrvConfSet" << "BtnDrvConfGet"
                             << FieldCases{{175, "CbDrvConfSLPH", 3},
                                           {176, "CbDrvConfSLPL", 1},
                                           {177, "CheckDrvConfDisS2G", 1},
                                           {178, "CbDrvConfTS2G", 3},
                                           {179, "CbDrvConfVSense", 1},
                                           {183, "CheckDrvConfSDOff", 1}}
                             << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0.165 uSteps=0 DEdge=0";
}

// Two halves over one board: the Set has to leave the values in the simulated board, and the Get
// then has nothing but those to restore the tab from. Both must lead to the same driver state.
void TestRegisterWindow::setThenGet()
{
    QFETCH(QString, setButton);
    QFETCH(QString, getButton);
    QFETCH(FieldCases, fields);
    QFETCH(QString, followUp);

    WindowOnBoard b;
    for (const auto &f : fields)
        b.setValue(f.control, f.value);

    // The temporary byte array lives until the end of the statement, long enough for click() to
    // use its characters.
    b.click(setButton.toLatin1());
    SentList writes;
    for (const auto &f : fields)
        writes.append({cmdWriteParameter, f.parameter, f.value});
    QCOMPARE(describe(b.sent()), describe(writes));
    QCOMPARE(b.fields(), followUp);

    // The polling runs again between the two operations; the Get must still take only its own replies.
    QTRY_VERIFY(b.pollCount() > 0);

    // Back to the start values, then read the board's fields into the tab again.
    for (const auto &f : fields)
        b.setValue(f.control, 0);
    // Emptied once the writes have been checked, so that the comparison below sees the reads
    // alone.
    b.board.ClearReceived();
    // The state still holds the results of the Set. Zeroing it makes the second comparison depend
    // on what the Get works out.
    b.window->DriverState().MotorMicroSteps = b.window->DriverState().CurrentMinIndex = b.window->DriverState().CurrentScale = 0;
    b.window->DriverState().FTMin = b.window->DriverState().FTMax = 0;
    b.window->DriverState().SenseVoltage = 0;
    b.window->DriverState().DoubleEdge = false;

    b.click(getButton.toLatin1());
    SentList reads;
    for (const auto &f : fields)
        reads.append({cmdReadParameter, f.parameter, 0});
    QCOMPARE(describe(b.sent()), describe(reads));
    for (const auto &f : fields)
        QCOMPARE(b.value(f.control), f.value);
    QCOMPARE(b.fields(), followUp);
    QVERIFY(b.window->Link.TrackingEnabled());
}

// Parameter 160 is read before 140. The INTPOL reply ticks the box, which puts the list on index
// 4, the entry for 16; the MRES reply then moves it to 8. The test pins this order, since the
// other way round the board's 256 would be replaced by 16.
void TestRegisterWindow::intpolFromGet()
{
    WindowOnBoard b;
    b.board.SetParameter(160, 1);
    b.board.SetParameter(140, 8);
    auto *mres = Widget<QComboBox>(b.window, "CbDrvCtrlMRes");
    QSignalSpy shown(mres, &QComboBox::currentIndexChanged);

    b.click("BtnDrvCtrlGet");

    QVERIFY(Widget<QCheckBox>(b.window, "CheckDrvCtrlIntpol")->isChecked());
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0][0].toInt(), 4);
    QCOMPARE(shown[1][0].toInt(), 8);
    QCOMPARE(mres->currentText(), QString("256"));
    // Interpolation locks the list for the user but not for the program: the board's index 8 is
    // shown although the control is disabled.
    QVERIFY(!mres->isEnabled());
    QVERIFY(!Widget<QLabel>(b.window, "LblDrvCtrlMRes")->isEnabled());
    QCOMPARE(b.window->DriverState().MotorMicroSteps, 256u);
}

// The same box ticked by hand: it sets and locks the list, and unticking only unlocks it, without
// bringing an earlier index back. None of this reaches the board by itself.
void TestRegisterWindow::intpolByTheUser()
{
    WindowOnBoard b;
    auto *mres = Widget<QComboBox>(b.window, "CbDrvCtrlMRes");
    mres->setCurrentIndex(2);

    Widget<QCheckBox>(b.window, "CheckDrvCtrlIntpol")->click();
    QCOMPARE(mres->currentText(), QString("16"));
    QVERIFY(!mres->isEnabled());
    QVERIFY(!Widget<QLabel>(b.window, "LblDrvCtrlMRes")->isEnabled());

    // Moved away from 4 while locked, so that the check after the second click can tell an
    // untouched list from one put back to 2 or 4.
    mres->setCurrentIndex(7);
    Widget<QCheckBox>(b.window, "CheckDrvCtrlIntpol")->click();
    QCOMPARE(mres->currentIndex(), 7);
    QVERIFY(mres->isEnabled());
    QVERIFY(Widget<QLabel>(b.window, "LblDrvCtrlMRes")->isEnabled());
    QVERIFY(b.commands().empty());
    // The microstep count keeps its start value because it follows an exchange with the board and
    // not the control.
    QCOMPARE(b.window->DriverState().MotorMicroSteps, 0u);
}

// Gives each kind of control a reply it can't represent. A checkbox treats 2 as checked, the
// number edits stop at their upper ends 15 and 31, and a list with no such item ends up without a
// selection.
void TestRegisterWindow::repliesOutOfRange()
{
    WindowOnBoard b;
    b.board.SetParameter(184, 2);   // RNDTF
    b.board.SetParameter(167, 200); // TOFF
    b.board.SetParameter(186, 2);   // CDIR, past the last item
    b.board.SetParameter(6, 40);    // CS
    b.click("BtnChopConfGet");
    b.click("BtnLWSConfGet");

    QVERIFY(Widget<QCheckBox>(b.window, "CheckChopConfRndTf")->isChecked());
    QCOMPARE(Widget<IntSpinEdit>(b.window, "EditChopConfTOff")->Value(), 15);
    QCOMPARE(Widget<QComboBox>(b.window, "CbChopConfCDir")->currentIndex(), -1);
    QCOMPARE(Widget<IntSpinEdit>(b.window, "EditLWSConfCurrentScale")->Value(), 31);
    // Taken from the limited edit and not from the reply of 40, so the current calculator works
    // with the value on display.
    QCOMPARE(b.window->DriverState().CurrentScale, 31u);
    // Recomputed at once: no sense voltage is known yet.
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentRMS")->text(), QString("0.000"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentPeak")->text(), QString("0.000"));
}

// A reply of 7 leaves the list without a selection. The next Set sends that as index -1 and still
// goes on through the remaining six fields.
void TestRegisterWindow::listWithoutSelectionSendsMinusOne()
{
    WindowOnBoard b;
    b.board.SetParameter(162, 7);
    b.click("BtnChopConfGet");
    QCOMPARE(Widget<QComboBox>(b.window, "CbChopConfTbl")->currentIndex(), -1);
    b.board.ClearReceived();

    b.click("BtnChopConfSet");
    const auto frames = b.commands();
    QCOMPARE(frames.size(), std::size_t(7));
    // A2 is parameter 162 and the four FF bytes are -1. The last byte is the low byte of the sum
    // of the others: 4A4 hexadecimal, so A4.
    QCOMPARE(QString::fromStdString(FormatDatagram(frames[0])), QString("01 05 A2 00 FF FF FF FF A4"));
}

// The signed LWT field through the real edit: the lower end, -64, must come back with its sign,
// and a reply of 64, one above the upper end, must be shown as 63.
void TestRegisterWindow::lwtBothWays()
{
    WindowOnBoard b;
    Widget<IntSpinEdit>(b.window, "EditLWSConfLWT")->SetValue(-64);
    b.click("BtnLWSConfSet");
    const auto frames = b.commands();
    QCOMPARE(frames.size(), std::size_t(4));
    QCOMPARE(QString::fromStdString(FormatDatagram(frames[1])).mid(12, 11), QString("FF FF FF C0"));

    // Without this change the edit would show -64 even if the Get did nothing.
    Widget<IntSpinEdit>(b.window, "EditLWSConfLWT")->SetValue(0);
    b.click("BtnLWSConfGet");
    QCOMPARE(Widget<IntSpinEdit>(b.window, "EditLWSConfLWT")->Value(), -64);

    b.board.SetParameter(174, 0x40);
    b.click("BtnLWSConfGet");
    QCOMPARE(Widget<IntSpinEdit>(b.window, "EditLWSConfLWT")->Value(), 63);
}

// The board answers the writes of 162 and 167 and then falls silent. The third write, 184, is sent
// but not carried out, and the Set is abandoned there, so parameter 188 is never sent.
void TestRegisterWindow::noReplyOnChopConfSet()
{
    WindowOnBoard b;
    Widget<QComboBox>(b.window, "CbChopConfTbl")->setCurrentIndex(3);
    Widget<IntSpinEdit>(b.window, "EditChopConfTOff")->SetValue(7);
    Widget<QCheckBox>(b.window, "CheckChopConfRndTf")->setChecked(true);
    Widget<IntSpinEdit>(b.window, "EditChopConfHyst")->SetValue(33);
    // The board's start values are read before the click, so the test needn't assume what they
    // are.
    const auto rndtfBefore = b.board.Parameter(184);
    const auto hystBefore = b.board.Parameter(188);
    BoardFaults faults;
    faults.StopAfterRequests = 2;
    b.board.SetFaults(faults);

    b.click("BtnChopConfSet");

    QCOMPARE(reports, QStringList{"The board does not respond!"});
    // Emptied here because cleanup() would otherwise count the expected error as a failure.
    reports.clear();
    QList<int> parameters;
    for (const auto &d : b.commands())
        parameters << d[2];
    QCOMPARE(parameters, (QList<int>{162, 167, 184}));
    QCOMPARE(b.board.Parameter(162), 3);
    QCOMPARE(b.board.Parameter(167), 7);
    QCOMPARE(b.board.Parameter(184), rndtfBefore);
    QCOMPARE(b.board.Parameter(188), hystBefore);
    QVERIFY(!b.window->Link.TrackingEnabled());
}

void TestRegisterWindow::stepDirButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("acceleration");
    QTest::addColumn<int>("velocity");
    QTest::addColumn<int>("position");
    QTest::addColumn<SentList>("sent");
    QTest::addColumn<QString>("lastFrame");
    QTest::addColumn<int>("actualVelocity");
    QTest::addColumn<QString>("rpm");

    // 65535 takes the place of an acceleration of 0 and is written first, so the board has it when
    // the stop arrives. The 3000 in the velocity edit plays no part, and ActualVelocity becomes 0.
    QTest::newRow("stop with acceleration 0 writes 65535 first")
        << "BtnStepDirStop" << 0 << 3000 << 0 << SentList{{5, 5, 65535}, {3, 0, 0}} << "" << 0 << "0.000";
    // Here the acceleration of 0 is sent unchanged. The speed caption carries the sign of the
    // direction, and FE 0C are the low bytes of -500.
    QTest::newRow("rotate -500") << "BtnStepDirRun" << 0 << -500 << 0 << SentList{{5, 5, 0}, {1, 0, -500}}
                                 << "01 01 00 00 FF FF FE 0C 0A" << -500 << "-4.688";
    QTest::newRow("move (abs)") << "BtnStepDirMoveAbs" << 800 << 6400 << 51200
                                << SentList{{5, 4, 6400}, {5, 5, 800}, {4, 0, 51200}} << "" << 6400 << "60.000";
    QTest::newRow("move (rel) -1") << "BtnStepDirMoveRel" << 800 << 1000 << -1
                                   << SentList{{5, 4, 1000}, {5, 5, 800}, {4, 1, -1}} << "01 04 01 00 FF FF FF FF 02"
                                   << 1000 << "9.375";
    // 123 is the velocity put in before the click. Enabling and disabling don't change it, and the
    // caption keeps its plain 0, without the decimals of a computed speed.
    QTest::newRow("enable") << "BtnStepDirEnable" << 0 << 0 << 0 << SentList{{64, 0, 1}} << "" << 123 << "0";
    QTest::newRow("disable") << "BtnStepDirDisable" << 0 << 0 << 0 << SentList{{64, 0, 0}} << "" << 123 << "0";
}

void TestRegisterWindow::stepDirButtons()
{
    QFETCH(QString, button);
    QFETCH(int, acceleration);
    QFETCH(int, velocity);
    QFETCH(int, position);
    QFETCH(SentList, sent);
    QFETCH(QString, lastFrame);
    QFETCH(int, actualVelocity);
    QFETCH(QString, rpm);

    WindowOnBoard b;
    Widget<IntSpinEdit>(b.window, "EditStepDirAcceleration")->SetValue(acceleration);
    Widget<IntSpinEdit>(b.window, "EditStepDirVelocity")->SetValue(velocity);
    Widget<IntSpinEdit>(b.window, "EditStepDirPosition")->SetValue(position);
    Widget<QComboBox>(b.window, "CbMotorFullSteps")->setCurrentIndex(1); // "600"
    // Set by hand, since no DRVCTRL exchange has supplied a microstep count. Assigning to the
    // state doesn't refresh the captions, which is why the enable and disable rows still find 0.
    b.window->DriverState().MotorMicroSteps = 16;
    b.window->DriverState().ActualVelocity = 123;

    b.click(button.toLatin1());

    QCOMPARE(describe(b.sent()), describe(sent));
    if (!lastFrame.isEmpty())
        QCOMPARE(QString::fromStdString(FormatDatagram(b.commands().back())), lastFrame);
    QCOMPARE(b.window->DriverState().ActualVelocity, actualVelocity);
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticMotorRPM")->text(), rpm);
    QVERIFY(b.window->Link.TrackingEnabled());
}

// Setting the index from the program must send nothing. The arrow key counts as the user's choice:
// it moves the list from 4 to 5 and sends that index as the value.
void TestRegisterWindow::clockOnlyOnTheUsersChoice()
{
    WindowOnBoard b;
    auto *clock = Widget<QComboBox>(b.window, "CbClockFreq");
    clock->setCurrentIndex(4);
    // Gives anything queued by the index change the chance to run before the log is checked.
    QCoreApplication::processEvents();
    QVERIFY(b.commands().empty());

    clock->setFocus();
    QTest::keyClick(clock, Qt::Key_Down);
    QCOMPARE(clock->currentText(), QString("500 kHz"));
    QCOMPARE(describe(b.sent()), describe(SentList{{65, 0, 5}}));
    QCOMPARE(b.board.WithEngine([](BoardEngine &e) { return e.ClockIndex(); }), 5);
}

void TestRegisterWindow::refusedVelocityBox()
{
    WindowOnBoard b;
    QList<std::tuple<QString, MessageKind, MessageButtons>> shown;
    // Takes the place of the message box while it is in scope, noting the contents and answering
    // OK. A real modal box would wait for a user and hold up the test.
    ScopedMessageDialogHandler answer([&](const QString &text, MessageKind kind, MessageButtons buttons) {
        shown.append({text, kind, buttons});
        return mrOk;
    });
    // SetValue() takes an integer and can't leave the edit empty, so the text is removed in the
    // line edit inside it.
    Widget<IntSpinEdit>(b.window, "EditStepDirVelocity")->findChild<QLineEdit *>()->setText("");
    b.window->DriverState().ActualVelocity = 42;

    for (const char *button : {"BtnStepDirRun", "BtnStepDirMoveAbs", "BtnStepDirMoveRel"})
        b.click(button);

    QCOMPARE(shown.size(), 3);
    for (const auto &[text, kind, buttons] : shown) {
        QCOMPARE(text, QString("The velocity is not a whole number!"));
        QCOMPARE(kind, MessageKind::Error);
        QVERIFY(buttons == MessageButtons{MessageButton::OK});
    }
    QVERIFY(b.commands().empty());
    QCOMPARE(b.window->DriverState().ActualVelocity, 42);

    // Stop never refuses: the motor can always be stopped.
    b.click("BtnStepDirStop");
    // Goes out although the velocity edit is still empty, because Stop doesn't depend on that
    // text.
    QCOMPARE(describe(b.sent()), describe(SentList{{5, 5, 65535}, {3, 0, 0}}));
}

// Follows the calculator's three inputs: the sense voltage from DRVCONF, the scale from LWCSCONF
// and the resistor typed by the user. A change to any of them recomputes both captions without a
// further button.
void TestRegisterWindow::currentCalculator()
{
    WindowOnBoard b;
    b.board.SetParameter(179, 0); // VSENSE 1/18 VDD
    b.board.SetParameter(6, 15);
    b.click("BtnDrvConfGet");
    QCOMPARE(b.window->DriverState().SenseVoltage, 0.31);
    // Recomputed at once with CS still 0 and the start resistor 0.165.
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentRMS")->text(), QString("0.040"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentPeak")->text(), QString("0.057"));
    b.click("BtnLWSConfGet");
    // CS went from 0 to 15. The current grows with CS + 1, sixteenfold here, which takes the peak
    // from about 0.057 to 0.910; RMS is the peak divided by the square root of two.
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentRMS")->text(), QString("0.643"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentPeak")->text(), QString("0.910"));

    Widget<TFloatSpinEdit>(b.window, "EditRSense")->setText("0.1");
    // The current is inversely proportional to the resistor: 0.165 / 0.1 is 1.65, and 0.910 times
    // 1.65 is about 1.502.
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentRMS")->text(), QString("1.062"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentPeak")->text(), QString("1.502"));
    Widget<TFloatSpinEdit>(b.window, "EditRSense")->setText("abc");
    // Text that is no number empties both captions, so no current from the earlier resistor stays
    // on show.
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentRMS")->text(), QString());
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticCurrentPeak")->text(), QString());
}

// The keys go to the line edit one at a time. The filter drops the letter and lets both digits
// pass, and the caption follows the text without Enter or a loss of focus.
void TestRegisterWindow::fullStepsKeyFilter()
{
    WindowOnBoard b;
    b.window->DriverState().MotorMicroSteps = 256;
    b.window->DriverState().ActualVelocity = 51200;
    auto *edit = Widget<QComboBox>(b.window, "CbMotorFullSteps")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, "6a0");
    QCOMPARE(edit->text(), QString("60"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticMotorRPS")->text(), QString("5.000"));

    // Two presses empty the edit. Without a step count no speed can be worked out, so the captions
    // go blank and don't keep the earlier result.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticMotorRPS")->text(), QString());
    QCOMPARE(Widget<evalq74::app::StaticText>(b.window, "StaticMotorRPM")->text(), QString());
}

// The window is made of real widgets, so this program needs the full QApplication that QTEST_MAIN
// sets up.
QTEST_MAIN(TestRegisterWindow)
#include "tst_register_window.moc"

