// The link's life in the real window: the caption with the port and its state, the Interface >
// Open list following the ports (fed by a stand-in enumerator), a terminal taken by another
// opener, and the port's life on its own wiring, with no window around it. A lost board that
// comes back: tst_port_return.
#include "tests/ports/port_fixture.h"
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/port_life.h"
#include "config/parameter_map.h"
#include "link/board_link.h"
#include "link/board_port.h"
#include "link/comm32.h"
#include "link/operation_gate.h"
#include "link/port_list.h"
#include "platform/file_name.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace evalq74::test;
using namespace evalq74::test::ports;

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace evalq74::platform;
using namespace evalq74::ui;

namespace {

QStringList Captions(TFormEvalQ74Main &w)
{
    QStringList captions;
    for (QAction *item : Widget<QMenu>(w, "ItemInterfaceOpen")->actions())
        captions << evalq74::app::PortItemCaption(item->text());
    return captions;
}

// Opens the Interface > Open submenu as the user does, and closes it again.
void OpenPortMenu(TFormEvalQ74Main &w)
{
    Widget<QMenu>(w, "ItemInterfaceOpen")->popup(QPoint(0, 0));
    Widget<QMenu>(w, "ItemInterfaceOpen")->hide();
}

} // namespace

class TestPortLife : public QObject {
    Q_OBJECT

private slots:
    void captionFollowsTheLink_data();
    void captionFollowsTheLink();
    void portMenuFollowsThePorts();
    void terminalTakenByAnotherOpener_data();
    void terminalTakenByAnotherOpener();
    void nameThatIsNoUtf8OpensFromTheMenu();
    void partLivesOnItsWiringAlone();
};

void TestPortLife::captionFollowsTheLink_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("a board that does not answer") << "silent";
    QTest::newRow("a board that stops reading") << "deaf";
}

void TestPortLife::captionFollowsTheLink()
{
    QFETCH(QString, fault);
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    const QString name = QString::fromStdString(live.Board.SlavePath()).mid(5);
    QCOMPARE(w.windowTitle(), Base);

    QVERIFY(live.Open());
    QCOMPARE(w.windowTitle(), Base + " - " + name);
    QVERIFY(live.WaitForCommands(30));

    // A present but silent board: the caption says so after a second, and nothing else does.
    BoardFaults faults;
    faults.NeverAnswer = fault == "silent";
    faults.StopReading = fault == "deaf";
    live.Board.SetFaults(faults);
    QVERIFY(LiveWindow::WaitUntil([&] { return w.windowTitle() == Base + " - " + name + " (no reply)"; }, 4000));
    LiveWindow::Run(700);
    QVERIFY(live.Dialogs.empty());
    QVERIFY(live.Errors.isEmpty());
    QVERIFY(PortOpen(w));
    QVERIFY(Action(w, "ItemInterfaceClose")->isEnabled());

    // Answering again, it is just the open port again.
    live.Board.SetFaults({});
    QVERIFY(LiveWindow::WaitUntil([&] { return w.windowTitle() == Base + " - " + name; }, 4000));

    Action(w, "ItemInterfaceClose")->trigger();
    QCOMPARE(w.windowTitle(), Base);
    QVERIFY(live.Dialogs.empty());
}

void TestPortLife::portMenuFollowsThePorts()
{
    FakePorts ports;
    ports.names = {"ttyS0", "ttyACM0"};
    ports.usb = {BoardUsb("ttyACM0", "KV1")};
    FakeEnumerator fake(ports);
    LiveWindow live({}, {QStringLiteral("/tmp/kvxq74-fixed")});
    TFormEvalQ74Main &w = live.Window;
    const QString board = QString::fromStdString(live.Board.SlavePath());
    QCOMPARE(Captions(w), (QStringList{"ttyACM0 Evaluation Board", "ttyS0", board, "/tmp/kvxq74-fixed"}));

    // A board plugged in after the start appears, a port that went disappears; the DEVICE
    // paths of the command line stay, and so do the items that stay.
    QAction *boardItem = live.BoardItem();
    ports.names = {"ttyACM0", "ttyUSB3"};
    OpenPortMenu(w);
    QCOMPARE(Captions(w), (QStringList{"ttyACM0 Evaluation Board", "ttyUSB3", board, "/tmp/kvxq74-fixed"}));
    QCOMPARE(live.BoardItem(), boardItem);
    QCOMPARE(Widget<QMenu>(w, "ItemInterfaceOpen")->actions().at(1)->data().toString(), QString("/dev/ttyUSB3"));

    // While a port is open, a new port's item comes disabled like the others, and the open
    // port's item stays checked.
    QVERIFY(live.Open());
    ports.names = {"ttyACM0", "ttyUSB3", "ttyUSB4"};
    OpenPortMenu(w);
    QCOMPARE(Captions(w).size(), 5);
    for (QAction *item : Widget<QMenu>(w, "ItemInterfaceOpen")->actions())
        QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
    QVERIFY(live.BoardItem()->isChecked());
    QCOMPARE(CheckedPortItem(w), live.BoardItem());
    Action(w, "ItemInterfaceClose")->trigger();
    for (QAction *item : Widget<QMenu>(w, "ItemInterfaceOpen")->actions())
        QVERIFY(item->isEnabled());

    // No port at all: only the command line's.
    ports.names.clear();
    ports.usb.clear();
    OpenPortMenu(w);
    QCOMPARE(Captions(w), (QStringList{board, "/tmp/kvxq74-fixed"}));
    QVERIFY(live.Dialogs.empty());
}

