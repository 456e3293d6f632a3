// The register tabs, calculators and Step/Dir panel as parts over a board session, its port
// opened on the simulated board behind a pseudo-terminal with nothing read: the datagrams the
// board received and the controls and kept values afterwards. The window's own cases are the
// wiring: its buttons, boxes and keys reach these parts.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/error_guard.h"
#include "app/form_controls.h"
#include "app/form_evalq74_main.h"
#include "app/form_ui.h"
#include "app/register_tabs.h"
#include "app/step_dir_panel.h"
#include "config/field_table.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "session/board_session.h"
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
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

using namespace evalq74::test;

using namespace evalq74::config;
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
// Requests by (command, type), whatever their values.
using SentTypes = QList<QPair<int, int>>;

QString describe(const SentList &list)
{
    QStringList parts;
    for (const auto &s : list)
        parts << QStringLiteral("(%1,%2,%3)").arg(s.command).arg(s.type).arg(s.value);
    return parts.join(' ');
}

// The register tabs and the Step/Dir panel over the named widgets, as the window builds them,
// and a board session whose port is open on the simulated board and whose polling runs; no
// register was read.
struct PartsOnBoard {
    explicit PartsOnBoard(const BoardFaults &faults = {}) : board(faults)
    {
        if (session.Open(QString::fromStdString(board.SlavePath())) != 0 || !session.Comm().Enabled())
            qFatal("cannot open %s", board.SlavePath().c_str());
        session.Polling().Start();
        // INTPOL's reaction follows the box however it changes, as the window connects it.
        QObject::connect(ui.CheckDrvCtrlIntpol, &QCheckBox::toggled, &root, [this] { tabs.IntpolChanged(); });
    }

    /// An operation as the window runs it: an error goes to the error report.
    template <typename F>
    void operation(F f) { evalq74::app::Guarded(f)(); }
    void get(RegisterId reg) { operation([&] { tabs.Get(reg); }); }
    void set(RegisterId reg) { operation([&] { tabs.Set(reg); }); }
    void run(StepDirOperation op) { operation([&] { panel.Run(op); }); }

    /// The board's log without the status polling's reads.
    std::vector<CommandDatagram> commands() const
    {
        std::vector<CommandDatagram> out;
        for (const auto &d : board.ReceivedCommands())
            if (!IsStatusRead(d))
                out.push_back(d);
        return out;
    }

    /// How many status polling reads the board received.
    std::size_t pollCount() const
    {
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

    template <typename T>
    T *control(const QString &name) const
    {
        auto *c = root.findChild<T *>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }

    void setValue(const QString &name, int value) const
    {
        if (auto *check = root.findChild<QCheckBox *>(name))
            check->setChecked(value != 0);
        else if (auto *list = root.findChild<QComboBox *>(name))
            list->setCurrentIndex(value);
        else
            control<IntSpinEdit>(name)->SetValue(value);
    }

    int value(const QString &name) const
    {
        if (auto *check = root.findChild<QCheckBox *>(name))
            return check->isChecked() ? 1 : 0;
        if (auto *list = root.findChild<QComboBox *>(name))
            return list->currentIndex();
        return control<IntSpinEdit>(name)->Value();
    }

    QString fields() const
    {
        const DriverFieldValues &v = tabs.Values();
        return QStringLiteral("CS=%1 MinIdx=%2 FTMin=%3 FTMax=%4 SV=%5 uSteps=%6 DEdge=%7")
            .arg(v.CurrentScale)
            .arg(v.CurrentMinIndex)
            .arg(v.FTMin)
            .arg(v.FTMax)
            .arg(v.SenseVoltage)
            .arg(v.MotorMicroSteps)
            .arg(int(v.DoubleEdge));
    }

    DriverFieldValues &values() { return tabs.Values(); }

    PtyBoard board;
    QMainWindow root;
    evalq74::app::FormUi ui = [this] {
        evalq74::app::FormUi built;
        evalq74::app::SetupFormUi(root, built);
        return built;
    }();
    evalq74::session::BoardSession session{[](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            evalq74::app::ReportCurrentException();
        }
    }};
    evalq74::app::RegisterTabs tabs{root, *ui.PageControl, session.Link()};
    evalq74::app::StepDirPanel panel{tabs.Controls(), tabs.Values(), session.Link()};
};

