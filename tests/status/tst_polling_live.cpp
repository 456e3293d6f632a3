// The polling cycle of the real window against the simulated board over a pseudo-terminal.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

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

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QPushButton>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <vector>

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::status;
using namespace evalq74::platform;

Q_DECLARE_METATYPE(TNewLedColor)

namespace {

/// The read requests from the first 180 on, at most count of them.
std::vector<int> FromFirstPass(const std::vector<int> &types, std::size_t count)
{
    auto first = std::find(types.begin(), types.end(), 180);
    std::vector<int> pass(first, types.end());
    if (pass.size() > count)
        pass.resize(count);
    return pass;
}

/// Handles events until the board has answered a full pass that began after this call.
bool WaitForFullPass(LiveWindow &live)
{
    live.Board.ClearReceived();
    return LiveWindow::WaitUntil([&] {
        const std::vector<int> types = live.ReadTypes();
        const auto lastStatus = std::find(types.begin(), types.end(), 207);
        return lastStatus != types.end() && std::find(lastStatus, types.end(), 180) != types.end();
    });
}

/// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget *widget, int &paints) : paints_(paints) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_;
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
    void replyInPieces();
    void replyWithoutPollChangesNoDisplay();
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
    Named(live.Window).PageControl->setCurrentWidget(drvStatus ? Named(live.Window).TabDrvStatus : Named(live.Window).TabChopConf);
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
    Named(live.Window).PageControl->setCurrentWidget(Named(live.Window).TabDrvStatus);
    QVERIFY(WaitForFullPass(live));
    // Leaving the tab mid-pass lets the pass run to its end.
    live.Board.ClearReceived();
    QVERIFY(LiveWindow::WaitUntil([&] {
        const std::vector<int> t = live.ReadTypes();
        return !t.empty() && t.back() == 208;
    }));
    Named(live.Window).PageControl->setCurrentWidget(Named(live.Window).TabDrvCtrl1);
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
    Named(live.Window).PageControl->setCurrentWidget(Named(live.Window).TabDrvStatus);
    QCOMPARE(Named(live.Window).LedDrvStatusPhA->LedColor(), lcDarkGray);
    live.Board.SetParameter(182, word);
    QVERIFY(live.Open());
    QVERIFY(WaitForFullPass(live));
    // The lamps and the text show the pass at the screen's next frame.
    QTRY_COMPARE(Named(live.Window).LedDrvStatusPhA->LedColor(), phaseU);
    QTRY_COMPARE(Named(live.Window).LedDrvStatusPhB->LedColor(), phaseV);
    QTRY_COMPARE(Named(live.Window).StaticDrvStatusMStep->text(), QString::number(word));
}

void TestPollingLive::flagLamps_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("pin");
    QTest::addColumn<QList<TNewLedColor>>("lamps");

    const TNewLedColor on = lcCyan;
    const TNewLedColor off = lcDarkCyan;
    QTest::newRow("0x50: unused bits only, pin low") << 0x50 << 0 << QList<TNewLedColor>{off, off, off, off, off, off, off};
    QTest::newRow("0xAF: every flag, pin high") << 0xAF << 1 << QList<TNewLedColor>{on, on, on, on, on, on, on};
    QTest::newRow("0x84: stand still and pre-warning") << 0x84 << 0 << QList<TNewLedColor>{on, off, off, on, off, off, off};
    QTest::newRow("pin reads bit 0 only") << 0x00 << 0xFE << QList<TNewLedColor>{off, off, off, off, off, off, off};
}

void TestPollingLive::flagLamps()
{
    QFETCH(int, flags);
    QFETCH(int, pin);
    QFETCH(QList<TNewLedColor>, lamps);

    LiveWindow live;
    Named(live.Window).PageControl->setCurrentWidget(Named(live.Window).TabDrvStatus);
    live.Board.SetParameter(208, flags);
    live.Board.SetParameter(207, pin);
    QVERIFY(live.Open());
    QVERIFY(WaitForFullPass(live));
    TFormEvalQ74Main &w = live.Window;
    const auto shown = [&] {
        return QList<TNewLedColor>{Named(w).LedDrvStatusSTST->LedColor(), Named(w).LedDrvStatusOLA->LedColor(),
                                   Named(w).LedDrvStatusS2GA->LedColor(), Named(w).LedDrvStatusOTPW->LedColor(),
                                   Named(w).LedDrvStatusOT->LedColor(),   Named(w).LedDrvStatusLW->LedColor(),
                                   Named(w).LedDrvStatusLWPin->LedColor()};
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
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Chart().TimeStep() >= 12; }));
    QCOMPARE(Named(w).StaticDrvStatusFT->text(), QString("20"));
    QCOMPARE(Named(w).StaticDrvStatusLW->text(), QString("512"));
    QCOMPARE(int(w.Chart().LWLine()[w.Chart().TimeStep()]), 512);
    QCOMPARE(int(w.Chart().FTLine()[w.Chart().TimeStep()]), 20);
    // The DRVSTATUS displays stay as they were while another tab is on view.
    QCOMPARE(Named(w).StaticDrvStatusMStep->text(), QString("0"));
    QCOMPARE(Named(w).LedDrvStatusSTST->LedColor(), lcDarkGray);

    // The chart on the screen shows both lines at their rows (columns 2 to 9 are flat segments).
    const QImage chart = Named(w).PBGraph->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(chart.size(), QSize(GraphWidth, GraphHeight));
    for (int x = 2; x < 10; ++x) {
        QCOMPARE(QColor(chart.pixel(x, 113)), LoadWatchColor);
        QCOMPARE(QColor(chart.pixel(x, 77)), FluxTrimColor);
    }
}

