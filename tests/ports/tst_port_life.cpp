// The link's life in the real window: the caption with the port and its state, the Interface >
// Open list following the ports (fed by a stand-in enumerator), and a lost board that comes
// back under another name, or is not to be reopened; and the port's life on its own wiring,
// with no window around it.
#include "tests/status/live_window.h"

#include "app/port_life.h"
#include "config/parameter_map.h"
#include "link/board_link.h"
#include "link/board_port.h"
#include "link/comm32.h"
#include "link/operation_gate.h"
#include "link/port_list.h"
#include "tests/support/window_view.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace evalq74::test;

using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;
using namespace evalq74::platform;
using namespace evalq74::ui;

namespace {

const QString Base = QStringLiteral("KVXQ74-EVAL - V1.06");

// The ports a stand-in enumerator reports; tests change it between looks.
struct FakePorts {
    std::vector<std::string> names;
    std::vector<UsbSerialPortInfo> usb;
    std::string directory = "/dev/";
};

// Installs a stand-in enumerator for its lifetime.
class FakeEnumerator {
public:
    explicit FakeEnumerator(FakePorts &ports)
    {
        SetPortInventorySource([&ports] { return PortInventory{ports.names, ports.usb, ports.directory}; });
    }
    ~FakeEnumerator() { SetPortInventorySource({}); }
};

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

bool Link(const QString &link, const std::string &target)
{
    QFile::remove(link);
    return ::symlink(target.c_str(), QFile::encodeName(link).constData()) == 0;
}

std::vector<int> RegisterReads()
{
    std::vector<int> reads;
    for (const RegisterInfo &reg : Registers)
        for (const ParameterField &field : FieldsOf(reg.id))
            reads.push_back(field.parameter);
    return reads;
}

std::vector<int> FirstReads(const PtyBoard &board, std::size_t count)
{
    std::vector<int> types;
    for (const CommandDatagram &command : board.ReceivedCommands())
        if (command[1] == cmdReadParameter && types.size() < count)
            types.push_back(command[2]);
    return types;
}

UsbSerialPortInfo BoardUsb(const std::string &port, const std::string &serial)
{
    return {FormUsbInstanceId(0x16D0, 0x045E, serial), port, "Evaluation Board"};
}

} // namespace

class TestPortLife : public QObject {
    Q_OBJECT

private slots:
    void captionFollowsTheLink_data();
    void captionFollowsTheLink();
    void portMenuFollowsThePorts();
    void boardBackUnderAnotherName_data();
    void boardBackUnderAnotherName();
    void reopeningTurnedOff();
    void boardBackWhileTheLossMessageIsUp();
    void nodeRemovedEndsTheLink();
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

void TestPortLife::boardBackUnderAnotherName_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("the same board's serial number") << "KV1" << true;
    QTest::newRow("another board's") << "KV2" << false;
}

void TestPortLife::boardBackUnderAnotherName()
{
    QFETCH(QString, serial);
    QFETCH(bool, reopened);

    // The ports live in a folder of their own, as links to the boards' terminals.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakePorts ports;
    ports.directory = QFile::encodeName(dir.path() + '/').toStdString();
    auto first = std::make_unique<PtyBoard>();
    QVERIFY(Link(dir.filePath("ttyACM0"), first->SlavePath()));
    ports.names = {"ttyACM0"};
    ports.usb = {BoardUsb("ttyACM0", "KV1")};
    FakeEnumerator fake(ports);
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    Widget<QMenu>(w, "ItemInterfaceOpen")->actions().front()->trigger();
    QVERIFY(PortOpen(w));
    QCOMPARE(w.windowTitle(), Base + " - ttyACM0");
    QVERIFY(LiveWindow::WaitUntil([&] { return first->ReceivedCount() >= 27; }));

    // Unplugged: the port and its node go.
    first->Stop();
    QFile::remove(dir.filePath("ttyACM0"));
    ports.names.clear();
    ports.usb.clear();
    QVERIFY(LiveWindow::WaitUntil([&] { return !live.Dialogs.empty(); }));
    QCOMPARE(live.Dialogs.front().Text, QString::fromStdString(LostPortMessage("ttyACM0", true)));
    QCOMPARE(w.windowTitle(), Base + " - ttyACM0 (lost)");

    // Plugged in again, it comes up under another name.
    PtyBoard second;
    QVERIFY(Link(dir.filePath("ttyACM1"), second.SlavePath()));
    ports.names = {"ttyACM1"};
    ports.usb = {BoardUsb("ttyACM1", serial.toStdString())};
    const bool opened = LiveWindow::WaitUntil([&] { return PollingOn(w); },
                                              reopened ? 5000 : 2500);
    QCOMPARE(opened, reopened);
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    QVERIFY(live.Errors.isEmpty());
    if (!reopened) {
        QCOMPARE(second.ReceivedCount(), std::size_t{0});
        QCOMPARE(w.windowTitle(), Base + " - ttyACM0 (lost)");
        return;
    }
    QCOMPARE(w.windowTitle(), Base + " - ttyACM1");
    QCOMPARE(FirstReads(second, 25), RegisterReads());
    QVERIFY(CheckedPortItem(w) && CheckedPortItem(w)->isChecked());
    QCOMPARE(CheckedPortItem(w)->data().toString(), dir.filePath("ttyACM1"));
}