// The real window with its port opened through Interface > Open, the opening's reads done.
struct OpenWindow : LiveWindow {
    OpenWindow()
    {
        if (!Open() || !WaitForCommands(27))
            qFatal("the board's port did not open");
        Window.show();
    }

    /// What the board received since, without the status polling's reads: (command, type).
    SentTypes sent() const
    {
        SentTypes list;
        for (const auto &d : Board.ReceivedCommands())
            if (!IsStatusRead(d))
                list.append({d[1], d[2]});
        return list;
    }
};

} // namespace

Q_DECLARE_METATYPE(FieldCases)
Q_DECLARE_METATYPE(RegisterId)
Q_DECLARE_METATYPE(StepDirOperation)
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
    void fullStepsSpeed();
    void windowButtonsReachTheirParts_data();
    void windowButtonsReachTheirParts();
    void windowControlsReachTheRegisterTabs();

private:
    QStringList reports;
};

void TestRegisterWindow::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    evalq74::app::SetErrorReporter([this](const QString &text) { reports << text; });
}

void TestRegisterWindow::cleanup()
{
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    reports.clear();
}

void TestRegisterWindow::setThenGet_data()
{
    QTest::addColumn<RegisterId>("reg");
    QTest::addColumn<FieldCases>("fields");
    QTest::addColumn<QString>("followUp");

    QTest::newRow("DRVCTRL") << RegisterId::DrvCtrl
                             << FieldCases{{160, "CheckDrvCtrlIntpol", 0},
                                           {161, "CheckDrvCtrlDEdge", 1},
                                           {140, "CbDrvCtrlMRes", 6}}
                             << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=64 DEdge=1";
    QTest::newRow("CHOPCONF") << RegisterId::ChopConf
                              << FieldCases{{162, "CbChopConfTbl", 2},
                                            {167, "EditChopConfTOff", 13},
                                            {184, "CheckChopConfRndTf", 1},
                                            {185, "CbChopConfCSync", 1},
                                            {186, "CbChopConfCDir", 1},
                                            {187, "CheckChopConfNoSlowDecay", 1},
                                            {188, "EditChopConfHyst", 63}}
                              << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0";
    QTest::newRow("FTCONF") << RegisterId::FtConf
                            << FieldCases{{168, "CbFtConfFTIMin", 1},
                                          {169, "CbFtConfFTDN", 3},
                                          {170, "EditFtConfFTMax", 15},
                                          {171, "CbFtConfFTUP", 2},
                                          {172, "EditFtConfFTMin", 4}}
                            << "CS=0 MinIdx=1 FTMin=4 FTMax=15 SV=0 uSteps=0 DEdge=0";
    QTest::newRow("LWCSCONF") << RegisterId::LwsConf
                              << FieldCases{{173, "CheckLWSConfSFilt", 1},
                                            {174, "EditLWSConfLWT", -30},
                                            {189, "CheckLWSConfSSpd", 1},
                                            {6, "EditLWSConfCurrentScale", 17}}
                              << "CS=17 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0";
    QTest::newRow("DRVCONF") << RegisterId::DrvConf
                             << FieldCases{{175, "CbDrvConfSLPH", 3},
                                           {176, "CbDrvConfSLPL", 1},
                                           {177, "CheckDrvConfDisS2G", 1},
                                           {178, "CbDrvConfTS2G", 3},
                                           {179, "CbDrvConfVSense", 1},
                                           {183, "CheckDrvConfSDOff", 1}}
                             << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0.165 uSteps=0 DEdge=0";
}

void TestRegisterWindow::setThenGet()
{
    QFETCH(RegisterId, reg);
    QFETCH(FieldCases, fields);
    QFETCH(QString, followUp);

    PartsOnBoard b;
    for (const auto &f : fields)
        b.setValue(f.control, f.value);

    b.set(reg);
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
    b.board.ClearReceived();
    b.values().MotorMicroSteps = b.values().CurrentMinIndex = b.values().CurrentScale = 0;
    b.values().FTMin = b.values().FTMax = 0;
    b.values().SenseVoltage = 0;
    b.values().DoubleEdge = false;

    b.get(reg);
    SentList reads;
    for (const auto &f : fields)
        reads.append({cmdReadParameter, f.parameter, 0});
    QCOMPARE(describe(b.sent()), describe(reads));
    for (const auto &f : fields)
        QCOMPARE(b.value(f.control), f.value);
    QCOMPARE(b.fields(), followUp);
    QVERIFY(b.session.Link().TrackingEnabled());
}