void TestPortLife::terminalTakenByAnotherOpener_data()
{
    QTest::addColumn<bool>("byLink");
    QTest::newRow("named by its own path") << false;
    QTest::newRow("behind the link the board left") << true;
}

void TestPortLife::terminalTakenByAnotherOpener()
{
    // The board's program ends and another program gets its terminal's number: the window
    // neither writes to it nor changes its mode; the port stays an item the user can choose.
    QFETCH(bool, byLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("ttyTAKEN");
    auto board = std::make_unique<PtyBoard>();
    const std::string number = board->SlavePath();
    QVERIFY(Link(link, number));
    const QString device = byLink ? link : QString::fromStdString(number);
    LiveWindow live({}, {device});
    TFormEvalQ74Main &w = live.Window;
    live.Item(device)->trigger();
    QVERIFY(PortOpen(w));
    QVERIFY(LiveWindow::WaitUntil([&] { return board->ReceivedCount() >= 27; }));

    board->Stop();
    const QString name = byLink ? QStringLiteral("ttyTAKEN") : QString::fromStdString(PortDisplayName(number));
    QVERIFY(LiveWindow::WaitUntil([&] { return !live.Dialogs.empty(); }));
    // Only a link can come back by itself, and only one made anew.
    QCOMPARE(live.Dialogs.front().Text, QString::fromStdString(LostPortMessage(name.toStdString(), byLink)));
    board.reset();
    OtherOpener other(number);
    if (!other.HasIt())
        QSKIP("another process took the terminal's number first");
    LiveWindow::Run(1500);
    QVERIFY(!PortOpen(w));
    QVERIFY(other.Untouched());
    QCOMPARE(w.windowTitle(), Base + " - " + name + " (lost)");
    QVERIFY(live.Item(device)->isEnabled());
    QCOMPARE(live.Dialogs.size(), std::size_t{1});

    // A link made anew is the board's return.
    if (byLink) {
        PtyBoard returned;
        QVERIFY(Link(link, returned.SlavePath()));
        QVERIFY(LiveWindow::WaitUntil([&] { return PollingOn(w); }));
        QCOMPARE(FirstReads(returned, 25), RegisterReads());
        QVERIFY(other.Untouched());
        Action(w, "ItemInterfaceClose")->trigger();
    }
    QVERIFY(live.Errors.isEmpty());
}

void TestPortLife::nameThatIsNoUtf8OpensFromTheMenu()
{
    // A DEVICE named in another encoding (a Latin-1 byte), as the program's start hands it
    // over: the item opens those very bytes, and the messages name the port readably.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string bytes = QFile::encodeName(dir.path()).toStdString() + "/tty\xe9" "BOARD";
    PtyBoard board;
    QVERIFY(::symlink(board.SlavePath().c_str(), bytes.c_str()) == 0);
    const QString device = QString::fromStdU16String(FileNameText(bytes));
    LiveWindow live({}, {device});
    TFormEvalQ74Main &w = live.Window;
    QAction *item = live.Item(device);
    QVERIFY(item);
    item->trigger();
    QVERIFY2(PortOpen(w), qPrintable(live.Dialogs.empty() ? QString() : live.Dialogs.front().Text));
    QVERIFY(LiveWindow::WaitUntil([&] { return board.ReceivedCount() >= 27; }));
    QCOMPARE(FirstReads(board, 25), RegisterReads());
    QCOMPARE(w.windowTitle(), Base + " - tty\uFFFDBOARD");
    Action(w, "ItemInterfaceClose")->trigger();
    QVERIFY(live.Dialogs.empty());
    QVERIFY(live.Errors.isEmpty());
}

void TestPortLife::partLivesOnItsWiringAlone()
{
    // No window: what the part does to the link, the menu and the controls, and when it runs the
    // hooks the window gives it, is all the window relies on.
    PtyBoard board;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("ttyWIRED");
    QVERIFY(Link(path, board.SlavePath()));
    TComm32 serial;
    ConfigureBoardPort(serial);
    BoardLink link(serial);
    OperationGate operations;
    QMenu interfaceMenu;
    QMenu *openMenu = interfaceMenu.addMenu(QStringLiteral("&Open"));
    QAction *closeItem = interfaceMenu.addAction(QStringLiteral("&Close"));
    closeItem->setEnabled(false);
    QWidget controlsOwner;
    std::array<QWidget *, 19> controls{};
    for (QWidget *&control : controls) {
        control = new QWidget(&controlsOwner);
        control->setEnabled(false);
    }
    std::vector<QString> dialogs;
    ScopedMessageDialogHandler dialogHandler([&](const QString &text, MessageKind, MessageButtons) {
        dialogs.push_back(text);
        return mrOk;
    });

    QStringList hooks;
    QString caption;
    evalq74::app::PortLife *self = nullptr;
    evalq74::app::PortLife part({.Serial = serial,
                                 .Link = link,
                                 .Operations = operations,
                                 .InterfaceMenu = &interfaceMenu,
                                 .OpenMenu = openMenu,
                                 .CloseItem = closeItem,
                                 .LinkControls = controls,
                                 .CommandLineDevices = {path},
                                 .DesignCaption = "Base",
                                 .SetCaption = [&](const QString &text) { caption = text; },
                                 .PortItemSlot =
                                     [&](QAction *item) {
                                         return std::function<void()>([&self, item] { self->OpenPortItem(item, true); });
                                     },
                                 .StartTick = [&] { hooks << "tick on"; },
                                 .StopTick = [&] { hooks << "tick off"; },
                                 // The reads come with the controls enabled and before the polling.
                                 .ReadRegisters =
                                     [&](bool returned) {
                                         hooks << (controls.back()->isEnabled() && !link.TrackingEnabled()
                                                       ? (returned ? "read keeping edits" : "read")
                                                       : "read too soon");
                                     },
                                 .PollingStopped = [&] { return !link.TrackingEnabled(); }});
    self = &part;
    part.BuildPortList();
    QObject::connect(&serial, &TCustomComm32::OnLost, &part, [&] { part.Lost(); });
    const QString named = "Base - ttyWIRED";
    QAction *item = openMenu->actions().last();
    QCOMPARE(item->data().toString(), path);
    QCOMPARE(item->actionGroup(), part.PortItemGroup());
    QCOMPARE(interfaceMenu.actions().last(), part.ReopenItem());

    item->trigger();
    QVERIFY(serial.Enabled());
    QCOMPARE(hooks, (QStringList{"tick on", "read"}));
    QVERIFY(link.TrackingEnabled());
    QCOMPARE(caption, named);
    QCOMPARE(part.CheckedMenuItem(), item);
    QVERIFY(closeItem->isEnabled() && !item->isEnabled());

    part.Close();
    QCOMPARE(hooks.last(), QString("tick off"));
    QVERIFY(!serial.Enabled() && !link.TrackingEnabled());
    QCOMPARE(caption, QString("Base"));
    QVERIFY(!closeItem->isEnabled() && item->isEnabled() && !item->isChecked());
    QVERIFY(std::none_of(controls.begin(), controls.end(), [](QWidget *c) { return c->isEnabled(); }));

    // The device manager tells of nodes going before any hang-up shows on the line (the board
    // still answers here). Another node's removal changes nothing.
    hooks.clear();
    item->trigger();
    part.PortsChanged({{evalq74::platform::PortChange::Kind::Removed, "/dev/ttyS9"}});
    LiveWindow::Run(300);
    QVERIFY(serial.Enabled());
    QVERIFY(dialogs.empty());
    // Its own node removed: lost, told once, and opened again by itself once its link is made anew.
    QFile::remove(path);
    part.PortsChanged({{evalq74::platform::PortChange::Kind::Removed, board.SlavePath()}});
    QVERIFY(serial.Lost());
    QVERIFY(!closeItem->isEnabled());
    QCOMPARE(hooks, (QStringList{"tick on", "read", "tick off"}));
    QCOMPARE(caption, named + " (lost)");
    QVERIFY(LiveWindow::WaitUntil([&] { return !dialogs.empty(); }));
    QVERIFY(Link(path, board.SlavePath()));
    QVERIFY(LiveWindow::WaitUntil([&] { return serial.Enabled() && link.TrackingEnabled(); }));
    QCOMPARE(dialogs, std::vector<QString>{QString::fromStdString(LostPortMessage("ttyWIRED", true))});
    QCOMPARE(hooks, (QStringList{"tick on", "read", "tick off", "tick on", "read keeping edits"}));
    QCOMPARE(caption, named);
    QCOMPARE(part.CheckedMenuItem(), item);
    serial.Close();
}

QTEST_MAIN(TestPortLife)
#include "tst_port_life.moc"
