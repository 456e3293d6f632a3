// The board's device going away and coming back: the real window on the simulated board behind a
// pseudo-terminal, reached through a symbolic link as a stable device name is (the link is
// removed on unplug and points at the new terminal after). An unplug while polling, while an
// operation waits and at shifting moments, and the board program ending and starting again.
#include "tests/faults/fault_support.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "app/form_controls.h"
#include "app/port_life.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/port_list.h"
#include "platform/tick_counter.h"
#include "tests/support/process_view.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <atomic>

#include <sys/stat.h>

using namespace evalq74::test;

using namespace faults;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace evalq74::platform;
using namespace evalq74::ui;

namespace {

const QString CouldNotOpen = QStringLiteral("Could not open port!");

// Points link at target, replacing what was there in one step, as udev renews a device link.
bool PointLink(const QString &link, const std::string &target)
{
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    return ::symlink(target.c_str(), QFile::encodeName(fresh).constData()) == 0
           && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

// Parameter numbers of the 25 register reads of an opening, register by register.
std::vector<int> RegisterReads()
{
    std::vector<int> reads;
    for (const RegisterInfo &reg : Registers)
        for (const ParameterField &field : FieldsOf(reg.id))
            reads.push_back(field.parameter);
    return reads;
}

std::vector<int> ReadTypesOf(const PtyBoard &board)
{
    std::vector<int> types;
    for (const CommandDatagram &command : board.ReceivedCommands())
        if (command[1] == cmdReadParameter)
            types.push_back(command[2]);
    return types;
}

/// The serial monitor threads of the process: one while a port is open.
int MonitorThreads()
{
    return ThreadsNamed(QStringLiteral("TC32Thread"));
}

bool AllLinkControls(TFormEvalQ74Main &w, bool enabled)
{
    const QList<QWidget *> controls = LinkControls(w);
    return std::all_of(controls.begin(), controls.end(), [enabled](QWidget *c) { return c->isEnabled() == enabled; });
}

// The window after Interface > Close or a failed open: no port, controls off, items free.
void VerifyClosed(TFormEvalQ74Main &w)
{
    QVERIFY(!PortOpen(w));
    QTRY_COMPARE(MonitorThreads(), 0);
    QVERIFY(!Action(w, "ItemInterfaceClose")->isEnabled());
    QVERIFY(AllLinkControls(w, false));
    for (QAction *item : Widget<QMenu>(w, "ItemInterfaceOpen")->actions()) {
        QVERIFY(item->isEnabled());
        QVERIFY(!item->isChecked());
    }
}

// The end of the caption while a load log is written, naming it.
QString LoggingSuffix(TFormEvalQ74Main &w)
{
    return w.Files.FileLogging() ? " - logging to " + QFileInfo(w.Files.LogDialog.FileName).fileName() : QString();
}

// The one message of a loss, the window shown closed and the caption naming the lost port.
void VerifyLost(LiveWindow &live, const QString &name, bool reopening = true)
{
    TFormEvalQ74Main &w = live.Window;
    QVERIFY(LiveWindow::WaitUntil([&] { return !live.Dialogs.empty(); }, 3000));
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    QCOMPARE(live.Dialogs.front().Text, QString::fromStdString(LostPortMessage(name.toStdString(), reopening)));
    QCOMPARE(live.Dialogs.front().Kind, MessageKind::Error);
    QVERIFY(live.Errors.isEmpty());
    VerifyClosed(w);
    QCOMPARE(w.windowTitle(), "KVXQ74-EVAL - V1.06 - " + name + " (lost)" + LoggingSuffix(w));
}

// Puts a new board behind link and checks that the window opened it with the opening's 25
// register reads (by itself, or by the item when reopening is off) and polls it; closes the
// port again. loadWatchReads (if given) gets how many loadWatch reads the new board answered.
void VerifyReturnedBoardOpens(LiveWindow &live, const QString &link, std::size_t *loadWatchReads = nullptr)
{
    PtyBoard returned;
    returned.SetParameter(6, 21);    // CS
    returned.SetParameter(180, 17);  // fluxTrim
    returned.SetParameter(206, 600); // loadWatch
    TFormEvalQ74Main &w = live.Window;
    live.Dialogs.clear();
    QVERIFY(PointLink(link, returned.SlavePath()));
    if (!Action(w, "ItemInterfaceReopen")->isChecked())
        live.Item(link)->trigger();
    QVERIFY(LiveWindow::WaitUntil([&] { return PollingOn(w); }));
    QVERIFY2(live.Dialogs.empty(), qPrintable(live.Dialogs.empty() ? QString() : live.Dialogs.front().Text));
    QVERIFY(live.Errors.isEmpty());
    QCOMPARE(MonitorThreads(), 1);
    QVERIFY(live.Item(link)->isChecked());
    QCOMPARE(w.windowTitle(), "KVXQ74-EVAL - V1.06 - " + QFileInfo(link).fileName() + LoggingSuffix(w));
    // The opening's reads, register by register, before the first poll.
    std::vector<int> reads = ReadTypesOf(returned);
    reads.resize(std::min<std::size_t>(reads.size(), 25));
    QCOMPARE(reads, RegisterReads());
    QCOMPARE(Widget<IntSpinEdit>(w, "EditLWSConfCurrentScale")->Value(), 21);
    QVERIFY(LiveWindow::WaitUntil([&] { return Widget<evalq74::app::StaticText>(w, "StaticDrvStatusFT")->text() == "17" && ReadsOf(returned, 206) >= 3; }));
    Action(w, "ItemInterfaceClose")->trigger();
    if (loadWatchReads)
        *loadWatchReads = ReadsOf(returned, 206);
    VerifyClosed(w);
    QVERIFY(live.Errors.isEmpty());
    QCOMPARE(w.windowTitle(), "KVXQ74-EVAL - V1.06" + LoggingSuffix(w));
}

} // namespace

class TestFaultsUnplug : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unplugWhilePolling();
    void unplugWhileWaiting_data();
    void unplugWhileWaiting();
    void unplugAtShiftingMoments();
    void boardProgramEndsAndStartsAgain_data();
    void boardProgramEndsAndStartsAgain();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestFaultsUnplug::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestFaultsUnplug::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}