void TestRegisterWindow::intpolFromGet()
{
    PartsOnBoard b;
    b.board.SetParameter(160, 1);
    b.board.SetParameter(140, 8);
    auto *mres = Widget<QComboBox>(b.root, "CbDrvCtrlMRes");
    QSignalSpy shown(mres, &QComboBox::currentIndexChanged);

    b.get(RegisterId::DrvCtrl);

    QVERIFY(Widget<QCheckBox>(b.root, "CheckDrvCtrlIntpol")->isChecked());
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0][0].toInt(), 4);
    QCOMPARE(shown[1][0].toInt(), 8);
    QCOMPARE(mres->currentText(), QString("256"));
    QVERIFY(!mres->isEnabled());
    QVERIFY(!Widget<QLabel>(b.root, "LblDrvCtrlMRes")->isEnabled());
    QCOMPARE(b.values().MotorMicroSteps, 256u);
}

void TestRegisterWindow::intpolByTheUser()
{
    PartsOnBoard b;
    auto *mres = Widget<QComboBox>(b.root, "CbDrvCtrlMRes");
    mres->setCurrentIndex(2);

    Widget<QCheckBox>(b.root, "CheckDrvCtrlIntpol")->click();
    QCOMPARE(mres->currentText(), QString("16"));
    QVERIFY(!mres->isEnabled());
    QVERIFY(!Widget<QLabel>(b.root, "LblDrvCtrlMRes")->isEnabled());

    mres->setCurrentIndex(7);
    Widget<QCheckBox>(b.root, "CheckDrvCtrlIntpol")->click();
    QCOMPARE(mres->currentIndex(), 7);
    QVERIFY(mres->isEnabled());
    QVERIFY(Widget<QLabel>(b.root, "LblDrvCtrlMRes")->isEnabled());
    QVERIFY(b.commands().empty());
    QCOMPARE(b.values().MotorMicroSteps, 0u);
}

void TestRegisterWindow::repliesOutOfRange()
{
    PartsOnBoard b;
    b.board.SetParameter(184, 2);   // RNDTF
    b.board.SetParameter(167, 200); // TOFF
    b.board.SetParameter(186, 2);   // CDIR, past the last item
    b.board.SetParameter(6, 40);    // CS
    b.get(RegisterId::ChopConf);
    b.get(RegisterId::LwsConf);

    QVERIFY(Widget<QCheckBox>(b.root, "CheckChopConfRndTf")->isChecked());
    QCOMPARE(Widget<IntSpinEdit>(b.root, "EditChopConfTOff")->Value(), 15);
    QCOMPARE(Widget<QComboBox>(b.root, "CbChopConfCDir")->currentIndex(), -1);
    QCOMPARE(Widget<IntSpinEdit>(b.root, "EditLWSConfCurrentScale")->Value(), 31);
    QCOMPARE(b.values().CurrentScale, 31u);
    // Recomputed at once: no sense voltage is known yet.
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentRMS")->text(), QString("0.000"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentPeak")->text(), QString("0.000"));
}

void TestRegisterWindow::listWithoutSelectionSendsMinusOne()
{
    PartsOnBoard b;
    b.board.SetParameter(162, 7);
    b.get(RegisterId::ChopConf);
    QCOMPARE(Widget<QComboBox>(b.root, "CbChopConfTbl")->currentIndex(), -1);
    b.board.ClearReceived();

    b.set(RegisterId::ChopConf);
    const auto frames = b.commands();
    QCOMPARE(frames.size(), std::size_t(7));
    QCOMPARE(QString::fromStdString(FormatDatagram(frames[0])), QString("01 05 A2 00 FF FF FF FF A4"));
}

