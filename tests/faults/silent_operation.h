#pragma once

// The silent board's check of one operation, for the programs that share the operations out:
// the operation ends with the no-reply error within its bound after its first datagram, the
// window paints all the while, the polling stays off with the caption saying so, and once the
// board answers again a typed value reaches it and the polling runs again.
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

namespace faults {

// operation: "open", "load", "CbClockFreq" or a button's name; command, type and value: the
// datagram left unanswered (value -1: any).
inline void OperationEndsWithNoResponse(const QTemporaryDir &dir, const QString &operation, int command, int type,
                                        int value)
{
    using namespace evalq74::test;
    using namespace evalq74::link;
    using namespace evalq74::sim;
    using namespace evalq74::platform;
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString file = dir.filePath("settings.Q74");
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

} // namespace faults
