// The polling cycle of the real window against the simulated board over a pseudo-terminal.
#include "tests/status/live_window.h"
#include "tests/support/process_view.h"

#include "app/file_dialogs.h"
#include "app/form_controls.h"
#include "app/load_chart.h"
#include "status/display_pacer.h"
#include "status/polling_driver.h"
#include "status/tick_timer.h"
#include "link/comm32.h"
#include "platform/tick_counter.h"
#include "status/graph_painter.h"
#include "status/load_graph.h"
#include "ui/new_led.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScreen>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <vector>

using namespace evalq74::test;

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::status;
using namespace evalq74::platform;

// The lamp data tables carry this colour as a column type, and addColumn and QFETCH can only move
// types that the meta-type system knows.
Q_DECLARE_METATYPE(TNewLedColor)

namespace {

/// The read requests from the first 180 on, at most count of them.
std::vector<int> FromFirstPass(const std::vector<int> &types, std::size_t count)
{
    // Reads sent before the first 180 belong to a pass already under way and are dropped: {206,
    // 180, 206, 180} with count 2 gives {180, 206}. Without a 180 the result is empty.
    auto first = std::find(types.begin(), types.end(), 180);
    std::vector<int> pass(first, types.end());
    // A shorter list is left short, so comparing it with the expected one fails on its size.
    if (pass.size() > count)
        pass.resize(count);
    return pass;
}

/// Handles events until the board has answered a full pass that began after this call.
bool WaitForFullPass(LiveWindow &live)
{
    // Reads from earlier passes must go first, or an old 207 followed by an old 180 would end the
    // wait at once.
    live.Board.ClearReceived();
    return LiveWindow::WaitUntil([&] {
        const std::vector<int> types = live.ReadTypes();
        const auto lastStatus = std::find(types.begin(), types.end(), 207);
        // 207 is the last read of a pass on the DRVSTATUS tab, and a 180 behind it shows that the
        // cycle has moved past that answer. The register tabs do not ask for 207, so there this
        // wait would run into its timeout.
        return lastStatus != types.end() && std::find(lastStatus, types.end(), 180) != types.end();
    });
}

/// How many reads of parameter type the board received.
std::size_t ReadsOf(const LiveWindow &live, int type)
{
    const std::vector<int> types = live.ReadTypes();
    return std::size_t(std::count(types.begin(), types.end(), type));
}

/// The load graph as it is on the screen now, as last painted: taken from the window's
/// backing store, which a widget's grab would paint anew.
QImage GraphOnScreen(TFormEvalQ74Main &w)
{
    QWidget *graph = Widget<evalq74::app::PaintBox>(w, "PBGraph");
    const QPoint at = graph->mapTo(&w, QPoint(0, 0));
    return w.screen()->grabWindow(w.winId(), at.x(), at.y(), graph->width(), graph->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

/// The rightmost column of chart whose pixel in row is colour, or -1.
int RightmostIn(const QImage &chart, int row, const QColor &colour)
{
    for (int x = chart.width() - 1; x >= 0; --x)
        if (chart.pixel(x, row) == colour.rgb())
            return x;
    return -1;
}

/// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    // The counter is held by reference and must outlive this object. The caller may set it back to
    // zero to begin a new measurement.
    PaintCounter(QWidget *widget, int &paints) : paints_(paints) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_;
        // False passes the event on, so the widget still paints and the counting does not alter
        // what is measured.
        return false;
    }

private:
    int &paints_;
};

} // namespace

class TestPollingLive : public QObject {
    Q_OBJECT

private slots:
    void pollOrder_data();
    void pollOrder();
    void switchingTabsTakesEffectAtLoadWatch();
    void phaseLamps_data();
    void phaseLamps();
    void flagLamps_data();
    void flagLamps();
    void valuesAndGraphFollowTheBoard();
    void unansweredPollIsAskedAgain();
    void resetSendsDisableThenEnable();
    void resetWithoutAnswerStopsPolling();
    void timerRestsWithoutPort();
    void chartPaintsAtScreenRate();
    void everySampleLogged();
    void pacedBoardSamplesReachLogAndGraph();
    void restingAfterNoResponseUntilAGetResumes();
};