void TestPollingLive::replyInPieces()
{
    LiveWindow live;
    QVERIFY(live.Open());
    TFormEvalQ74Main &w = live.Window;
    // Hold the cycle with a request for 180 just gone out to a board that leaves it to the test,
    // nothing else asking.
    w.Link.SuspendTracking();
    BoardFaults silent;
    silent.NeverAnswer = true;
    live.Board.SetFaults(silent);
    w.Link.MovePollTo(180);
    w.Link.SendPollRequest();
    // With the polling off no tick looks at the line: the monitor hands the reply over.
    w.Comm32->HoldRxForTick(false);
    const QString before = Named(w).StaticDrvStatusFT->text();

    const std::vector<std::uint8_t> reply{0x02, 0x01, 0x64, 0x06, 0x00, 0x00, 0x00, 0x1D, 0x86};
    live.Board.Inject({reply.begin(), reply.begin() + 8});
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Comm32->InQueCount() == 8; }));
    LiveWindow::Run(50);
    QCOMPARE(Named(w).StaticDrvStatusFT->text(), before);
    QCOMPARE(w.Link.ReplyReady(), false);
    QCOMPARE(int(w.Link.ActualParameterIndex()), 180);

    live.Board.Inject({reply.back()});
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Link.ReplyReady(); }));
    QTRY_COMPARE(Named(w).StaticDrvStatusFT->text(), QString("29"));
    QCOMPARE(int(w.Link.ActualParameterIndex()), 206);
    QCOMPARE(w.Link.WaitForAsyncReply(), false);
}

void TestPollingLive::replyWithoutPollChangesNoDisplay()
{
    LiveWindow live;
    QVERIFY(live.Open());
    TFormEvalQ74Main &w = live.Window;
    w.Link.SuspendTracking();
    // A request that is no poll's, to a board that leaves its answer to the test.
    BoardFaults silent;
    silent.NeverAnswer = true;
    live.Board.SetFaults(silent);
    w.Link.SendCommand(1, cmdReadParameter, 180, 0, 0, false, false);
    w.Comm32->HoldRxForTick(false);
    QVERIFY(!w.Link.ReplyReady());
    const QString ft = Named(w).StaticDrvStatusFT->text();
    const QString lw = Named(w).StaticDrvStatusLW->text();
    const quint32 samples = w.Chart().TimeStep();
    const auto index = w.Link.ActualParameterIndex();

    live.Board.Inject({0x02, 0x01, 0x64, 0x06, 0x00, 0x00, 0x01, 0x11, 0x7F});
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Link.ReplyReady(); }));
    QCOMPARE(Named(w).StaticDrvStatusFT->text(), ft);
    QCOMPARE(Named(w).StaticDrvStatusLW->text(), lw);
    QCOMPARE(w.Chart().TimeStep(), samples);
    QCOMPARE(w.Link.ActualParameterIndex(), index);
}

void TestPollingLive::unansweredPollIsAskedAgain()
{
    LiveWindow live;
    QVERIFY(live.Open());
    BoardFaults silent;
    silent.NeverAnswer = true;
    live.Board.SetFaults(silent);
    live.Board.ClearReceived();

    // The first request the board leaves unanswered, then its repeats.
    std::vector<std::uint32_t> arrivals;
    std::size_t seen = 0;
    QVERIFY(LiveWindow::WaitUntil([&] {
        const std::size_t count = live.Board.ReceivedCount();
        for (; seen < count; ++seen)
            arrivals.push_back(TickCountMs());
        return count >= 4;
    }, 6000));
    // Every request from the first unanswered one on asks for the same parameter again.
    const std::vector<int> types = live.ReadTypes();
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
    QVERIFY(live.Dialogs.empty());
}

void TestPollingLive::resetSendsDisableThenEnable()
{
    LiveWindow live;
    QVERIFY(live.Open());
    live.Board.ClearReceived();
    Named(live.Window).BtnDrvStatusReset->click();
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
    Named(live.Window).BtnDrvStatusReset->click();
    QCOMPARE(live.Errors, QStringList{"The board does not respond!"});
    QCOMPARE(live.Window.Link.TrackingEnabled(), false);
    live.Board.ClearReceived();
    LiveWindow::Run(700);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t{0});
    QVERIFY(Named(live.Window).BtnDrvStatusReset->isEnabled());
}

