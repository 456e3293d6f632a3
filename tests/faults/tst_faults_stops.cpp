// A board that stops answering in the middle of a register Get or of a configuration load's
// five Sets: the real window on the simulated board behind a pseudo-terminal. The operation
// ends at the unanswered request with the no-reply error, what came before it stays, nothing
// after it is sent, and the next operation after the board recovers works.
#include "tests/faults/fault_support.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "app/form_controls.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace evalq74::test;

using namespace faults;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;

class TestFaultsStops : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void boardStopsInRegisterGet_data();
    void boardStopsInRegisterGet();
    void boardStopsInLoad_data();
    void boardStopsInLoad();
};

void TestFaultsStops::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}

void TestFaultsStops::boardStopsInRegisterGet_data()
{
    QTest::addColumn<int>("answered");
    QTest::newRow("at TBL, the first field") << 0;
    QTest::newRow("at CSYNC, the fourth") << 3;
    QTest::newRow("at HYST, the last") << 6;
}

void TestFaultsStops::boardStopsInRegisterGet()
{
    QFETCH(int, answered);

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    PinAll(live.Board, Before);
    QVERIFY(OpenAndSettle(live));
    PinRegister(live.Board, RegisterId::ChopConf, After);
    Quiesce(live);
    BoardFaults stops;
    stops.StopAfterRequests = static_cast<std::uint32_t>(answered);
    live.Board.SetFaults(stops);

    QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);
    QCOMPARE(live.Errors, QStringList{NoResponse});

    // The fields read before the silence show the board's values, the rest what they showed;
    // the Get ended at the unanswered read.
    const auto fields = FieldsOf(RegisterId::ChopConf);
    for (int i = 0; i < int(fields.size()); ++i)
        QCOMPARE(ShownValue(w, fields[i]), FieldValue(fields[i], i < answered ? After : Before));
    const std::vector<CommandDatagram> sent = live.Board.ReceivedCommands();
    QCOMPARE(sent.size(), std::size_t(answered + 1));
    for (int i = 0; i <= answered; ++i) {
        QCOMPARE(int(sent[i][1]), int(cmdReadParameter));
        QCOMPARE(int(sent[i][2]), int(fields[i].parameter));
    }
    QTRY_VERIFY(PollingStopped(w));
    LiveWindow::Run(600);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t(answered + 1));

    live.Board.SetFaults({});
    live.Errors.clear();
    QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);
    QVERIFY(live.Errors.isEmpty());
    QVERIFY2(RegisterMismatches(w, RegisterId::ChopConf, After).isEmpty(),
             qPrintable(Joined(RegisterMismatches(w, RegisterId::ChopConf, After))));
    live.Board.SetParameter(180, 9);
    live.Board.SetParameter(206, 99);
    QVERIFY(PollingShows(live, 9, 99));
}

void TestFaultsStops::boardStopsInLoad_data()
{
    QTest::addColumn<int>("answered");
    QTest::newRow("at DRVCTRL's second field") << 1;
    QTest::newRow("at FTCONF's third field") << 12;
    QTest::newRow("at DRVCONF's last field") << 24;
}

void TestFaultsStops::boardStopsInLoad()
{
    QFETCH(int, answered);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("bench.Q74");
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog &) { return std::optional<QString>(file); });

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    PinAll(live.Board, Before);
    QVERIFY(OpenAndSettle(live));
    // A file with other values than the window and the board hold.
    for (const ParameterField &field : ParameterMap)
        ShowValue(w, field, After);
    Action(w, "ItemFileSave")->trigger();
    QVERIFY(QFile::exists(file));
    for (const ParameterField &field : ParameterMap)
        ShowValue(w, field, Before);

    Quiesce(live);
    BoardFaults stops;
    stops.StopAfterRequests = static_cast<std::uint32_t>(answered);
    live.Board.SetFaults(stops);
    Action(w, "ItemFileLoad")->trigger();
    QCOMPARE(live.Errors, QStringList{NoResponse});

    // Every control shows the file; the board got the fields up to the failing one, in
    // register order, and nothing after it.
    QStringList wrong;
    for (const RegisterInfo &reg : Registers)
        wrong << RegisterMismatches(w, reg.id, After);
    QVERIFY2(wrong.isEmpty(), qPrintable(Joined(wrong)));
    const std::vector<CommandDatagram> sent = live.Board.ReceivedCommands();
    QCOMPARE(sent.size(), std::size_t(answered + 1));
    for (int i = 0; i <= answered; ++i) {
        QCOMPARE(int(sent[i][1]), int(cmdWriteParameter));
        QCOMPARE(int(sent[i][2]), int(ParameterMap[i].parameter));
        QCOMPARE(DatagramLongValue(sent[i]), FieldValue(ParameterMap[i], After));
    }
    for (int i = 0; i < int(ParameterMap.size()); ++i)
        QCOMPARE(live.Board.Parameter(ParameterMap[i].parameter),
                 FieldValue(ParameterMap[i], i < answered ? After : Before));
    QTRY_VERIFY(PollingStopped(w));
    LiveWindow::Run(600);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t(answered + 1));

    // The board answers again: the Set of the register that failed writes the file's values.
    live.Board.SetFaults({});
    live.Errors.clear();
    const RegisterInfo &failed = Registers[static_cast<std::size_t>(ParameterMap[answered].reg)];
    QPushButton *set = w.findChild<QPushButton *>(QString::fromUtf8(failed.setButton.data(), int(failed.setButton.size())));
    QVERIFY(set);
    QTest::mouseClick(set, Qt::LeftButton);
    QVERIFY(live.Errors.isEmpty());
    for (const ParameterField &field : FieldsOf(failed.id))
        QCOMPARE(live.Board.Parameter(field.parameter), FieldValue(field, After));
    live.Board.SetParameter(180, 12);
    live.Board.SetParameter(206, 120);
    QVERIFY(PollingShows(live, 12, 120));
}

QTEST_MAIN(TestFaultsStops)
#include "tst_faults_stops.moc"

