// The register operations and the Step/Dir panel with value holders for the controls, over the
// real BoardLink and serial component, the simulated board on the far side of a pseudo-terminal.
#include "config/board_link_exchange.h"
#include "config/register_ops.h"
#include "config/reported_values.h"
#include "config/step_dir.h"
#include "config/value_holder_controls.h"
#include "link/board_error.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "session/board_session.h"
#include "sim/pty_board.h"

#include <QTest>

#include <memory>
#include <vector>

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;

namespace {

// The order of the cases matters as much as their content: the tests turn the list into the
// datagrams they expect, so a row must follow the order in which its register's fields are
// exchanged.
struct FieldCase {
    int parameter;   // board parameter the field travels in
    QString control; // its control
    int sent;        // value the board holds (Get) or the control holds (Set)
};
using FieldCases = QList<FieldCase>;

struct Sent {
    int command;
    int type;
    int value;
};
using SentList = QList<Sent>;

// The simulated board and the host's end of the line in a board session, as the window has it.
struct BoardOnPty {
    // board comes first because its SlavePath() is what the session opens. comm and link are
    // references into session, so a test sees in line.link the state that the operation left
    // behind.
    explicit BoardOnPty(const BoardFaults &faults = {})
        : board(faults), session({}), comm(session.Comm()), link(session.Link()), exchange(link)
    {
        session.Open(QString::fromStdString(board.SlavePath()));
        // Nothing is outstanding on a fresh line; this spares each case the start-up suspend.
        link.MarkFree();
    }

    std::vector<CommandDatagram> received() const { return board.ReceivedCommands(); }

    // Members are constructed in this order and destroyed in reverse, so the order is a rule:
    // session must precede the references taken from it, and the board outlives the session that
    // has its pseudo-terminal open.
    PtyBoard board;
    evalq74::session::BoardSession session;
    TComm32 &comm;
    BoardLink &link;
    BoardLinkExchange exchange;
};

// Puts the whole state in one line, so that a row also checks the fields an operation must leave
// alone. Numbers print without trailing zeros, hence 0 and 0.165.
QString fieldsText(const DriverFieldValues &f)
{
    return QStringLiteral("CS=%1 MinIdx=%2 FTMin=%3 FTMax=%4 SV=%5 uSteps=%6 DEdge=%7 V=%8")
        .arg(f.CurrentScale)
        .arg(f.CurrentMinIndex)
        .arg(f.FTMin)
        .arg(f.FTMax)
        .arg(f.SenseVoltage)
        .arg(f.MotorMicroSteps)
        .arg(int(f.DoubleEdge))
        .arg(f.ActualVelocity);
}

const ParameterField &fieldFor(const QString &control)
{
    const auto *f = FieldByControl(control.toStdString());
    if (!f)
        qFatal("no field for %s", qPrintable(control));
    return *f;
}

// Drops bytes 0 and 3 and the checksum, which the register tests don't compare; stepDir() covers
// them by building the whole frame again.
SentList sentOf(const std::vector<CommandDatagram> &frames)
{
    SentList list;
    for (const auto &d : frames)
        list.append({d[1], d[2], DatagramLongValue(d)});
    return list;
}

// Lists are compared as text because Sent has no equality operator and because a failed QCOMPARE
// then prints both sequences, for example (5,5,1000) (1,0,-500).
QString describe(const SentList &list)
{
    QStringList parts;
    for (const auto &s : list)
        parts << QStringLiteral("(%1,%2,%3)").arg(s.command).arg(s.type).arg(s.value);
    return parts.join(' ');
}

} // namespace

// addColumn and QFETCH need these types known to Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(FieldCases)
Q_DECLARE_METATYPE(SentList)
Q_DECLARE_METATYPE(RegisterId)
Q_DECLARE_METATYPE(StepDirOperation)