void TestPollingLive::timerRestsWithoutPort()
{
    LiveWindow live;
    LiveWindow::Run(20);
    QCOMPARE(live.Window.Polling->Timer().isActive(), false);
    QVERIFY(live.Open());
    QCOMPARE(live.Window.Polling->Timer().isActive(), true);
    Named(live.Window).ItemInterfaceClose->trigger();
    LiveWindow::Run(20);
    QCOMPARE(live.Window.Polling->Timer().isActive(), false);
    QVERIFY(live.Open());
    QCOMPARE(live.Window.Polling->Timer().isActive(), true);
    QVERIFY(live.WaitForCommands(live.Board.ReceivedCount() + 4));
}

void TestPollingLive::chartPaintsAtScreenRate()
{
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    int paints = 0;
    PaintCounter counter(Named(w).PBGraph, paints);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    live.Board.SetParameter(206, 100);
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Chart().TimeStep() > 20; }));

    // Hundreds of samples a second, at most one paint a frame (60 a second by default).
    const quint32 firstStep = w.Chart().TimeStep();
    paints = 0;
    QElapsedTimer clock;
    clock.start();
    LiveWindow::Run(500);
    const double seconds = double(clock.elapsed()) / 1000.0;
    const auto samples = w.Chart().TimeStep() - firstStep;
    QVERIFY2(paints >= 3 && paints <= int(seconds * 61) + 2,
             qPrintable(QString("%1 paints, %2 samples in %3 s").arg(paints).arg(samples).arg(seconds)));
    QVERIFY2(samples > quint32(paints), qPrintable(QString("%1 paints, %2 samples").arg(paints).arg(samples)));

    // Samples that arrive after a paint are on the screen from the next paint on: once the
    // polling stops, the last paint has rendered the chart up to the newest segment.
    w.Link.SuspendTracking();
    live.Board.SetParameter(206, 900);
    w.Link.ResumeTracking();
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Chart().LWLine()[w.Chart().TimeStep() - 2] == 900; }));
    w.Link.SuspendTracking();
    QVERIFY(LiveWindow::WaitUntil([&] { return !w.Chart().HasUnshownSamples() && w.Chart().Rendered(); }));
    // The newest segment ends, excluded, at column TimeStep - 1; the one before ends at 900.
    const int x = int(w.Chart().TimeStep()) - 2;
    QCOMPARE(QColor(w.Chart().Bitmap()->pixel(x, LoadWatchRow(900, GraphHeight))), LoadWatchColor);
    QTRY_COMPARE(Named(w).StaticDrvStatusLW->text(), QString("900"));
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
    Named(w).ItemFileStartLogging->trigger();
    QVERIFY(w.Files.FileLogging());
    LiveWindow::Run(400);
    // Closing waits for the outstanding reply, so every loadWatch read was answered and handled.
    Named(w).ItemInterfaceClose->trigger();
    Named(w).ItemFileStopLogging->trigger();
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
    live.Board.ClearReceived();
    Named(w).ItemFileStartLogging->trigger();
    QVERIFY(w.Files.FileLogging());
    const quint32 firstStep = w.Chart().TimeStep();
    auto loadWatchReads = [&] {
        const std::vector<int> types = live.ReadTypes();
        return std::size_t(std::count(types.begin(), types.end(), 206));
    };
    QVERIFY(LiveWindow::WaitUntil([&] { return loadWatchReads() >= 30; }, 20000));
    Named(w).ItemInterfaceClose->trigger();
    Named(w).ItemFileStopLogging->trigger();

    // Every loadWatch reply made a sample, in the graph and in the log.
    const std::size_t reads = loadWatchReads();
    QCOMPARE(std::size_t(w.Chart().TimeStep() - firstStep), reads);
    QCOMPARE(int(w.Chart().LWLine()[w.Chart().TimeStep()]), 654);
    QCOMPARE(int(w.Chart().FTLine()[w.Chart().TimeStep()]), 21);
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
    Named(w).PageControl->setCurrentWidget(Named(w).TabChopConf);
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
    QCOMPARE(w.Link.TrackingEnabled(), false);
    // The polling stays off, and so its tick rests instead of ticking for nothing.
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Polling->Timer().resting(); }));
    QVERIFY(w.Polling->Timer().isActive());
    live.Board.ClearReceived();
    LiveWindow::Run(100);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t{0});
    QVERIFY(w.Polling->Timer().resting());

    // A Get that the board answers resumes the polling, from 180.
    live.Board.SetFaults({});
    live.Errors.clear();
    QVERIFY(pressGet([&] { return w.Link.TrackingEnabled() || !live.Errors.isEmpty(); }));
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
