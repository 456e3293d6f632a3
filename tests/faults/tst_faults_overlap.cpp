// Two commands given so close together that the second comes while the first waits for a
// slow board: an access key's delayed click, a mouse click, a menu item, the clock list, the
// window's close. The real window on the simulated board behind a pseudo-terminal; the board's
// log shows whether the second ran inside the first and whether a poll slipped in between.
// Keys given faster than the board answers: tst_faults_key_order.
#include "tests/faults/fault_support.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "link/comm32.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace evalq74::test;

using namespace faults;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace evalq74::platform;

namespace {

QStringList Writes(std::initializer_list<RegisterId> regs) { return FieldRequests(cmdWriteParameter, regs); }

constexpr std::initializer_list<RegisterId> AllRegisters = {RegisterId::DrvCtrl, RegisterId::ChopConf,
                                                            RegisterId::FtConf, RegisterId::LwsConf,
                                                            RegisterId::DrvConf};

/// "MNEMONIC shows a, board holds b" for every field of reg whose control differs from what a
/// read of the board would bring.
QStringList BoardMismatches(const QWidget &window, PtyBoard &board, RegisterId reg)
{
    QStringList wrong;
    for (const ParameterField &field : FieldsOf(reg)) {
        const auto value = static_cast<std::uint32_t>(board.Parameter(field.parameter));
        const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        const int held = DecodeField(field, bytes);
        const int shown = ShownValue(window, field);
        if (shown != held)
            wrong << QStringLiteral("%1 shows %2, board holds %3")
                         .arg(QString::fromUtf8(field.mnemonic.data(), static_cast<int>(field.mnemonic.size())))
                         .arg(shown)
                         .arg(held);
    }
    return wrong;
}

bool Touches(const QStringList &requests, RegisterId reg)
{
    for (const ParameterField &field : FieldsOf(reg))
        if (requests.contains(QStringLiteral("%1:%2").arg(cmdReadParameter).arg(field.parameter))
            || requests.contains(QStringLiteral("%1:%2").arg(cmdWriteParameter).arg(field.parameter)))
            return true;
    return false;
}

} // namespace

class TestFaultsOverlap : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void secondCommandWaitsForTheFirst_data();
    void secondCommandWaitsForTheFirst();
};

void TestFaultsOverlap::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}

void TestFaultsOverlap::secondCommandWaitsForTheFirst_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // ms after the first command is given; -1: as soon as the board has its first request.
    QTest::addColumn<int>("secondAfterMs");
    QTest::addColumn<QStringList>("expected");
    // What the window is left with: "open" (polling again), "port closed", "window closed".
    QTest::addColumn<QString>("end");

    const QStringList drvCtrlGet = Reads({RegisterId::DrvCtrl});
    QTest::newRow("Alt+G then Alt+S 20 ms apart, DRVCTRL")
        << "TabDrvCtrl1" << "Alt+G" << "Alt+S" << 20 << drvCtrlGet + Writes({RegisterId::DrvCtrl}) << "open";
    QTest::newRow("Alt+G then Alt+S 20 ms apart, CHOPCONF")
        << "TabChopConf" << "Alt+G" << "Alt+S" << 20
        << Reads({RegisterId::ChopConf}) + Writes({RegisterId::ChopConf}) << "open";
    QTest::newRow("Alt+S then Alt+G 20 ms apart, LWCSCONF")
        << "TabLwsConf" << "Alt+S" << "Alt+G" << 20
        << Writes({RegisterId::LwsConf}) + Reads({RegisterId::LwsConf}) << "open";
    QTest::newRow("click Get, then click Set during it, FTCONF")
        << "TabFtConf" << "click BtnFtConfGet" << "click BtnFtConfSet" << -1
        << Reads({RegisterId::FtConf}) + Writes({RegisterId::FtConf}) << "open";
    QTest::newRow("click Get, then Get again during it: read twice")
        << "TabDrvConf" << "click BtnDrvConfGet" << "click BtnDrvConfGet" << -1
        << Reads({RegisterId::DrvConf}) + Reads({RegisterId::DrvConf}) << "open";
    QTest::newRow("Alt+R, then click Reset during it, DRVSTATUS")
        << "TabDrvStatus" << "Alt+R" << "click BtnDrvStatusReset" << -1 << QStringList{"64:0:0", "64:0:1", "64:0:0", "64:0:1"}
        << "open";
    QTest::newRow("click Rotate, then click Stop during it")
        << "TabStepDir" << "click BtnStepDirRun" << "click BtnStepDirStop" << -1
        << QStringList{"5:5", "1:0:0", "5:5", "3:0:0"} << "open";
    QTest::newRow("click Enable, then a clock chosen during it")
        << "TabStepDir" << "click BtnStepDirEnable" << "clock" << -1 << QStringList{"64:0:1", "65:0:1"} << "open";
    QTest::newRow("Alt+G, then File > Load during it")
        << "TabDrvCtrl1" << "Alt+G" << "menu ItemFileLoad" << -1 << drvCtrlGet + Writes(AllRegisters) << "open";
    QTest::newRow("opening's reads, then Alt+G during them")
        << "TabDrvCtrl1" << "open" << "Alt+G" << 20 << Reads(AllRegisters) + drvCtrlGet << "open";
    QTest::newRow("Alt+G, then Interface > Close during it")
        << "TabDrvCtrl1" << "Alt+G" << "menu ItemInterfaceClose" << -1 << drvCtrlGet << "port closed";
    QTest::newRow("Interface > Close, then click Get during it: dropped with the port")
        << "TabDrvCtrl1" << "menu ItemInterfaceClose" << "click BtnDrvCtrlGet" << 0 << QStringList{} << "port closed";
    QTest::newRow("Alt+G, then the window closed during it")
        << "TabDrvCtrl1" << "Alt+G" << "close window" << -1 << drvCtrlGet << "window closed";
}