void TestPortLife::reopeningTurnedOff()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("ttyBOARD");
    auto first = std::make_unique<PtyBoard>();
    QVERIFY(Link(link, first->SlavePath()));
    LiveWindow live({}, {link});
    TFormEvalQ74Main &w = live.Window;
    QVERIFY(Action(w, "ItemInterfaceReopen")->isCheckable());
    QVERIFY(Action(w, "ItemInterfaceReopen")->isChecked());
    Action(w, "ItemInterfaceReopen")->trigger();
    QVERIFY(!Action(w, "ItemInterfaceReopen")->isChecked());
    live.Item(link)->trigger();
    QVERIFY(PortOpen(w));

    first->Stop();
    QFile::remove(link);
    QVERIFY(LiveWindow::WaitUntil([&] { return !live.Dialogs.empty(); }));
    QCOMPARE(live.Dialogs.front().Text, QString::fromStdString(LostPortMessage("ttyBOARD", false)));

    // Back under its name, it waits for the user.
    PtyBoard second;
    QVERIFY(Link(link, second.SlavePath()));
    LiveWindow::Run(1200);
    QVERIFY(!PortOpen(w));
    QCOMPARE(second.ReceivedCount(), std::size_t{0});
    QCOMPARE(w.windowTitle(), Base + " - ttyBOARD (lost)");

    // Turned on again, the awaited board opens by itself.
    Action(w, "ItemInterfaceReopen")->trigger();
    QVERIFY(LiveWindow::WaitUntil([&] { return PollingOn(w); }));
    QCOMPARE(FirstReads(second, 25), RegisterReads());
    QCOMPARE(w.windowTitle(), Base + " - ttyBOARD");
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    QVERIFY(live.Errors.isEmpty());
}

void TestPortLife::boardBackWhileTheLossMessageIsUp()
{
    // The user is away and does not press OK: the message's own loop is where the returning
    // board is opened, as the message promises.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("ttyBOARD");
    auto first = std::make_unique<PtyBoard>();
    QVERIFY(Link(link, first->SlavePath()));
    LiveWindow live({}, {link});
    TFormEvalQ74Main &w = live.Window;
    live.Item(link)->trigger();
    QVERIFY(PortOpen(w));

    struct WhileUp {
        QString text;
        QString captionAtShow;
        std::vector<int> reads;
        QString caption;
    } seen;
    std::unique_ptr<PtyBoard> second;
    ScopedMessageDialogHandler keepOpen([&](const QString &text, MessageKind, MessageButtons) {
        seen.text = text;
        seen.captionAtShow = w.windowTitle();
        second = std::make_unique<PtyBoard>();
        Link(link, second->SlavePath());
        LiveWindow::WaitUntil([&] { return PollingOn(w) && w.windowTitle() == Base + " - ttyBOARD"; }, 5000);
        seen.reads = FirstReads(*second, 25);
        seen.caption = w.windowTitle();
        return mrOk;
    });

    first->Stop();
    QFile::remove(link);
    QVERIFY(LiveWindow::WaitUntil([&] { return !seen.text.isEmpty(); }));
    QCOMPARE(seen.text, QString::fromStdString(LostPortMessage("ttyBOARD", true)));
    QCOMPARE(seen.captionAtShow, Base + " - ttyBOARD (lost)");
    QCOMPARE(seen.reads, RegisterReads());
    QCOMPARE(seen.caption, Base + " - ttyBOARD");
    QVERIFY(PortOpen(w) && Action(w, "ItemInterfaceClose")->isEnabled());
    QVERIFY(live.Errors.isEmpty());
}