void TestRegisterWindow::lwtBothWays()
{
    PartsOnBoard b;
    Widget<IntSpinEdit>(b.root, "EditLWSConfLWT")->SetValue(-64);
    b.set(RegisterId::LwsConf);
    const auto frames = b.commands();
    QCOMPARE(frames.size(), std::size_t(4));
    QCOMPARE(QString::fromStdString(FormatDatagram(frames[1])).mid(12, 11), QString("FF FF FF C0"));

    Widget<IntSpinEdit>(b.root, "EditLWSConfLWT")->SetValue(0);
    b.get(RegisterId::LwsConf);
    QCOMPARE(Widget<IntSpinEdit>(b.root, "EditLWSConfLWT")->Value(), -64);

    b.board.SetParameter(174, 0x40);
    b.get(RegisterId::LwsConf);
    QCOMPARE(Widget<IntSpinEdit>(b.root, "EditLWSConfLWT")->Value(), 63);
}

void TestRegisterWindow::noReplyOnChopConfSet()
{
    PartsOnBoard b;
    Widget<QComboBox>(b.root, "CbChopConfTbl")->setCurrentIndex(3);
    Widget<IntSpinEdit>(b.root, "EditChopConfTOff")->SetValue(7);
    Widget<QCheckBox>(b.root, "CheckChopConfRndTf")->setChecked(true);
    Widget<IntSpinEdit>(b.root, "EditChopConfHyst")->SetValue(33);
    const auto rndtfBefore = b.board.Parameter(184);
    const auto hystBefore = b.board.Parameter(188);
    BoardFaults faults;
    faults.StopAfterRequests = 2;
    b.board.SetFaults(faults);

    b.set(RegisterId::ChopConf);

    QCOMPARE(reports, QStringList{"The board does not respond!"});
    reports.clear();
    QList<int> parameters;
    for (const auto &d : b.commands())
        parameters << d[2];
    QCOMPARE(parameters, (QList<int>{162, 167, 184}));
    QCOMPARE(b.board.Parameter(162), 3);
    QCOMPARE(b.board.Parameter(167), 7);
    QCOMPARE(b.board.Parameter(184), rndtfBefore);
    QCOMPARE(b.board.Parameter(188), hystBefore);
    QVERIFY(!b.session.Link().TrackingEnabled());
}

void TestRegisterWindow::stepDirButtons_data()
{
    QTest::addColumn<StepDirOperation>("op");
    QTest::addColumn<int>("acceleration");
    QTest::addColumn<int>("velocity");
    QTest::addColumn<int>("position");
    QTest::addColumn<SentList>("sent");
    QTest::addColumn<QString>("lastFrame");
    QTest::addColumn<int>("actualVelocity");
    QTest::addColumn<QString>("rpm");

    QTest::newRow("stop with acceleration 0 writes 65535 first")
        << StepDirOperation::Stop << 0 << 3000 << 0 << SentList{{5, 5, 65535}, {3, 0, 0}} << "" << 0 << "0.000";
    QTest::newRow("rotate -500") << StepDirOperation::Rotate << 0 << -500 << 0 << SentList{{5, 5, 0}, {1, 0, -500}}
                                 << "01 01 00 00 FF FF FE 0C 0A" << -500 << "-4.688";
    QTest::newRow("move (abs)") << StepDirOperation::MoveAbs << 800 << 6400 << 51200
                                << SentList{{5, 4, 6400}, {5, 5, 800}, {4, 0, 51200}} << "" << 6400 << "60.000";
    QTest::newRow("move (rel) -1") << StepDirOperation::MoveRel << 800 << 1000 << -1
                                   << SentList{{5, 4, 1000}, {5, 5, 800}, {4, 1, -1}} << "01 04 01 00 FF FF FF FF 02"
                                   << 1000 << "9.375";
    QTest::newRow("enable") << StepDirOperation::Enable << 0 << 0 << 0 << SentList{{64, 0, 1}} << "" << 123 << "0";
    QTest::newRow("disable") << StepDirOperation::Disable << 0 << 0 << 0 << SentList{{64, 0, 0}} << "" << 123 << "0";
}