void TestFaultsOverlap::secondCommandWaitsForTheFirst()
{
    QFETCH(QString, tab);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, secondAfterMs);
    QFETCH(QStringList, expected);
    QFETCH(QString, end);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("before.Q74"));
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog &) { return std::optional<QString>(file); });

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Widget<QTabWidget>(w, "PageControl")->setCurrentWidget(w.findChild<QWidget *>(tab));

    BoardFaults slow;
    slow.ReplyDelayMs = SlowReplyMs;
    if (first != QLatin1String("open")) {
        // The window shows one set of values and the board holds another, so a reply taken by
        // the wrong request shows; the file holds the window's.
        PinAll(live.Board, Before);
        QVERIFY(OpenAndSettle(live));
        Action(w, "ItemFileSave")->trigger();
        QVERIFY(QFile::exists(file));
    }
    PinAll(live.Board, After);
    live.Board.SetFaults(slow);
    live.Board.ClearReceived();
    const std::size_t unwaitedBefore = live.Board.RequestsBeforeReply();

    auto give = [&](const QString &command) {
        if (command.startsWith(QLatin1String("Alt+"))) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &w, command.back().toLatin1(), Qt::AltModifier);
        } else if (command.startsWith(QLatin1String("click "))) {
            QTest::mouseClick(w.findChild<QPushButton *>(command.mid(6)), Qt::LeftButton);
        } else if (command.startsWith(QLatin1String("menu "))) {
            w.findChild<QAction *>(command.mid(5))->trigger();
        } else if (command == QLatin1String("clock")) {
            Widget<QComboBox>(w, "CbClockFreq")->setFocus();
            QTest::keyClick(Widget<QComboBox>(w, "CbClockFreq"), Qt::Key_Down);
        } else if (command == QLatin1String("close window")) {
            w.close();
        } else if (command == QLatin1String("open")) {
            live.Open();
        }
    };

    // The second command is given from a timer, which runs inside the first one's waits.
    const std::uint32_t start = TickCountMs();
    bool secondGiven = false;
    bool firstRunning = false;
    bool givenInsideFirst = false;
    QTimer due;
    due.setInterval(1);
    connect(&due, &QTimer::timeout, &due, [&] {
        const bool now = secondAfterMs < 0 ? !UserCommands(live.Board.ReceivedCommands()).empty()
                                           : ElapsedMs(start, TickCountMs()) >= static_cast<std::uint32_t>(secondAfterMs);
        if (now && !secondGiven) {
            secondGiven = true;
            due.stop();
            givenInsideFirst = firstRunning;
            give(second);
            // Held, not run: the first one still runs when the second returns.
            givenInsideFirst = givenInsideFirst && firstRunning;
        }
    });
    due.start();
    firstRunning = true;
    give(first);
    firstRunning = false;

    QVERIFY(LiveWindow::WaitUntil([&] {
        return secondGiven && UserCommands(live.Board.ReceivedCommands()).size() >= std::size_t(expected.size());
    }, 10000));
    // A click, an access key, a menu item or a close comes inside the first command and waits
    // for its turn (the requests' order below shows that it ran after the first).
    QVERIFY(givenInsideFirst);
    // Whatever else the two would send has come by now.
    LiveWindow::Run(300);

    const std::vector<CommandDatagram> log = live.Board.ReceivedCommands();
    QStringList requests;
    for (const CommandDatagram &d : UserCommands(log))
        requests << Request(d);
    QCOMPARE(requests, expected);
    // Each request went out only after the reply to the one before it had come.
    QCOMPARE(live.Board.RequestsBeforeReply(), unwaitedBefore);
    // No poll between the first command's first request and the second's last.
    std::optional<std::size_t> firstUser, lastUser;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (!IsStatusRead(log[i])) {
            firstUser = firstUser.value_or(i);
            lastUser = i;
        }
    for (std::size_t i = firstUser.value_or(0); lastUser && i <= *lastUser; ++i)
        QVERIFY2(!IsStatusRead(log[i]), qPrintable(QStringLiteral("poll request %1 inside the operations").arg(Request(log[i]))));
    QCOMPARE(live.Errors, QStringList{});
    QCOMPARE(live.Dialogs.size(), std::size_t{0});

    // A register read or written shows what the board holds; the others still show the window's.
    for (const RegisterId reg : AllRegisters) {
        if (Touches(requests, reg))
            QVERIFY2(BoardMismatches(w, live.Board, reg).isEmpty(), qPrintable(Joined(BoardMismatches(w, live.Board, reg))));
        else
            QVERIFY2(RegisterMismatches(w, reg, Before).isEmpty(), qPrintable(Joined(RegisterMismatches(w, reg, Before))));
    }

    if (end == QLatin1String("open")) {
        QVERIFY(PortOpen(w));
        QVERIFY(LiveWindow::WaitUntil([&] { return IsStatusRead(live.Board.ReceivedCommands().back()); }));
    } else if (end == QLatin1String("port closed")) {
        QVERIFY(!PortOpen(w));
        QVERIFY(!Widget<QPushButton>(w, "BtnDrvCtrlGet")->isEnabled());
    } else {
        QVERIFY(!w.isVisible());
        QTRY_VERIFY(PollingStopped(w));
    }
    if (end != QLatin1String("open")) {
        const std::size_t sent = live.Board.ReceivedCount();
        LiveWindow::Run(200);
        QCOMPARE(live.Board.ReceivedCount(), sent);
    }
}

QTEST_MAIN(TestFaultsOverlap)
#include "tst_faults_overlap.moc"