class TestRegisterLink : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test doesn't run a slot ending in _data as a test, so this is purely the table that the
    // Get and Set tests share.
    void registerExchanges_data();
    void getRegister();
    void getRegister_data() { registerExchanges_data(); }
    void setRegister();
    void setRegister_data() { registerExchanges_data(); }
    void lwtBothWays();
    void getKeepingEdits_data();
    void getKeepingEdits();
    void noReplyEndsTheOperation_data();
    void noReplyEndsTheOperation();
    void stepDir_data();
    void stepDir();
    void stepDirNoReply();
    void clockSelect_data();
    void clockSelect();
};

// One table serves both directions: a row's values are preset on the board for a Get and in the
// controls for a Set, and the same follow-up text must result. The state starts from zeros, so a
// non-zero entry in that text comes from the operation.
void TestRegisterLink::registerExchanges_data()
{
    QTest::addColumn<RegisterId>("reg");
    QTest::addColumn<FieldCases>("fields");
    QTest::addColumn<QString>("followUp");

    // The microstep count is two to the power of the list index: MRES 5 gives 32.
    QTest::newRow("DRVCTRL") << RegisterId::DrvCtrl
                             << FieldCases{{160, "CheckDrvCtrlIntpol", 0},
                                           {161, "CheckDrvCtrlDEdge", 1},
                                           {140, "CbDrvCtrlMRes", 5}}
                             << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=32 DEdge=1 V=0";
    QTest::newRow("CHOPCONF") << RegisterId::ChopConf
                              << FieldCases{{162, "CbChopConfTbl", 3},
                                            {167, "EditChopConfTOff", 9},
                                            {184, "CheckChopConfRndTf", 1},
                                            {185, "CbChopConfCSync", 1},
                                            {186, "CbChopConfCDir", 1},
                                            {187, "CheckChopConfNoSlowDecay", 1},
                                            {188, "EditChopConfHyst", 47}}
                              << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0 V=0";
    QTest::newRow("FTCONF") << RegisterId::FtConf
                            << FieldCases{{168, "CbFtConfFTIMin", 1},
                                          {169, "CbFtConfFTDN", 2},
                                          {170, "EditFtConfFTMax", 11},
                                          {171, "CbFtConfFTUP", 3},
                                          {172, "EditFtConfFTMin", 6}}
                            << "CS=0 MinIdx=1 FTMin=6 FTMax=11 SV=0 uSteps=0 DEdge=0 V=0";
    // -17 checks that a negative value survives in both directions. The current scale, parameter
    // 6, comes last and reaches CS unchanged because 22 is within its range.
    QTest::newRow("LWCSCONF") << RegisterId::LwsConf
                              << FieldCases{{173, "CheckLWSConfSFilt", 1},
                                            {174, "EditLWSConfLWT", -17},
                                            {189, "CheckLWSConfSSpd", 1},
                                            {6, "EditLWSConfCurrentScale", 22}}
                              << "CS=22 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0 V=0";
    QTest::newRow("DRVCONF") << RegisterId::DrvConf
                             << FieldCases{{175, "CbDrvConfSLPH", 2},
                                           {176, "CbDrvConfSLPL", 3},
                                           {177, "CheckDrvConfDisS2G", 1},
                                           {178, "CbDrvConfTS2G", 2},
                                           {179, "CbDrvConfVSense", 1},
                                           {183, "CheckDrvConfSDOff", 1}}
                             << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0.165 uSteps=0 DEdge=0 V=0";
}

