// A board that stops answering, end to end: the real window on the simulated board behind a
// pseudo-terminal. Every operation the user starts ends with the no-reply error within its
// bound, the polling keeps asking without a word, and the window goes on painting and taking
// input, then works again once the board answers.
#include "tests/faults/fault_support.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "app/form_controls.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "platform/tick_counter.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace evalq74::test;

using namespace faults;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::platform;

class TestFaultsSilent : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyOperationEndsWithNoResponse_data();
    void everyOperationEndsWithNoResponse();
    void pollingAsksAgainQuietly();

private:
    QTemporaryDir dir_;
};

void TestFaultsSilent::init()
{
    QVERIFY(dir_.isValid());
}

void TestFaultsSilent::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}

void TestFaultsSilent::everyOperationEndsWithNoResponse_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("value");

    // The first datagram of each operation is the one left unanswered; -1: any value.
    QTest::newRow("opening: the first register read") << "open" << int(cmdReadParameter) << 160 << 0;
    QTest::newRow("DRVCTRL Get") << "BtnDrvCtrlGet" << int(cmdReadParameter) << 160 << 0;
    QTest::newRow("CHOPCONF Set") << "BtnChopConfSet" << int(cmdWriteParameter) << 162 << -1;
    QTest::newRow("Step/Dir Run: acceleration first") << "BtnStepDirRun" << int(cmdWriteParameter) << 5 << -1;
    QTest::newRow("Step/Dir Stop") << "BtnStepDirStop" << int(cmdWriteParameter) << 5 << -1;
    QTest::newRow("Step/Dir Move (rel): velocity first") << "BtnStepDirMoveRel" << int(cmdWriteParameter) << 4 << -1;
    QTest::newRow("Step/Dir Enable") << "BtnStepDirEnable" << int(cmdDriverEnable) << 0 << 1;
    QTest::newRow("clock list, chosen by key") << "CbClockFreq" << int(cmdClockSelect) << 0 << 1;
    QTest::newRow("DRVSTATUS Reset: disable first") << "BtnDrvStatusReset" << int(cmdDriverEnable) << 0 << 0;
    QTest::newRow("configuration load: DRVCTRL's INTPOL first") << "load" << int(cmdWriteParameter) << 160 << -1;
}

void TestFaultsSilent::everyOperationEndsWithNoResponse()
{
    QFETCH(QString, operation);
    QFETCH(int, command);
    QFETCH(int, type);
    QFETCH(int, value);

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString file = dir_.filePath("settings.Q74");
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog &) { return std::optional<QString>(file); });

    std::function<void()> start;
    if (operation == "open") {
        start = [&] { live.BoardItem()->trigger(); };
    } else {
        QVERIFY(live.Open());
        QVERIFY(live.WaitForCommands(27));
        if (operation == "load") {
            Action(w, "ItemFileSave")->trigger();
            QVERIFY(QFile::exists(file));
            start = [&] { Action(w, "ItemFileLoad")->trigger(); };
        } else if (operation == "CbClockFreq") {
            Widget<QComboBox>(w, "CbClockFreq")->setFocus();
            start = [&] { QTest::keyClick(Widget<QComboBox>(w, "CbClockFreq"), Qt::Key_Down); };
        } else {
            QPushButton *button = w.findChild<QPushButton *>(operation);
            QVERIFY(button);
            start = [button] { QTest::mouseClick(button, Qt::LeftButton); };
        }
    }
    QVERIFY(live.Errors.isEmpty());

    BoardFaults silent;
    silent.NeverAnswer = true;
    live.Board.SetFaults(silent);
    live.Board.ClearReceived();

    {
        PaintCounter paints(Widget<evalq74::app::PaintBox>(w, "PBGraph"));
        RepaintRequests requests(Widget<evalq74::app::PaintBox>(w, "PBGraph"));
        const std::uint32_t begin = TickCountMs();
        start();
        const std::uint32_t took = ElapsedMs(begin, TickCountMs());

        QCOMPARE(live.Errors, QStringList{NoResponse});
        QVERIFY2(took > BoardLink::ReplyTimeoutMs && took < OperationCeilingMs,
                 qPrintable(QStringLiteral("the operation took %1 ms").arg(took)));
        // The window went on painting while the operation waited.
        QVERIFY2(paints.Count >= 2, qPrintable(QStringLiteral("%1 paints").arg(paints.Count)));
    }
    QVERIFY(live.Dialogs.empty());

    // Only the operation's first datagram went out: it ended at the unanswered one.
    const std::vector<CommandDatagram> user = UserCommands(live.Board.ReceivedCommands());
    QCOMPARE(user.size(), std::size_t{1});
    QCOMPARE(int(user[0][1]), command);
    QCOMPARE(int(user[0][2]), type);
    if (value >= 0)
        QCOMPARE(DatagramLongValue(user[0]), value);

    // The polling stays off, and the caption says so; the port stays open with its controls.
    QTRY_VERIFY(PollingStopped(w));
    const QString named = QStringLiteral("KVXQ74-EVAL - V1.06 - ") + QString::fromStdString(live.Board.SlavePath()).mid(5);
    const std::size_t sent = live.Board.ReceivedCount();
    QVERIFY(LiveWindow::WaitUntil([&] { return w.windowTitle() == named + " (polling stopped)"; }, 1000));
    LiveWindow::Run(600);
    QCOMPARE(w.windowTitle(), named + " (polling stopped)");
    QCOMPARE(live.Board.ReceivedCount(), sent);
    QVERIFY(PortOpen(w));
    QVERIFY(Action(w, "ItemInterfaceClose")->isEnabled());
    QVERIFY(Widget<QPushButton>(w, "BtnChopConfSet")->isEnabled());

    // The board answers again: the user types a value and the next Set takes it to the board,
    // and the polling runs again.
    live.Board.SetFaults({});
    live.Errors.clear();
    Widget<QTabWidget>(w, "PageControl")->setCurrentWidget(Widget<QWidget>(w, "TabChopConf"));
    Widget<evalq74::ui::IntSpinEdit>(w, "EditChopConfTOff")->setFocus();
    Widget<evalq74::ui::IntSpinEdit>(w, "EditChopConfTOff")->selectAll();
    QTest::keyClicks(Widget<evalq74::ui::IntSpinEdit>(w, "EditChopConfTOff"), "11");
    QCOMPARE(Widget<evalq74::ui::IntSpinEdit>(w, "EditChopConfTOff")->Value(), 11);
    live.Board.ClearReceived();
    QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfSet"), Qt::LeftButton);
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
    QCOMPARE(live.Board.Parameter(167), 11);
    QVERIFY(LiveWindow::WaitUntil([&] {
        const std::vector<int> reads = live.ReadTypes();
        return std::count(reads.begin(), reads.end(), 180) >= 2;
    }));
    QVERIFY(live.PollingRuns());
    QVERIFY(LiveWindow::WaitUntil([&] { return w.windowTitle() == named; }, 1000));
    QVERIFY(live.Errors.isEmpty());
}