void TestPollingLive::pollOrder_data()
{
    QTest::addColumn<bool>("drvStatus");
    QTest::addColumn<bool>("paced");
    QTest::addColumn<std::vector<int>>("expected");

    // A pass is two reads on a register tab and five on the DRVSTATUS tab. Ten entries therefore
    // cover five passes or two, enough to show that the order repeats.
    const std::vector<int> registers{180, 206, 180, 206, 180, 206, 180, 206, 180, 206};
    const std::vector<int> drvStatus{180, 206, 182, 208, 207, 180, 206, 182, 208, 207};
    QTest::newRow("register tab") << false << false << registers;
    QTest::newRow("DRVSTATUS tab") << true << false << drvStatus;
    // Replies that take their time on the wire: the tick skips the ticks before them.
    QTest::newRow("register tab, board at wire rate") << false << true << registers;
    QTest::newRow("DRVSTATUS tab, board at wire rate") << true << true << drvStatus;
}

void TestPollingLive::pollOrder()
{
    QFETCH(bool, drvStatus);
    QFETCH(bool, paced);
    QFETCH(std::vector<int>, expected);

    BoardFaults faults;
    faults.PaceAtWireRate = paced;
    LiveWindow live(faults);
    Widget<QTabWidget>(live.Window, "PageControl")->setCurrentWidget(drvStatus ? Widget<QWidget>(live.Window, "TabDrvStatus") : Widget<QWidget>(live.Window, "TabChopConf"));
    QVERIFY(live.Open());
    live.Board.ClearReceived();
    QVERIFY(live.WaitForCommands(30));
    // Only reads of status parameters go out while nothing else is asked of the board.
    for (const CommandDatagram &command : live.Board.ReceivedCommands())
        QCOMPARE(int(command[1]), int(cmdReadParameter));
    QCOMPARE(FromFirstPass(live.ReadTypes(), expected.size()), expected);
    QVERIFY(live.Errors.isEmpty());
}

void TestPollingLive::switchingTabsTakesEffectAtLoadWatch()
{
    LiveWindow live;
    QVERIFY(live.Open());
    Widget<QTabWidget>(live.Window, "PageControl")->setCurrentWidget(Widget<QWidget>(live.Window, "TabDrvStatus"));
    QVERIFY(WaitForFullPass(live));
    // Leaving the tab mid-pass lets the pass run to its end.
    live.Board.ClearReceived();
    QVERIFY(LiveWindow::WaitUntil([&] {
        const std::vector<int> t = live.ReadTypes();
        return !t.empty() && t.back() == 208;
    }));
    Widget<QTabWidget>(live.Window, "PageControl")->setCurrentWidget(Widget<QWidget>(live.Window, "TabDrvCtrl1"));
    live.Board.ClearReceived();
    QVERIFY(live.WaitForCommands(12));
    QCOMPARE(FromFirstPass(live.ReadTypes(), 6), (std::vector<int>{180, 206, 180, 206, 180, 206}));
    const std::vector<int> types = live.ReadTypes();
    const auto first180 = std::find(types.begin(), types.end(), 180);
    QVERIFY(std::count(types.begin(), first180, 182) == 0);
}

void TestPollingLive::phaseLamps_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<TNewLedColor>("phaseU");
    QTest::addColumn<TNewLedColor>("phaseV");

    // Phase U is red in the rows with bit 9 set, phase V in those where bits 8 and 9 differ.
    // 0x0300 has both bits set, so U is red and V green; 0x0100 has only bit 8, so U is green and
    // V red.
    QTest::newRow("0x0200") << 0x0200 << lcRed << lcRed;
    QTest::newRow("0x0300") << 0x0300 << lcRed << lcGreen;
    QTest::newRow("0x0100") << 0x0100 << lcGreen << lcRed;
    QTest::newRow("0x0000") << 0x0000 << lcGreen << lcGreen;
}

