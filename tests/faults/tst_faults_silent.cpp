// A board that stops answering, end to end: the real window on the simulated board behind a
// pseudo-terminal. Each register operation (the open's reads, a Get, a Set, a configuration's
// load) ends with the no-reply error within its bound, the polling keeps asking without a word,
// and the window goes on painting and taking input, then works again once the board answers.
// The motor commands' share is tst_faults_silent_motor.
#include "tests/faults/silent_operation.h"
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
    void registerOperationEndsWithNoResponse_data();
    void registerOperationEndsWithNoResponse();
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

void TestFaultsSilent::registerOperationEndsWithNoResponse_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("value");

    // The first datagram of each operation is the one left unanswered; -1: any value.
    QTest::newRow("opening: the first register read") << "open" << int(cmdReadParameter) << 160 << 0;
    QTest::newRow("DRVCTRL Get") << "BtnDrvCtrlGet" << int(cmdReadParameter) << 160 << 0;
    QTest::newRow("CHOPCONF Set") << "BtnChopConfSet" << int(cmdWriteParameter) << 162 << -1;
    QTest::newRow("configuration load: DRVCTRL's INTPOL first") << "load" << int(cmdWriteParameter) << 160 << -1;
}

void TestFaultsSilent::registerOperationEndsWithNoResponse()
{
    QFETCH(QString, operation);
    QFETCH(int, command);
    QFETCH(int, type);
    QFETCH(int, value);
    OperationEndsWithNoResponse(dir_, operation, command, type, value);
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