void TestRegisterLink::getRegister()
{
    QFETCH(RegisterId, reg);
    QFETCH(FieldCases, fields);
    QFETCH(QString, followUp);

    BoardOnPty line;
    for (const auto &f : fields)
        line.board.SetParameter(std::uint8_t(f.parameter), f.sent);
    ValueHolderControls controls;
    AddWindowControls(controls);
    DriverFieldValues state;

    GetRegister(reg, line.exchange, controls, state.Refs());

    SentList expected;
    for (const auto &f : fields)
        expected.append({cmdReadParameter, f.parameter, 0});
    QCOMPARE(describe(sentOf(line.received())), describe(expected));
    for (const auto &f : fields)
        QCOMPARE(FieldControlValue(controls, fieldFor(f.control)), f.sent);
    QCOMPARE(fieldsText(state), followUp);
    QVERIFY(line.link.TrackingEnabled());
    // After a successful Get the link's index stands at 180, which is none of the parameters in
    // the table: the operation doesn't leave it on the field it read last.
    QCOMPARE(line.link.ActualParameterIndex(), std::uint8_t(180));
}

// The mirror of getRegister(): the values start in the controls and the board must hold them
// afterwards. List indexes, checkboxes and number edits all travel as plain integers.
void TestRegisterLink::setRegister()
{
    QFETCH(RegisterId, reg);
    QFETCH(FieldCases, fields);
    QFETCH(QString, followUp);

    BoardOnPty line;
    ValueHolderControls controls;
    AddWindowControls(controls);
    for (const auto &f : fields)
        SetFieldControlValue(controls, fieldFor(f.control), f.sent);
    DriverFieldValues state;

    SetRegister(reg, line.exchange, controls, state.Refs());

    SentList expected;
    for (const auto &f : fields)
        expected.append({cmdWriteParameter, f.parameter, f.sent});
    QCOMPARE(describe(sentOf(line.received())), describe(expected));
    for (const auto &f : fields)
        QCOMPARE(line.board.Parameter(std::uint8_t(f.parameter)), f.sent);
    QCOMPARE(fieldsText(state), followUp);
    QVERIFY(line.link.TrackingEnabled());
}

void TestRegisterLink::lwtBothWays()
{
    BoardOnPty line;
    ValueHolderControls controls;
    AddWindowControls(controls);
    DriverFieldValues state;

    controls.SetIntegerValue("EditLWSConfLWT", -64);
    SetRegister(RegisterId::LwsConf, line.exchange, controls, state.Refs());
    const auto frames = line.received();
    QCOMPARE(frames.size(), std::size_t(4));
    // A byte takes three characters in the formatted frame, so offset 12 is byte 4 and eleven
    // characters cover the four value bytes. -64 is FF FF FF C0. LWT is the second of the four
    // fields, hence frame 1.
    QCOMPARE(QString::fromStdString(FormatDatagram(frames[1])).mid(12, 11), QString("FF FF FF C0"));

    // Overwritten so that the -64 below has to come from the board and not from what was entered
    // earlier.
    controls.SetIntegerValue("EditLWSConfLWT", 0);
    GetRegister(RegisterId::LwsConf, line.exchange, controls, state.Refs());
    QCOMPARE(controls.IntegerValue("EditLWSConfLWT"), -64);

    // 0x40 is 64, one above LWT's upper end of 63, and 40 lies above the current scale's 31. The
    // controls limit both, and the state takes the limited 31 and not the board's 40, so it agrees
    // with the display.
    line.board.SetParameter(174, 0x40);
    line.board.SetParameter(6, 40);
    GetRegister(RegisterId::LwsConf, line.exchange, controls, state.Refs());
    QCOMPARE(controls.IntegerValue("EditLWSConfLWT"), 63);
    QCOMPARE(controls.IntegerValue("EditLWSConfCurrentScale"), 31);
    QCOMPARE(state.CurrentScale, 31u);
}