void TestPollingLive::phaseLamps()
{
    QFETCH(int, word);
    QFETCH(TNewLedColor, phaseU);
    QFETCH(TNewLedColor, phaseV);

    LiveWindow live;
    Widget<QTabWidget>(live.Window, "PageControl")->setCurrentWidget(Widget<QWidget>(live.Window, "TabDrvStatus"));
    QCOMPARE(Widget<TNewLed>(live.Window, "LedDrvStatusPhA")->LedColor(), lcDarkGray);
    live.Board.SetParameter(182, word);
    QVERIFY(live.Open());
    QVERIFY(WaitForFullPass(live));
    // The lamps and the text show the pass at the screen's next frame.
    QTRY_COMPARE(Widget<TNewLed>(live.Window, "LedDrvStatusPhA")->LedColor(), phaseU);
    QTRY_COMPARE(Widget<TNewLed>(live.Window, "LedDrvStatusPhB")->LedColor(), phaseV);
    QTRY_COMPARE(Widget<evalq74::app::StaticText>(live.Window, "StaticDrvStatusMStep")->text(), QString::number(word));
}

void TestPollingLive::flagLamps_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("pin");
    QTest::addColumn<QList<TNewLedColor>>("lamps");

    const TNewLedColor on = lcCyan;
    const TNewLedColor off = lcDarkCyan;
    // 0x50 and 0xAF share no bit and together fill the byte, so these two rows test the unused
    // bits and the used ones separately. 0x84 is bits 7 and 2, which light only the first and
    // fourth lamps.
    QTest::newRow("0x50: unused bits only, pin low") << 0x50 << 0 << QList<TNewLedColor>{off, off, off, off, off, off, off};
    QTest::newRow("0xAF: every flag, pin high") << 0xAF << 1 << QList<TNewLedColor>{on, on, on, on, on, on, on};
    QTest::newRow("0x84: stand still and pre-warning") << 0x84 << 0 << QList<TNewLedColor>{on, off, off, on, off, off, off};
    // 0xFE sets every bit but the lowest, so a test for "not zero" instead of bit 0 would light
    // the last lamp and fail here.
    QTest::newRow("pin reads bit 0 only") << 0x00 << 0xFE << QList<TNewLedColor>{off, off, off, off, off, off, off};
}

void TestPollingLive::flagLamps()
{
    QFETCH(int, flags);
    QFETCH(int, pin);
    QFETCH(QList<TNewLedColor>, lamps);

    LiveWindow live;
    Widget<QTabWidget>(live.Window, "PageControl")->setCurrentWidget(Widget<QWidget>(live.Window, "TabDrvStatus"));
    live.Board.SetParameter(208, flags);
    live.Board.SetParameter(207, pin);
    QVERIFY(live.Open());
    QVERIFY(WaitForFullPass(live));
    TFormEvalQ74Main &w = live.Window;
    const auto shown = [&] {
        return QList<TNewLedColor>{Widget<TNewLed>(w, "LedDrvStatusSTST")->LedColor(), Widget<TNewLed>(w, "LedDrvStatusOLA")->LedColor(),
                                   Widget<TNewLed>(w, "LedDrvStatusS2GA")->LedColor(), Widget<TNewLed>(w, "LedDrvStatusOTPW")->LedColor(),
                                   Widget<TNewLed>(w, "LedDrvStatusOT")->LedColor(),   Widget<TNewLed>(w, "LedDrvStatusLW")->LedColor(),
                                   Widget<TNewLed>(w, "LedDrvStatusLWPin")->LedColor()};
    };
    QTRY_COMPARE(shown(), lamps);
}