void TestPortLife::nodeRemovedEndsTheLink()
{
    // The device manager tells of the open port's node going before any hang-up shows on the
    // line (the board itself still answers here): the link ends as for a hang-up. Another
    // node's removal changes nothing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("ttyBOARD");
    LiveWindow live({}, {link});
    TFormEvalQ74Main &w = live.Window;
    QVERIFY(Link(link, live.Board.SlavePath()));
    live.Item(link)->trigger();
    QVERIFY(live.WaitForCommands(27));
    using Change = evalq74::platform::PortChange;
    w.Ports->PortsChanged({{Change::Kind::Removed, "/dev/ttyS9"}});
    LiveWindow::Run(300);
    QVERIFY(PortOpen(w));
    QVERIFY(live.Dialogs.empty());

    QFile::remove(link);
    w.Ports->PortsChanged({{Change::Kind::Removed, live.Board.SlavePath()}});
    QVERIFY(!PortOpen(w));
    QVERIFY(w.Comm32->Lost());
    QVERIFY(LiveWindow::WaitUntil([&] { return !live.Dialogs.empty(); }));
    QCOMPARE(live.Dialogs.front().Text, QString::fromStdString(LostPortMessage("ttyBOARD", true)));
    QVERIFY(!Action(w, "ItemInterfaceClose")->isEnabled());
    QCOMPARE(w.windowTitle(), Base + " - ttyBOARD (lost)");
    QVERIFY(live.Errors.isEmpty());
}

void TestPortLife::partLivesOnItsWiringAlone()
{
    // No window: what the part does to the link, the menu and the controls, and when it runs the
    // hooks the window gives it, is all the window relies on.
    PtyBoard board;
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
                                 .CommandLineDevices = {QString::fromStdString(board.SlavePath())},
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
                                     [&] {
                                         hooks << (controls.back()->isEnabled() && !link.TrackingEnabled ? "read"
                                                                                                         : "read too soon");
                                     },
                                 .PollingStopped = [&] { return !link.TrackingEnabled; }});
    self = &part;
    part.BuildPortList();
    QObject::connect(&serial, &TCustomComm32::OnLost, &part, [&] { part.Lost(); });
    const QString path = QString::fromStdString(board.SlavePath());
    const QString named = "Base - " + path.mid(5);
    QAction *item = openMenu->actions().last();
    QCOMPARE(item->data().toString(), path);
    QCOMPARE(item->actionGroup(), part.PortItemGroup());
    QCOMPARE(interfaceMenu.actions().last(), part.ReopenItem());

    item->trigger();
    QVERIFY(serial.Enabled());
    QCOMPARE(hooks, (QStringList{"tick on", "read"}));
    QVERIFY(link.TrackingEnabled);
    QCOMPARE(caption, named);
    QCOMPARE(part.CheckedMenuItem(), item);
    QVERIFY(closeItem->isEnabled() && !item->isEnabled());

    part.Close();
    QCOMPARE(hooks.last(), QString("tick off"));
    QVERIFY(!serial.Enabled() && !link.TrackingEnabled);
    QCOMPARE(caption, QString("Base"));
    QVERIFY(!closeItem->isEnabled() && item->isEnabled() && !item->isChecked());
    QVERIFY(std::none_of(controls.begin(), controls.end(), [](QWidget *c) { return c->isEnabled(); }));

    // Its node removed: lost, told once, and opened again by itself since the path is still there.
    hooks.clear();
    item->trigger();
    part.PortsChanged({{evalq74::platform::PortChange::Kind::Removed, board.SlavePath()}});
    QVERIFY(serial.Lost());
    QCOMPARE(hooks, (QStringList{"tick on", "read", "tick off"}));
    QCOMPARE(caption, named + " (lost)");
    QVERIFY(LiveWindow::WaitUntil([&] { return serial.Enabled() && link.TrackingEnabled; }));
    QCOMPARE(dialogs, std::vector<QString>{QString::fromStdString(LostPortMessage(path.mid(5).toStdString(), true))});
    QCOMPARE(hooks, (QStringList{"tick on", "read", "tick off", "tick on", "read"}));
    QCOMPARE(caption, named);
    QCOMPARE(part.CheckedMenuItem(), item);
    serial.Close();
}

QTEST_MAIN(TestPortLife)
#include "tst_port_life.moc"