// answered is the number of requests the board still replies to. The next request is sent too and
// meets silence, so sentParameters has one entry more: two replies in CHOPCONF give 162, 167 and
// the unanswered 184.
void TestRegisterLink::noReplyEndsTheOperation_data()
{
    QTest::addColumn<RegisterId>("reg");
    QTest::addColumn<bool>("isGet");
    QTest::addColumn<int>("answered");
    QTest::addColumn<QList<int>>("sentParameters");
    QTest::addColumn<QString>("fieldsAfter");

    QTest::newRow("CHOPCONF Set, third field") << RegisterId::ChopConf << false << 2 << QList<int>{162, 167, 184}
                                               << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0 V=0";
    // FTIMIN's index reaches the state as soon as its own reply is in. The two limits come from
    // later fields, 170 and 172, which are not asked for once 169 goes unanswered, so they stay 0.
    QTest::newRow("FTCONF Get keeps FTIMIN's index") << RegisterId::FtConf << true << 1 << QList<int>{168, 169}
                                                     << "CS=0 MinIdx=1 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0 V=0";
    QTest::newRow("LWCSCONF Get, last field") << RegisterId::LwsConf << true << 3 << QList<int>{173, 174, 189, 6}
                                              << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0 V=0";
    QTest::newRow("DRVCTRL Set, first field") << RegisterId::DrvCtrl << false << 0 << QList<int>{160}
                                              << "CS=0 MinIdx=0 FTMin=0 FTMax=0 SV=0 uSteps=0 DEdge=0 V=0";
}

// shown lists what the controls hold after the Get, in the order INTPOL, DEDGE, MRES; unsent names
// those that then differ from the board. An empty edit means the user changed nothing.
void TestRegisterLink::getKeepingEdits_data()
{
    // The board held INTPOL 0, DEDGE 0, MRES 3 when it went; it returns with 0, 1, 5.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("editValue");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QStringList>("unsent");
    QTest::newRow("no edit: the board's values") << "" << 0 << false << QList<int>{0, 1, 5} << QStringList{};
    // The user's 2 wins over the board's 5 in the list, and because the two differ the field
    // counts as unsent.
    QTest::newRow("an edited list keeps the user's value")
        << "CbDrvCtrlMRes" << 2 << false << QList<int>{0, 1, 2} << QStringList{"CbDrvCtrlMRes"};
    QTest::newRow("an edit the returned board holds is sent")
        << "CheckDrvCtrlDEdge" << 1 << false << QList<int>{0, 1, 5} << QStringList{};
    // With everything marked, the Get replaces none of the controls. INTPOL is missing from the
    // unsent names because its 0 equals the board's; 0 against 1 and 3 against 5 remain.
    QTest::newRow("a loaded file's values, unsent whatever they are")
        << "" << 0 << true << QList<int>{0, 0, 3} << QStringList{"CheckDrvCtrlDEdge", "CbDrvCtrlMRes"};
}

// Acts out a disconnection in steps whose order matters: the controls show the last reported
// values, these are recorded, the user edits or loads a file, and then the board comes back with
// other values.
void TestRegisterLink::getKeepingEdits()
{
    QFETCH(QString, edit);
    QFETCH(int, editValue);
    QFETCH(bool, loaded);
    QFETCH(QList<int>, shown);
    QFETCH(QStringList, unsent);
    const QStringList names{"CheckDrvCtrlIntpol", "CheckDrvCtrlDEdge", "CbDrvCtrlMRes"};

    BoardOnPty line;
    ValueHolderControls controls;
    AddWindowControls(controls);
    ReportedValues reported;
    const QList<int> left{0, 0, 3};
    for (qsizetype i = 0; i < names.size(); ++i)
        SetFieldControlValue(controls, fieldFor(names[i]), left[i]);
    // Records 0, 0, 3 as the board's last report. The edit has to follow this call, or it would
    // itself be recorded as reported and no longer count as an edit.
    reported.Reported(RegisterId::DrvCtrl, controls);
    if (!edit.isEmpty())
        SetFieldControlValue(controls, fieldFor(edit), editValue);
    if (loaded)
        reported.MarkAllUnsent();
    line.board.SetParameter(160, 0);
    line.board.SetParameter(161, 1);
    line.board.SetParameter(140, 5);

    DriverFieldValues state;
    GetRegisterKeepingEdits(RegisterId::DrvCtrl, line.exchange, controls, state.Refs(), reported);
    QList<int> after;
    QStringList marked;
    for (const QString &name : names) {
        after << FieldControlValue(controls, fieldFor(name));
        if (reported.Unsent(fieldFor(name), controls))
            marked << name;
    }
    QCOMPARE(after, shown);
    QCOMPARE(marked, unsent);
    // All three were read, and the follow-up saw what the controls show.
    QCOMPARE(sentOf(line.received()).size(), qsizetype{3});
    // In the loaded row the board holds 1 but the control keeps 0, so DoubleEdge has to be false
    // there.
    QCOMPARE(state.DoubleEdge, shown[1] == 1);
    QVERIFY(line.link.TrackingEnabled());
}