void TestPollingLive::valuesAndGraphFollowTheBoard()
{
    LiveWindow live;
    live.Board.SetParameter(180, 20);  // row 77
    live.Board.SetParameter(206, 512); // row 113
    QVERIFY(live.Open());
    TFormEvalQ74Main &w = live.Window;
    // Twelve samples: the request after the twelfth loadWatch reply went out.
    QVERIFY(LiveWindow::WaitUntil([&] { return ReadsOf(live, 180) >= 13; }));
    QCOMPARE(Widget<evalq74::app::StaticText>(w, "StaticDrvStatusFT")->text(), QString("20"));
    QCOMPARE(Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text(), QString("512"));
    // The DRVSTATUS displays stay as they were while another tab is on view.
    QCOMPARE(Widget<evalq74::app::StaticText>(w, "StaticDrvStatusMStep")->text(), QString("0"));
    QCOMPARE(Widget<TNewLed>(w, "LedDrvStatusSTST")->LedColor(), lcDarkGray);

    // The chart on the screen shows both lines at their rows (columns 2 to 9 are flat segments).
    const std::size_t samplesBefore = ReadsOf(live, 180) - 1;
    const QImage chart = Widget<evalq74::app::PaintBox>(w, "PBGraph")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::size_t samplesAfter = ReadsOf(live, 180);
    QCOMPARE(chart.size(), QSize(GraphWidth, GraphHeight));
    for (int x = 2; x < 10; ++x) {
        QCOMPARE(QColor(chart.pixel(x, 113)), LoadWatchColor);
        QCOMPARE(QColor(chart.pixel(x, 77)), FluxTrimColor);
    }
    // Both lines reach the newest sample: its segment ends, excluded, one column after the
    // last one drawn.
    for (const auto &[row, colour] : {std::pair{113, LoadWatchColor}, std::pair{77, FluxTrimColor}}) {
        const int last = RightmostIn(chart, row, colour);
        QVERIFY2(last >= int(samplesBefore) - 2 && last <= int(samplesAfter) - 2,
                 qPrintable(QString("line ends at %1, %2 to %3 samples").arg(last).arg(samplesBefore).arg(samplesAfter)));
    }
}

void TestPollingLive::unansweredPollIsAskedAgain()
{
    LiveWindow live;
    QVERIFY(live.Open());
    BoardFaults silent;
    silent.NeverAnswer = true;
    // The board falls silent first and the record is cleared after that, so the list begins close
    // to the first unanswered request.
    live.Board.SetFaults(silent);
    live.Board.ClearReceived();

    // The first request the board leaves unanswered, then its repeats.
    std::vector<std::uint32_t> arrivals;
    std::size_t seen = 0;
    // The condition also does the timing: each look stamps the requests that are new since the
    // last one. Two requests found in one look get nearly the same time and fail the gap check
    // below.
    QVERIFY(LiveWindow::WaitUntil([&] {
        const std::size_t count = live.Board.ReceivedCount();
        for (; seen < count; ++seen)
            arrivals.push_back(TickCountMs());
        return count >= 4;
    }, 6000));
    // Every request from the first unanswered one on asks for the same parameter again.
    const std::vector<int> types = live.ReadTypes();
    // Guards the fixed indices that follow.
    QVERIFY(types.size() >= 4);
    QCOMPARE(types[1], types[0]);
    QCOMPARE(types[2], types[0]);
    QCOMPARE(types[3], types[0]);
    // Not before about 500 ms (more than 500 ms by the window's tick; the margin covers how late
    // this loop notices an arrival), and the same request not sent twice on one give-up.
    for (std::size_t i = 1; i < 4; ++i)
        QVERIFY2(ElapsedMs(arrivals[i - 1], arrivals[i]) >= 400,
                 qPrintable(QString("repeat %1 after %2 ms").arg(i).arg(ElapsedMs(arrivals[i - 1], arrivals[i]))));
    QVERIFY(live.Errors.isEmpty());
    // Repeating a poll happens quietly: neither an error nor a dialog may reach the user.
    QVERIFY(live.Dialogs.empty());
}

void TestPollingLive::resetSendsDisableThenEnable()
{
    LiveWindow live;
    QVERIFY(live.Open());
    live.Board.ClearReceived();
    Widget<QPushButton>(live.Window, "BtnDrvStatusReset")->click();
    QVERIFY(live.WaitForCommands(4));
    std::vector<CommandDatagram> commands = live.Board.ReceivedCommands();
    const auto reset = std::find_if(commands.begin(), commands.end(),
                                    [](const CommandDatagram &c) { return c[1] == cmdDriverEnable; });
    QVERIFY(reset != commands.end() && reset + 2 < commands.end());
    QCOMPARE(DatagramLongValue(reset[0]), 0);
    QCOMPARE(int(reset[1][1]), int(cmdDriverEnable));
    QCOMPARE(DatagramLongValue(reset[1]), 1);
    // Polling starts again at 180.
    QCOMPARE(int(reset[2][1]), int(cmdReadParameter));
    QCOMPARE(int(reset[2][2]), 180);
    QVERIFY(live.Errors.isEmpty());
}