void TestFaultsSilent::pollingAsksAgainQuietly()
{
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    live.Board.SetParameter(180, 11);
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([&] { return Widget<evalq74::app::StaticText>(w, "StaticDrvStatusFT")->text() == "11"; }));

    BoardFaults silent;
    silent.NeverAnswer = true;
    live.Board.SetFaults(silent);
    live.Board.ClearReceived();
    live.Board.SetParameter(180, 27);

    PaintCounter paints(Widget<evalq74::app::PaintBox>(w, "PBGraph"));
    {
        RepaintRequests requests(Widget<evalq74::app::PaintBox>(w, "PBGraph"));
        // At least two repeats of the request the board left unanswered, none of them sooner
        // than the poll's 500 ms give-up (the margin covers how late this loop notices one).
        std::vector<std::uint32_t> arrivals;
        QVERIFY(LiveWindow::WaitUntil([&] {
            while (arrivals.size() < live.Board.ReceivedCount())
                arrivals.push_back(TickCountMs());
            return arrivals.size() >= 3;
        }, 6000));
        for (std::size_t i = 1; i < arrivals.size(); ++i)
            QVERIFY2(ElapsedMs(arrivals[i - 1], arrivals[i]) >= 400,
                     qPrintable(QStringLiteral("asked again after %1 ms").arg(ElapsedMs(arrivals[i - 1], arrivals[i]))));
        // Input is taken while the polling waits.
        Widget<QTabWidget>(w, "PageControl")->setCurrentWidget(Widget<QWidget>(w, "TabStepDir"));
        Widget<evalq74::ui::IntSpinEdit>(w, "EditStepDirVelocity")->setFocus();
        Widget<evalq74::ui::IntSpinEdit>(w, "EditStepDirVelocity")->selectAll();
        QTest::keyClicks(Widget<evalq74::ui::IntSpinEdit>(w, "EditStepDirVelocity"), "1234");
        QCOMPARE(Widget<evalq74::ui::IntSpinEdit>(w, "EditStepDirVelocity")->Value(), 1234);
        LiveWindow::Run(200);
    }
    QVERIFY2(paints.Count >= 2, qPrintable(QStringLiteral("%1 paints").arg(paints.Count)));
    const std::vector<int> reads = live.ReadTypes();
    QVERIFY(reads.size() >= 3);
    QVERIFY2(std::all_of(reads.begin(), reads.end(), [&](int t) { return t == reads.front(); }),
             "the unanswered request is asked again, the cycle does not move on");
    QVERIFY(live.Errors.isEmpty());
    QVERIFY(live.Dialogs.empty());
    // Still polling, only unanswered: the caption does not say that the polling stopped.
    QVERIFY(!PollingStopped(w));

    // The board answers again: the cycle goes on from where it stood, with the board's values.
    live.Board.SetFaults({});
    QVERIFY(LiveWindow::WaitUntil([&] { return Widget<evalq74::app::StaticText>(w, "StaticDrvStatusFT")->text() == "27"; }));
    const std::size_t passes = ReadsOf(live.Board, 180);
    QVERIFY(LiveWindow::WaitUntil([&] { return ReadsOf(live.Board, 180) >= passes + 3; }));
    QVERIFY(live.Errors.isEmpty());
}

QTEST_MAIN(TestFaultsSilent)
#include "tst_faults_silent.moc"