// Board and controls start from different values, 1 against 0 or 2, so either side tells field by
// field which exchanges took place before the board fell silent.
void TestRegisterLink::noReplyEndsTheOperation()
{
    QFETCH(RegisterId, reg);
    QFETCH(bool, isGet);
    QFETCH(int, answered);
    QFETCH(QList<int>, sentParameters);
    QFETCH(QString, fieldsAfter);

    BoardOnPty line;
    for (const auto &f : FieldsOf(reg))
        line.board.SetParameter(f.parameter, 1);
    ValueHolderControls controls;
    AddWindowControls(controls);
    // Distinct from the board's 1 so a field that was neither read nor written shows.
    for (const auto &f : FieldsOf(reg))
        SetFieldControlValue(controls, f, f.encoding == FieldEncoding::CheckBox ? 0 : 2);
    // Starting this list at 0 means that the MinIdx=1 expected in the FTCONF row can only stem
    // from the board's reply.
    controls.SetListIndex("CbFtConfFTIMin", 0);
    DriverFieldValues state;
    BoardFaults faults;
    faults.StopAfterRequests = std::uint32_t(answered);
    line.board.SetFaults(faults);

    try {
        if (isGet)
            GetRegister(reg, line.exchange, controls, state.Refs());
        else
            SetRegister(reg, line.exchange, controls, state.Refs());
        QFAIL("the operation did not fail");
    } catch (const BoardError &e) {
        QCOMPARE(QString(e.what()), QString("The board does not respond!"));
    }

    QList<int> sent;
    for (const auto &d : line.received())
        sent << d[2];
    QCOMPARE(sent, sentParameters);
    // Tracking is on after a successful operation and must be off after a failed one.
    QVERIFY(!line.link.TrackingEnabled());
    QCOMPARE(fieldsText(state), fieldsAfter);
    const auto fields = FieldsOf(reg);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The request at position answered was received but not carried out, so it counts as not
        // exchanged: with two replies, fields 0 and 1 have changed and field 2 has not.
        const bool exchanged = int(i) < answered;
        const int untouched = fields[i].encoding == FieldEncoding::CheckBox ? 0 : 2;
        if (isGet) {
            // Fields read before the failure show the board's value; the rest keep theirs.
            if (fields[i].control != "CbFtConfFTIMin")
                QCOMPARE(FieldControlValue(controls, fields[i]), exchanged ? 1 : untouched);
        } else {
            QCOMPARE(line.board.Parameter(fields[i].parameter), exchanged ? untouched : 1);
        }
    }
}