void TestFaultsUnplug::unplugWhilePolling()
{
    const QString link = dir_->filePath("ttyBOARD");
    const QString log = dir_->filePath("load.log");
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog &) { return std::optional<QString>(log); });
    LiveWindow live({}, {link});
    TFormEvalQ74Main &w = live.Window;
    live.Board.SetParameter(180, 11);
    live.Board.SetParameter(206, 500);
    QVERIFY(PointLink(link, live.Board.SlavePath()));
    live.Item(link)->trigger();
    QVERIFY(Action(w, "ItemInterfaceClose")->isEnabled());
    QVERIFY(live.WaitForCommands(30));
    QCOMPARE(MonitorThreads(), 1);

    // The load log runs through the unplug; it starts between two polls, so that every
    // loadWatch read the board gets from now on is one sample.
    w.Link.SuspendTracking();
    live.Board.ClearReceived();
    Action(w, "ItemFileStartLogging")->trigger();
    QVERIFY(FileLogging(w));
    w.Link.ResumeTracking();
    QVERIFY(LiveWindow::WaitUntil([&] { return ReadsOf(live.Board, 206) >= 5; }));

    live.Board.Stop();
    QFile::remove(link);

    // The link ends as Interface > Close ends it, told once, naming the port.
    VerifyLost(live, QStringLiteral("ttyBOARD"));
    QTRY_COMPARE(MonitorThreads(), 0);
    const std::size_t sent = live.Board.ReceivedCount();
    LiveWindow::Run(600);
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    QVERIFY(live.Errors.isEmpty());
    QCOMPARE(live.Board.ReceivedCount(), sent);
    live.Dialogs.clear();

    // Before the board is back, its name leads nowhere.
    QVERIFY(live.Item(link)->isEnabled());
    live.Item(link)->trigger();
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    QCOMPARE(live.Dialogs.front().Text, CouldNotOpen + "\nttyBOARD: The device is not there; is the board plugged in?");
    VerifyClosed(w);

    std::size_t returnedReads = 0;
    VerifyReturnedBoardOpens(live, link, &returnedReads);

    // Every sample of both boards is in the log, in order, and none came from the dead line;
    // only the first board's last loadWatch reply may have been lost with the line.
    QVERIFY(FileLogging(w));
    Action(w, "ItemFileStopLogging")->trigger();
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.front(), QString("loadWatch; fluxTrim"));
    const qsizetype first = lines.count(QStringLiteral("500;11"));
    const qsizetype second = lines.count(QStringLiteral("600;17"));
    QCOMPARE(lines.size(), 1 + first + second);
    const std::size_t firstReads = ReadsOf(live.Board, 206);
    QVERIFY2(std::size_t(first) + 1 >= firstReads && std::size_t(first) <= firstReads,
             qPrintable(QStringLiteral("%1 lines for %2 reads").arg(first).arg(firstReads)));
    QCOMPARE(std::size_t(second), returnedReads);
    QCOMPARE(lines.indexOf(QStringLiteral("600;17")), 1 + first);
}