void TestPollingLive::resetWithoutAnswerStopsPolling()
{
    LiveWindow live;
    QVERIFY(live.Open());
    BoardFaults silent;
    silent.NeverAnswer = true;
    live.Board.SetFaults(silent);
    Widget<QPushButton>(live.Window, "BtnDrvStatusReset")->click();
    QCOMPARE(live.Errors, QStringList{"The board does not respond!"});
    QTRY_VERIFY(PollingStopped(live.Window));
    live.Board.ClearReceived();
    LiveWindow::Run(700);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t{0});
    QVERIFY(Widget<QPushButton>(live.Window, "BtnDrvStatusReset")->isEnabled());
}

void TestPollingLive::timerRestsWithoutPort()
{
    LiveWindow live;
    LiveWindow::Run(20);
    QCOMPARE(ArmedTimers(), 0);
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([] { return ArmedTimers() == 1; }, 1000));
    Action(live.Window, "ItemInterfaceClose")->trigger();
    LiveWindow::Run(20);
    QCOMPARE(ArmedTimers(), 0);
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([] { return ArmedTimers() == 1; }, 1000));
    QVERIFY(live.WaitForCommands(live.Board.ReceivedCount() + 4));
}

void TestPollingLive::chartPaintsAtScreenRate()
{
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    int paints = 0;
    PaintCounter counter(Widget<evalq74::app::PaintBox>(w, "PBGraph"), paints);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    live.Board.SetParameter(206, 100);
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([&] { return ReadsOf(live, 206) > 21; }));

    // Hundreds of samples a second, at most one paint a frame (60 a second by default).
    const std::size_t firstStep = ReadsOf(live, 206);
    paints = 0;
    QElapsedTimer clock;
    clock.start();
    LiveWindow::Run(500);
    const double seconds = double(clock.elapsed()) / 1000.0;
    const auto samples = ReadsOf(live, 206) - firstStep;
    QVERIFY2(paints >= 3 && paints <= int(seconds * 61) + 2,
             qPrintable(QString("%1 paints, %2 samples in %3 s").arg(paints).arg(samples).arg(seconds)));
    QVERIFY2(samples > std::size_t(paints), qPrintable(QString("%1 paints, %2 samples").arg(paints).arg(samples)));

    // Samples that arrive after a paint are on the screen from the next paint on: once the
    // polling stops, the last paint has shown the chart up to the newest segment.
    live.Board.SetParameter(206, 900);
    const std::size_t before900 = ReadsOf(live, 206);
    QVERIFY(LiveWindow::WaitUntil([&] { return ReadsOf(live, 206) >= before900 + 3; }));
    // Closing lets the reply on its way arrive; every loadWatch read then made a sample.
    Action(w, "ItemInterfaceClose")->trigger();
    const std::size_t total = ReadsOf(live, 206);
    int seen = -1;
    QVERIFY(LiveWindow::WaitUntil([&] {
        const bool still = seen == paints;
        seen = paints;
        LiveWindow::Run(60);
        return still && seen == paints;
    }));
    // The newest segment ends, excluded, at column TimeStep - 1; the one before ends at 900.
    const int x = int(std::min<std::size_t>(total, GraphHistoryLength - 1)) - 2;
    QCOMPARE(QColor(GraphOnScreen(w).pixel(x, LoadWatchRow(900, GraphHeight))), LoadWatchColor);
    QCOMPARE(Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text(), QString("900"));
}

void TestPollingLive::everySampleLogged()
{
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    QTemporaryDir dir;
    const QString path = dir.filePath("samples.log");
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog &) { return std::optional<QString>(path); });
    const auto answerer = qScopeGuard([] { evalq74::app::SetFileDialogAnswerer({}); });
    w.show();
    live.Board.SetParameter(206, 321);
    live.Board.SetParameter(180, 12);
    QVERIFY(live.Open());
    live.Board.ClearReceived();
    Action(w, "ItemFileStartLogging")->trigger();
    QVERIFY(FileLogging(w));
    LiveWindow::Run(400);
    // Closing waits for the outstanding reply, so every loadWatch read was answered and handled.
    Action(w, "ItemInterfaceClose")->trigger();
    Action(w, "ItemFileStopLogging")->trigger();
    std::size_t reads = 0;
    for (int type : live.ReadTypes())
        reads += type == 206 ? 1 : 0;
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray("loadWatch; fluxTrim\r"));
    QVERIFY(reads > 100);
    QCOMPARE(std::size_t(lines.size() - 2), reads);
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        QCOMPARE(lines[i], QByteArray("321;12\r"));
}