// The three inputs are texts because the edits can hold something that isn't a number. Velocity 77
// with caption 0 means untouched: both are the values from before the operation.
void TestRegisterLink::stepDir_data()
{
    QTest::addColumn<StepDirOperation>("op");
    QTest::addColumn<QString>("acceleration");
    QTest::addColumn<QString>("velocity");
    QTest::addColumn<QString>("position");
    QTest::addColumn<SentList>("sent");
    QTest::addColumn<QString>("lastFrame");
    QTest::addColumn<int>("actualVelocity");
    QTest::addColumn<QString>("rps");
    QTest::addColumn<QString>("refusal");

    const auto none = QString();
    // The acceleration (5,5) goes out before the rotate command. -500 is FF FF FE 0C in the value
    // bytes, and the last byte is the low byte of the sum of the eight before it: 30A hexadecimal,
    // so 0A.
    QTest::newRow("rotate reverse") << StepDirOperation::Rotate << "1000" << "-500" << "0"
                                    << SentList{{5, 5, 1000}, {1, 0, -500}} << "01 01 00 00 FF FF FE 0C 0A" << -500
                                    << "-0.078" << none;
    QTest::newRow("rotate with acceleration 0") << StepDirOperation::Rotate << "0" << "6400" << "0"
                                                << SentList{{5, 5, 0}, {1, 0, 6400}} << none << 6400 << "1.000" << none;
    QTest::newRow("stop with acceleration 0") << StepDirOperation::Stop << "0" << "6400" << "0"
                                              << SentList{{5, 5, 65535}, {3, 0, 0}} << none << 0 << "0.000" << none;
    QTest::newRow("stop with acceleration") << StepDirOperation::Stop << "2500" << "6400" << "0"
                                            << SentList{{5, 5, 2500}, {3, 0, 0}} << none << 0 << "0.000" << none;
    // Stop treats an empty acceleration like 0 and sends 65535 for both, while Rotate sends a 0 as
    // it is and refuses the empty text.
    QTest::newRow("stop with an emptied acceleration still stops")
        << StepDirOperation::Stop << "" << "6400" << "0" << SentList{{5, 5, 65535}, {3, 0, 0}} << none << 0 << "0.000"
        << none;
    // A move writes velocity (5,4) and acceleration (5,5) before the position, so the board has
    // both when the move command arrives. The type of command 4 tells absolute, 0, from relative,
    // 1.
    QTest::newRow("move absolute") << StepDirOperation::MoveAbs << "500" << "-700" << "12345"
                                   << SentList{{5, 4, -700}, {5, 5, 500}, {4, 0, 12345}} << none << -700 << "-0.109"
                                   << none;
    QTest::newRow("move relative -1") << StepDirOperation::MoveRel << "500" << "1000" << "-1"
                                      << SentList{{5, 4, 1000}, {5, 5, 500}, {4, 1, -1}} << "01 04 01 00 FF FF FF FF 02"
                                      << 1000 << "0.156" << none;
    // Enable and disable differ only in the value, 1 or 0, and leave velocity and caption as they
    // were.
    QTest::newRow("enable") << StepDirOperation::Enable << "0" << "0" << "0" << SentList{{64, 0, 1}} << none << 77
                            << "0" << none;
    QTest::newRow("disable") << StepDirOperation::Disable << "0" << "0" << "0" << SentList{{64, 0, 0}} << none << 77
                             << "0" << none;
    QTest::newRow("emptied velocity refuses rotate")
        << StepDirOperation::Rotate << "100" << "" << "0" << SentList{} << none << 77 << "0"
        << "The velocity is not a whole number!";
    QTest::newRow("emptied acceleration refuses rotate")
        << StepDirOperation::Rotate << "" << "100" << "0" << SentList{} << none << 77 << "0"
        << "The acceleration is not a whole number!";
    QTest::newRow("lone minus refuses a move") << StepDirOperation::MoveAbs << "100" << "100" << "-" << SentList{}
                                               << none << 77 << "0" << "The position is not a whole number!";
    // 1e3 is refused although floating-point notation would read it as 1000: the text has to be a
    // plain whole number.
    QTest::newRow("letters in the velocity refuse a move")
        << StepDirOperation::MoveRel << "100" << "1e3" << "5" << SentList{} << none << 77 << "0"
        << "The velocity is not a whole number!";
}