void TestFaultsUnplug::unplugWhileWaiting_data()
{
    QTest::addColumn<bool>("opening");
    QTest::addColumn<QString>("board");
    QTest::addColumn<bool>("returns");

    QTest::newRow("Get, silent board, then it returns") << false << "silent" << true;
    QTest::newRow("Get, half a reply in, then it returns") << false << "half" << true;
    QTest::newRow("Get, reply on its way, then it returns") << false << "slow" << true;
    QTest::newRow("Get, silent board, then the window closes") << false << "silent" << false;
    QTest::newRow("opening's reads, then it returns") << true << "answering" << true;
}

void TestFaultsUnplug::unplugWhileWaiting()
{
    QFETCH(bool, opening);
    QFETCH(QString, board);
    QFETCH(bool, returns);

    const QString link = dir_->filePath("ttyBOARD");
    LiveWindow live({}, {link});
    TFormEvalQ74Main &w = live.Window;
    QVERIFY(PointLink(link, live.Board.SlavePath()));
    if (!opening) {
        live.Item(link)->trigger();
        QVERIFY(live.WaitForCommands(27));
        w.Link.SuspendTracking();
        live.Board.ClearReceived();
    }

    BoardFaults faults;
    if (board == "silent")
        faults.NeverAnswer = true;
    if (board == "half") {
        faults.SplitAfterBytes = 5;
        faults.SplitGapMs = 3000;
    }
    if (board == "slow")
        faults.ReplyDelayMs = 800;
    live.Board.SetFaults(faults);
    // The values shown before; a link lost under the Get changes none of them.
    std::vector<int> before;
    for (const ParameterField &field : FieldsOf(RegisterId::ChopConf))
        before.push_back(ShownValue(w, field));

    // Unplugged while the Get waits for its first reply (with five bytes of it queued in the
    // "half" case), or in the opening's CHOPCONF reads.
    bool unplugged = false;
    std::optional<std::uint32_t> requested;
    QTimer unplug;
    unplug.setInterval(1);
    connect(&unplug, &QTimer::timeout, &unplug, [&] {
        if (!requested && live.Board.ReceivedCount() > 0)
            requested = TickCountMs();
        bool due = opening ? live.Board.ReceivedCount() >= 6 : requested.has_value();
        if (board == "half")
            due = w.Comm32->InQueCount() >= 5;
        if (board == "slow")
            due = requested && ElapsedMs(*requested, TickCountMs()) >= 300;
        if (due && !unplugged) {
            live.Board.Stop();
            QFile::remove(link);
            unplugged = true;
            unplug.stop();
        }
    });
    unplug.start();
    const std::uint32_t begin = TickCountMs();
    if (opening)
        live.Item(link)->trigger();
    else
        QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);
    const std::uint32_t took = ElapsedMs(begin, TickCountMs());

    // The operation ends with the link, without waiting out its time-out and without a
    // second word: only the loss is told.
    QVERIFY(unplugged);
    QVERIFY2(took < OperationCeilingMs, qPrintable(QString::number(took)));
    VerifyLost(live, QStringLiteral("ttyBOARD"));
    if (!opening) {
        QCOMPARE(live.Board.ReceivedCount(), std::size_t{1});
        std::vector<int> after;
        for (const ParameterField &field : FieldsOf(RegisterId::ChopConf))
            after.push_back(ShownValue(w, field));
        QCOMPARE(after, before);
    }

    if (!returns) {
        // The window goes with the lost port still awaited.
        w.show();
        QVERIFY(w.close());
        QVERIFY(live.Errors.isEmpty());
        return;
    }
    VerifyReturnedBoardOpens(live, link);
}