void TestPollingLive::pacedBoardSamplesReachLogAndGraph()
{
    BoardFaults paced;
    paced.PaceAtWireRate = true;
    LiveWindow live(paced);
    TFormEvalQ74Main &w = live.Window;
    QTemporaryDir dir;
    const QString path = dir.filePath("samples.log");
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog &) { return std::optional<QString>(path); });
    const auto answerer = qScopeGuard([] { evalq74::app::SetFileDialogAnswerer({}); });
    live.Board.SetParameter(206, 654);
    live.Board.SetParameter(180, 21);
    QVERIFY(live.Open());
    const std::size_t firstStep = ReadsOf(live, 206);
    Action(w, "ItemFileStartLogging")->trigger();
    QVERIFY(FileLogging(w));
    auto loadWatchReads = [&] { return ReadsOf(live, 206); };
    QVERIFY(LiveWindow::WaitUntil([&] { return loadWatchReads() >= 30; }, 20000));
    Action(w, "ItemInterfaceClose")->trigger();
    Action(w, "ItemFileStopLogging")->trigger();

    // Every loadWatch reply made a sample, in the graph and in the log: both lines run up to the
    // newest sample's column.
    const std::size_t reads = loadWatchReads() - firstStep;
    const QImage chart = Widget<evalq74::app::PaintBox>(w, "PBGraph")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(RightmostIn(chart, LoadWatchRow(654, GraphHeight), LoadWatchColor), int(loadWatchReads()) - 2);
    QCOMPARE(RightmostIn(chart, FluxTrimRow(21), FluxTrimColor), int(loadWatchReads()) - 2);
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(std::size_t(lines.size() - 2), reads);
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        QCOMPARE(lines[i], QByteArray("654;21\r"));
    QVERIFY(live.Errors.isEmpty());
}

void TestPollingLive::restingAfterNoResponseUntilAGetResumes()
{
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Widget<QTabWidget>(w, "PageControl")->setCurrentWidget(Widget<QWidget>(w, "TabChopConf"));
    QVERIFY(live.Open());
    QVERIFY(live.WaitForCommands(live.Board.ReceivedCount() + 10));
    // The access key clicks the button from the event loop: handle events until the Get ended.
    auto pressGet = [&](auto ended) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &w, 'g', Qt::AltModifier);
        return LiveWindow::WaitUntil(ended);
    };

    BoardFaults silent;
    silent.NeverAnswer = true;
    live.Board.SetFaults(silent);
    QVERIFY(pressGet([&] { return !live.Errors.isEmpty(); }));
    QCOMPARE(live.Errors, QStringList{"The board does not respond!"});
    QTRY_VERIFY(PollingStopped(w));
    // The polling stays off, and so its tick rests instead of ticking for nothing.
    QVERIFY(LiveWindow::WaitUntil([&] { return ArmedTimers() == 0; }));
    live.Board.ClearReceived();
    LiveWindow::Run(100);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t{0});
    QCOMPARE(ArmedTimers(), 0);

    // A Get that the board answers resumes the polling, from 180.
    live.Board.SetFaults({});
    live.Errors.clear();
    QVERIFY(pressGet([&] { return PollingOn(w) || !live.Errors.isEmpty(); }));
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
    QVERIFY(LiveWindow::WaitUntil([&] {
        const std::vector<int> types = live.ReadTypes();
        return std::count(types.begin(), types.end(), 180) >= 3;
    }));
    QCOMPARE(FromFirstPass(live.ReadTypes(), 4), (std::vector<int>{180, 206, 180, 206}));
    QVERIFY(live.Errors.isEmpty());
}

QTEST_MAIN(TestPollingLive)
#include "tst_polling_live.moc"