void TestRegisterLink::stepDir()
{
    QFETCH(StepDirOperation, op);
    QFETCH(QString, acceleration);
    QFETCH(QString, velocity);
    QFETCH(QString, position);
    QFETCH(SentList, sent);
    QFETCH(QString, lastFrame);
    QFETCH(int, actualVelocity);
    QFETCH(QString, rps);
    QFETCH(QString, refusal);

    BoardOnPty line;
    ValueHolderControls controls;
    AddWindowControls(controls);
    controls.SetText("EditStepDirAcceleration", acceleration);
    controls.SetText("EditStepDirVelocity", velocity);
    controls.SetText("EditStepDirPosition", position);
    controls.SetText("CbMotorFullSteps", "600");
    DriverFieldValues state;
    state.MotorMicroSteps = 16;
    state.ActualVelocity = 77;

    const auto result = RunStepDir(op, line.exchange, controls, state.Refs());

    // RunStepDir returns a text when it refuses and no value when it has run, so the empty default
    // lets one column describe both outcomes.
    QCOMPARE(result.value_or(QString()), refusal);
    const auto frames = line.received();
    QCOMPARE(describe(sentOf(frames)), describe(sent));
    // Rebuilt with 1 in byte 0 and 0 in byte 3, the frame must match byte for byte, which covers
    // the parts describe() doesn't show.
    for (const auto &d : frames)
        QCOMPARE(d, BuildCommandDatagram(1, d[1], d[2], 0, DatagramLongValue(d)));
    if (!lastFrame.isEmpty())
        QCOMPARE(QString::fromStdString(FormatDatagram(frames.back())), lastFrame);
    QCOMPARE(state.ActualVelocity, actualVelocity);
    QCOMPARE(controls.Caption("StaticMotorRPS"), rps);
    QCOMPARE(line.link.TrackingEnabled(), refusal.isEmpty());
}

// The velocity write is answered, the acceleration write is not, and the position command never
// goes out. The state must not show a new velocity for a move that didn't start, even though the
// board accepted the first write.
void TestRegisterLink::stepDirNoReply()
{
    BoardOnPty line;
    ValueHolderControls controls;
    AddWindowControls(controls);
    controls.SetText("EditStepDirVelocity", "1000");
    DriverFieldValues state;
    state.MotorMicroSteps = 16;
    BoardFaults faults;
    faults.StopAfterRequests = 1;
    line.board.SetFaults(faults);

    QVERIFY_THROWS_EXCEPTION(BoardError, RunStepDir(StepDirOperation::MoveAbs, line.exchange, controls, state.Refs()));
    QCOMPARE(line.received().size(), std::size_t(2));
    QCOMPARE(state.ActualVelocity, 0);
    QCOMPARE(controls.Caption("StaticMotorRPS"), QString("0"));
    QVERIFY(!line.link.TrackingEnabled());
}

// The list index itself travels as the value, 5 for 500 kHz. -1 is the index of a list without a
// selection and must not reach the board.
void TestRegisterLink::clockSelect_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<SentList>("sent");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("16 MHz") << 0 << SentList{{65, 0, 0}} << QString();
    QTest::newRow("500 kHz") << 5 << SentList{{65, 0, 5}} << QString();
    QTest::newRow("no selection sends nothing") << -1 << SentList{} << "No clock frequency is selected!";
}

void TestRegisterLink::clockSelect()
{
    QFETCH(int, index);
    QFETCH(SentList, sent);
    QFETCH(QString, refusal);

    BoardOnPty line;
    ValueHolderControls controls;
    AddWindowControls(controls);
    controls.SetListIndex("CbClockFreq", index);
    DriverFieldValues state;

    const auto result = RunStepDir(StepDirOperation::ClockSelect, line.exchange, controls, state.Refs());

    QCOMPARE(result.value_or(QString()), refusal);
    QCOMPARE(describe(sentOf(line.received())), describe(sent));
    if (refusal.isEmpty())
        QCOMPARE(line.board.WithEngine([](BoardEngine &e) { return e.ClockIndex(); }), index);
}

// A QCoreApplication is enough because the controls are value holders, so the test needs no
// display. The moc output is included below because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestRegisterLink)
#include "tst_register_link.moc"