void TestRegisterWindow::stepDirButtons()
{
    QFETCH(StepDirOperation, op);
    QFETCH(int, acceleration);
    QFETCH(int, velocity);
    QFETCH(int, position);
    QFETCH(SentList, sent);
    QFETCH(QString, lastFrame);
    QFETCH(int, actualVelocity);
    QFETCH(QString, rpm);

    PartsOnBoard b;
    Widget<IntSpinEdit>(b.root, "EditStepDirAcceleration")->SetValue(acceleration);
    Widget<IntSpinEdit>(b.root, "EditStepDirVelocity")->SetValue(velocity);
    Widget<IntSpinEdit>(b.root, "EditStepDirPosition")->SetValue(position);
    Widget<QComboBox>(b.root, "CbMotorFullSteps")->setCurrentIndex(1); // "600"
    b.values().MotorMicroSteps = 16;
    b.values().ActualVelocity = 123;

    b.run(op);

    QCOMPARE(describe(b.sent()), describe(sent));
    if (!lastFrame.isEmpty())
        QCOMPARE(QString::fromStdString(FormatDatagram(b.commands().back())), lastFrame);
    QCOMPARE(b.values().ActualVelocity, actualVelocity);
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticMotorRPM")->text(), rpm);
    QVERIFY(b.session.Link().TrackingEnabled());
}

void TestRegisterWindow::clockOnlyOnTheUsersChoice()
{
    OpenWindow live;
    live.Board.ClearReceived();
    auto *clock = Widget<QComboBox>(live.Window, "CbClockFreq");
    clock->setCurrentIndex(4);
    QCoreApplication::processEvents();
    QVERIFY(live.sent().isEmpty());

    clock->setFocus();
    QTest::keyClick(clock, Qt::Key_Down);
    QCOMPARE(clock->currentText(), QString("500 kHz"));
    QCOMPARE(live.sent(), (SentTypes{{65, 0}}));
    QCOMPARE(live.Board.WithEngine([](BoardEngine &e) { return e.ClockIndex(); }), 5);
}

void TestRegisterWindow::refusedVelocityBox()
{
    PartsOnBoard b;
    QList<std::tuple<QString, MessageKind, MessageButtons>> shown;
    ScopedMessageDialogHandler answer([&](const QString &text, MessageKind kind, MessageButtons buttons) {
        shown.append({text, kind, buttons});
        return mrOk;
    });
    Widget<IntSpinEdit>(b.root, "EditStepDirVelocity")->findChild<QLineEdit *>()->setText("");
    b.values().ActualVelocity = 42;

    for (const StepDirOperation op : {StepDirOperation::Rotate, StepDirOperation::MoveAbs, StepDirOperation::MoveRel})
        b.run(op);

    QCOMPARE(shown.size(), 3);
    for (const auto &[text, kind, buttons] : shown) {
        QCOMPARE(text, QString("The velocity is not a whole number!"));
        QCOMPARE(kind, MessageKind::Error);
        QVERIFY(buttons == MessageButtons{MessageButton::OK});
    }
    QVERIFY(b.commands().empty());
    QCOMPARE(b.values().ActualVelocity, 42);

    // Stop never refuses: the motor can always be stopped.
    b.run(StepDirOperation::Stop);
    QCOMPARE(describe(b.sent()), describe(SentList{{5, 5, 65535}, {3, 0, 0}}));
}

void TestRegisterWindow::currentCalculator()
{
    PartsOnBoard b;
    b.board.SetParameter(179, 0); // VSENSE 1/18 VDD
    b.board.SetParameter(6, 15);
    b.get(RegisterId::DrvConf);
    QCOMPARE(b.values().SenseVoltage, 0.31);
    // Recomputed at once with CS still 0 and the start resistor 0.165.
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentRMS")->text(), QString("0.040"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentPeak")->text(), QString("0.057"));
    b.get(RegisterId::LwsConf);
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentRMS")->text(), QString("0.643"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentPeak")->text(), QString("0.910"));

    Widget<TFloatSpinEdit>(b.root, "EditRSense")->setText("0.1");
    b.tabs.SenseResistorChanged();
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentRMS")->text(), QString("1.062"));
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentPeak")->text(), QString("1.502"));
    Widget<TFloatSpinEdit>(b.root, "EditRSense")->setText("abc");
    b.tabs.SenseResistorChanged();
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentRMS")->text(), QString());
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticCurrentPeak")->text(), QString());
}