void TestFaultsUnplug::unplugAtShiftingMoments()
{
    // The device unplugged again and again, each time at another request: in the opening's
    // register reads, at the last of them, at the first polls, while polling. Another thread
    // pulls it, as the kernel does, at whatever point the window has reached with that request.
    const QString link = dir_->filePath("ttyBOARD");
    LiveWindow live({}, {link});
    TFormEvalQ74Main &w = live.Window;
    // Each round opens by the item itself.
    Action(w, "ItemInterfaceReopen")->setChecked(false);
    for (const std::size_t request : {1, 9, 17, 25, 26, 27, 40}) {
        PtyBoard board;
        QVERIFY(PointLink(link, board.SlavePath()));
        std::thread unplug([&board, request] {
            while (board.ReceivedCount() < request && board.IsRunning())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            board.Stop();
        });
        live.Errors.clear();
        live.Dialogs.clear();
        live.Item(link)->trigger();
        const QString round = QStringLiteral("unplugged at request %1").arg(request);
        QVERIFY2(LiveWindow::WaitUntil([&] { return !board.IsRunning(); }, 5000), qPrintable(round));
        unplug.join();
        // Wherever it was, in the opening's reads or the polling: one message, the window
        // closed, no report of the read the dead line left unanswered.
        QVERIFY2(LiveWindow::WaitUntil([&] { return !live.Dialogs.empty(); }, 3000), qPrintable(round));
        LiveWindow::Run(100);
        QVERIFY2(live.Errors.isEmpty(), qPrintable(round + ": " + live.Errors.join('\n')));
        QCOMPARE(live.Dialogs.size(), std::size_t{1});
        QCOMPARE(live.Dialogs.front().Text, QString::fromStdString(LostPortMessage("ttyBOARD", false)));
        VerifyClosed(w);
        QTRY_VERIFY2(MonitorThreads() == 0, qPrintable(round));
    }
    VerifyReturnedBoardOpens(live, link);
}

void TestFaultsUnplug::boardProgramEndsAndStartsAgain_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("killed: its link stays behind") << true;
    QTest::newRow("stopped: it removes its link") << false;
}

void TestFaultsUnplug::boardProgramEndsAndStartsAgain()
{
    QFETCH(bool, killed);

    // The board program on its own pseudo-terminal behind a fixed link: its end is an unplug
    // (the system closes the terminal's far side), its new start the board plugged in again
    // under the same name.
    const QString link = dir_->filePath("ttyKVXQ74");
    const QString log = dir_->filePath("load.log");
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog &) { return std::optional<QString>(log); });
    auto start = [&](QProcess &sim) {
        sim.start(QStringLiteral(BOARD_SIM_PATH), {QStringLiteral("--link"), link, QStringLiteral("--exit-with-parent")});
        return sim.waitForStarted() && LiveWindow::WaitUntil([&] { return sim.canReadLine(); }, 10000)
               && QFileInfo(link).symLinkTarget() == QString::fromLocal8Bit(sim.readLine()).trimmed();
    };
    LiveWindow live({}, {link});
    TFormEvalQ74Main &w = live.Window;
    QProcess first;
    QVERIFY(start(first));
    live.Item(link)->trigger();
    QVERIFY(live.Errors.isEmpty());
    QCOMPARE(MonitorThreads(), 1);
    LiveWindow::Run(200);

    if (killed)
        first.kill();
    else
        first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(QFileInfo(link).isSymLink(), killed);
    VerifyLost(live, QStringLiteral("ttyKVXQ74"));
    LiveWindow::Run(600);
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    QVERIFY(live.Errors.isEmpty());
    live.Dialogs.clear();
    if (!killed) {
        live.Item(link)->trigger();
        QCOMPARE(live.Dialogs.size(), std::size_t{1});
        QCOMPARE(live.Dialogs.front().Text,
                 CouldNotOpen + "\nttyKVXQ74: The device is not there; is the board plugged in?");
        live.Dialogs.clear();
    }

    // Started again under the same name, the board is opened and read again by itself.
    QProcess second;
    QVERIFY(start(second));
    QVERIFY(LiveWindow::WaitUntil([&] { return PollingOn(w); }, 10000));
    QVERIFY(live.Errors.isEmpty());
    QVERIFY(live.Dialogs.empty());
    QCOMPARE(MonitorThreads(), 1);
    QCOMPARE(w.windowTitle(), QStringLiteral("KVXQ74-EVAL - V1.06 - ttyKVXQ74"));
    // Samples come from the board again.
    Action(w, "ItemFileStartLogging")->trigger();
    QVERIFY(FileLogging(w));
    LiveWindow::Run(500);
    Action(w, "ItemFileStopLogging")->trigger();
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 10, qPrintable(QString::number(lines.size())));
    Action(w, "ItemInterfaceClose")->trigger();
    VerifyClosed(w);
    QVERIFY(live.Errors.isEmpty());
    second.terminate();
    QVERIFY(second.waitForFinished(10000));
}

QTEST_MAIN(TestFaultsUnplug)
#include "tst_faults_unplug.moc"