void TestRegisterWindow::fullStepsSpeed()
{
    PartsOnBoard b;
    b.values().MotorMicroSteps = 256;
    b.values().ActualVelocity = 51200;
    auto *box = Widget<QComboBox>(b.root, "CbMotorFullSteps");
    box->setEditText("60");
    b.panel.FullStepsChanged();
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticMotorRPS")->text(), QString("5.000"));

    box->setEditText("");
    b.panel.FullStepsChanged();
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticMotorRPS")->text(), QString());
    QCOMPARE(Widget<evalq74::app::StaticText>(b.root, "StaticMotorRPM")->text(), QString());
}

void TestRegisterWindow::windowButtonsReachTheirParts_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<SentTypes>("sent");

    for (const RegisterInfo &reg : Registers) {
        SentTypes reads, writes;
        for (const ParameterField &field : FieldsOf(reg.id)) {
            reads.append({cmdReadParameter, field.parameter});
            writes.append({cmdWriteParameter, field.parameter});
        }
        QTest::newRow(qPrintable(QString::fromLatin1(reg.getButton.data(), qsizetype(reg.getButton.size()))))
            << QString::fromLatin1(reg.getButton.data(), qsizetype(reg.getButton.size())) << reads;
        QTest::newRow(qPrintable(QString::fromLatin1(reg.setButton.data(), qsizetype(reg.setButton.size()))))
            << QString::fromLatin1(reg.setButton.data(), qsizetype(reg.setButton.size())) << writes;
    }
    QTest::newRow("BtnStepDirRun") << "BtnStepDirRun" << SentTypes{{5, 5}, {1, 0}};
    QTest::newRow("BtnStepDirStop") << "BtnStepDirStop" << SentTypes{{5, 5}, {3, 0}};
    QTest::newRow("BtnStepDirMoveAbs") << "BtnStepDirMoveAbs" << SentTypes{{5, 4}, {5, 5}, {4, 0}};
    QTest::newRow("BtnStepDirMoveRel") << "BtnStepDirMoveRel" << SentTypes{{5, 4}, {5, 5}, {4, 1}};
    QTest::newRow("BtnStepDirEnable") << "BtnStepDirEnable" << SentTypes{{64, 0}};
    QTest::newRow("BtnStepDirDisable") << "BtnStepDirDisable" << SentTypes{{64, 0}};
}

// The user's click on a button runs its part's command; the parts' own cases above say what
// the command does.
void TestRegisterWindow::windowButtonsReachTheirParts()
{
    QFETCH(QString, button);
    QFETCH(SentTypes, sent);

    OpenWindow live;
    live.Board.ClearReceived();
    QTest::mouseClick(Widget<QPushButton>(live.Window, qPrintable(button)), Qt::LeftButton);
    QCOMPARE(live.sent(), sent);
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
    QVERIFY(LiveWindow::WaitUntil([&] { return PollingOn(live.Window); }));
}

// INTPOL ticked by the user, a sense resistor typed: the register tabs react at once.
void TestRegisterWindow::windowControlsReachTheRegisterTabs()
{
    OpenWindow live;
    TFormEvalQ74Main &w = live.Window;
    Widget<QTabWidget>(w, "PageControl")->setCurrentWidget(Widget<QWidget>(w, "TabDrvCtrl1"));
    auto *intpol = Widget<QCheckBox>(w, "CheckDrvCtrlIntpol");
    if (intpol->isChecked())
        intpol->click();
    auto *mres = Widget<QComboBox>(w, "CbDrvCtrlMRes");
    mres->setCurrentIndex(2);
    intpol->click();
    QVERIFY(intpol->isChecked());
    QCOMPARE(mres->currentText(), QString("16"));
    QVERIFY(!mres->isEnabled());

    Widget<TFloatSpinEdit>(w, "EditRSense")->setText("abc");
    QCOMPARE(Widget<evalq74::app::StaticText>(w, "StaticCurrentRMS")->text(), QString());
    Widget<TFloatSpinEdit>(w, "EditRSense")->setText("0.1");
    QVERIFY(!Widget<evalq74::app::StaticText>(w, "StaticCurrentRMS")->text().isEmpty());
}

QTEST_MAIN(TestRegisterWindow)
#include "tst_register_window.moc"

