// The Interface menu of the real window: its items, opening and closing a port against the
// simulated board on a pseudo-terminal.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/form_controls.h"
#include "app/load_chart.h"
#include "app/port_life.h"
#include "config/parameter_map.h"
#include "link/comm32.h"

#include <QActionGroup>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include "ui/int_spin_edit.h"
#include "tests/support/window_view.h"
#include <QTest>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

using namespace evalq74::test;

using namespace evalq74::sim;
using namespace evalq74::config;

namespace {

// Both directions need every control to agree: with one control enabled and one disabled, the
// result is false for true and for false alike. So AllEnabled(controls, false) means "all
// disabled", not "not all enabled". An empty list passes either way. A control also counts as
// disabled when a parent widget is disabled.
bool AllEnabled(const QList<QWidget*> &controls, bool enabled)
{
    return std::all_of(controls.begin(), controls.end(), [enabled](QWidget *c) { return c->isEnabled() == enabled; });
}

/// The state that opening must not change when it fails.
void VerifyNoPortOpen(LiveWindow &live)
{
    TFormEvalQ74Main &w = live.Window;
    // A check that fails in here returns from this helper only. The test is then recorded as
    // failed, but the calling test function still runs its next lines.
    QVERIFY(!PortOpen(w));
    QVERIFY(!Action(w, "ItemInterfaceClose")->isEnabled());
    QVERIFY(AllEnabled(LinkControls(w), false));
    for (QAction *item : Widget<QMenu>(w, "ItemInterfaceOpen")->actions()) {
        QVERIFY(item->isEnabled());
        QVERIFY(!item->isChecked());
    }
    QCOMPARE(CheckedPortItem(w), nullptr);
    // The caption must be the bare design caption, so a failed opening may not leave a port's name
    // behind in the title.
    QCOMPARE(w.windowTitle(), QString(TFormEvalQ74Main::DesignCaption));
}

/// Parameter numbers of the 25 register reads of opening, register by register.
std::vector<int> RegisterReads()
{
    std::vector<int> reads;
    // The order matters: the callers compare this list position by position with the reads the
    // board received. It follows the parameter map, so a field added there changes the expected
    // sequence, and also the count of 25 that the tests below state as a number.
    for (const RegisterInfo &reg : Registers)
        for (const ParameterField &field : FieldsOf(reg.id))
            reads.push_back(field.parameter);
    return reads;
}

} // namespace

// The tests that need the window build their own LiveWindow, so no open port, dialog or board
// state passes from one test to the next. They trigger menu items as a user would, then compare
// three records: the message boxes in Dialogs, the texts in Errors, and the commands the simulated
// board received. RegisterReads gives the order of reads expected after an opening.
class TestPortMenu : public QObject {
    Q_OBJECT

private slots:
    void commandLineDevicesAreListed();
    // QTest pairs this with portItemText by the _data suffix and runs that test once for each row
    // added here.
    void portItemText_data();
    void portItemText();
    void openFailureLeavesStateUnchanged_data();
    void openFailureLeavesStateUnchanged();
    void portHeldByAnotherProgram();
    void openingReadsRegistersThenPolls();
    void closingSendsNothingAndKeepsValues();
    void reopeningReadsAgain();
    void silentBoardEndsOpeningAtFirstGet_data();
    void silentBoardEndsOpeningAtFirstGet();
    void windowCloseStopsPolling();
};

void TestPortMenu::commandLineDevicesAreListed()
{
    // The first argument sets the board's faults, none here; the second adds devices as the
    // command line would. The board's own terminal comes before them in the menu.
    LiveWindow live({}, {"/tmp/no such device", "/tmp/a&b"});
    TFormEvalQ74Main &w = live.Window;
    const QList<QAction*> items = Widget<QMenu>(w, "ItemInterfaceOpen")->actions();
    // The checks below count back from the end, because the number of enumerated ports in front
    // depends on the machine. Fewer than three items would make those indexes negative.
    QVERIFY(items.size() >= 3);
    // After the enumerated ports, in command-line order, each captioned exactly with its path
    // after its number.
    const QString board = QString::fromStdString(live.Board.SlavePath());
    QCOMPARE(items[items.size() - 3]->data().toString(), board);
    QCOMPARE(evalq74::app::PortItemCaption(items[items.size() - 3]->text()), board);
    QCOMPARE(evalq74::app::PortItemCaption(items[items.size() - 2]->text()), QString("/tmp/no such device"));
    QCOMPARE(evalq74::app::PortItemCaption(items[items.size() - 1]->text()), QString("/tmp/a&b"));
    // The item's data holds the raw path, while its text holds the same path with the & doubled.
    // Opening needs the first, the menu shows the second.
    QCOMPARE(items[items.size() - 1]->data().toString(), QString("/tmp/a&b"));
    // One radio group holds them all.
    QActionGroup *group = items.first()->actionGroup();
    // The group is taken from the first item, which may be an enumerated port, so the loop also
    // shows that command-line devices did not get a group of their own.
    QVERIFY(group);
    for (QAction *item : items) {
        QVERIFY(item->isCheckable());
        QCOMPARE(item->actionGroup(), group);
        QVERIFY(item->isEnabled());
    }
    QCOMPARE(group->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
    QVERIFY(!Action(w, "ItemInterfaceClose")->isEnabled());
}

void TestPortMenu::portItemText_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("first") << 1 << "ttyACM0 Evaluation Board" << "&1 ttyACM0 Evaluation Board" << "Alt+1";
    QTest::newRow("ninth, the last keyed") << 9 << "ttyS3" << "&9 ttyS3" << "Alt+9";
    // From ten on no & is put in front: Qt would take the 1 of "&10" as the key, and Alt+1 already
    // belongs to the first item.
    QTest::newRow("tenth: numbered, no key") << 10 << "ttyS4" << "10 ttyS4" << "";
    QTest::newRow("an & of a path is shown, not a key") << 12 << "/tmp/a&b c" << "12 /tmp/a&&b c" << "";
    // Each & of the path is doubled, so two become four. The single & before the 2 stays the only
    // one Qt reads as a key.
    QTest::newRow("&& of a path") << 2 << "/tmp/&&" << "&2 /tmp/&&&&" << "Alt+2";
}

void TestPortMenu::portItemText()
{
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, key);
    // Three views of one text: it is built from position and caption, Qt finds the expected key in
    // it, and PortItemCaption turns it back into the caption with number and doubled & removed.
    QCOMPARE(evalq74::app::PortItemText(position, caption), text);
    QCOMPARE(QKeySequence::mnemonic(text).toString(QKeySequence::PortableText), key);
    QCOMPARE(evalq74::app::PortItemCaption(text), caption);
}

void TestPortMenu::openFailureLeavesStateUnchanged_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");

    // The second line names the port (a device's name under /dev, else the path's file name).
    QTest::newRow("missing device") << "/tmp/kvxq74 no such device" << "kvxq74 no such device: The device is not there";
    QTest::newRow("not a terminal") << "/dev/null" << "null: The device is not a serial port.";
    // Only the start of the line is compared, so this row fixes the name "tmp: " and leaves the
    // rest to the system, whose wording can differ.
    QTest::newRow("a directory, the system's own words") << "/tmp" << "tmp: ";
}

void TestPortMenu::openFailureLeavesStateUnchanged()
{
    QFETCH(QString, device);
    QFETCH(QString, reason);

    LiveWindow live({}, {device});
    QAction *item = live.Item(device);
    QVERIFY(item);
    item->trigger();

    // No event loop runs between the trigger and this check, so the failure must have been
    // reported before trigger() returned.
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    const LiveWindow::Dialog &dialog = live.Dialogs.front();
    const QStringList lines = dialog.Text.split('\n');
    QCOMPARE(lines.front(), QString("Could not open port!"));
    QVERIFY2(lines.size() == 2 && !lines[1].isEmpty(), qPrintable(dialog.Text));
    if (!reason.isEmpty())
        QVERIFY2(lines[1].startsWith(reason), qPrintable(lines[1]));
    QCOMPARE(dialog.Kind, MessageKind::Error);
    QVERIFY(dialog.Buttons == MessageButtons{MessageButton::OK});
    VerifyNoPortOpen(live);
    // A port that cannot be opened is told in a message box; nothing may arrive among the errors
    // as well.
    QVERIFY(live.Errors.isEmpty());
    // Waits a little so that a command sent late, after the message, would still be counted.
    LiveWindow::Run(50);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t{0});
}

void TestPortMenu::portHeldByAnotherProgram()
{
    LiveWindow live;
    // Another program holds the port as the serial component does: an exclusive lock.
    const int other = ::open(live.Board.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    QVERIFY(other >= 0);
    // An flock lock belongs to the open file description, not to the process. The window's own
    // open of the same terminal therefore conflicts with this one, although both happen in the
    // test program. LOCK_NB makes a lock that cannot be had fail at once instead of blocking the
    // test.
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    live.BoardItem()->trigger();
    ::close(other);

    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    // Drops the five characters of "/dev/": "/dev/pts/3" is shown as "pts/3".
    const QString name = QString::fromStdString(live.Board.SlavePath()).mid(5);
    QCOMPARE(live.Dialogs.front().Text, "Could not open port!\n" + name + ": The port is in use by another program.");
    VerifyNoPortOpen(live);

    // Once it is free, the same item opens.
    QVERIFY(live.Open());
}

void TestPortMenu::openingReadsRegistersThenPolls()
{
    LiveWindow live;
    // Set before the opening, so the values checked at the end can only have come from the
    // register reads.
    live.Board.SetParameter(6, 23);   // CS
    live.Board.SetParameter(170, 9);  // FTMAX
    QVERIFY(live.Open());
    TFormEvalQ74Main &w = live.Window;

    QAction *item = live.BoardItem();
    QVERIFY(item->isChecked());
    QCOMPARE(CheckedPortItem(w), item);
    for (QAction *portItem : Widget<QMenu>(w, "ItemInterfaceOpen")->actions())
        QVERIFY(!portItem->isEnabled());
    QVERIFY(Action(w, "ItemInterfaceClose")->isEnabled());
    QVERIFY(AllEnabled(LinkControls(w), true));
    QVERIFY(live.Dialogs.empty());
    QVERIFY(live.Errors.isEmpty());

    // Commands 0 to 24 are the register reads and command 25 is the first poll. Waiting for 27
    // also keeps every index used below inside the list.
    QVERIFY(live.WaitForCommands(27));
    const std::vector<CommandDatagram> commands = live.Board.ReceivedCommands();
    const std::vector<int> reads = RegisterReads();
    QCOMPARE(reads.size(), std::size_t{25});
    for (std::size_t i = 0; i < reads.size(); ++i) {
        // Byte 1 of a datagram is compared with the command, byte 2 with the parameter number.
        QCOMPARE(int(commands[i][1]), int(cmdReadParameter));
        QCOMPARE(int(commands[i][2]), reads[i]);
    }
    QCOMPARE(int(commands[25][1]), int(cmdReadParameter));
    // Polling starts with parameter 180, straight after the last register read.
    QCOMPARE(int(commands[25][2]), 180);
    // The register values reached their controls.
    QCOMPARE(Widget<evalq74::ui::IntSpinEdit>(w, "EditLWSConfCurrentScale")->Value(), 23);
    QCOMPARE(Widget<evalq74::ui::IntSpinEdit>(w, "EditFtConfFTMax")->Value(), 9);
}

void TestPortMenu::closingSendsNothingAndKeepsValues()
{
    LiveWindow live;
    live.Board.SetParameter(206, 321);
    live.Board.SetParameter(6, 17);
    QVERIFY(live.Open());
    TFormEvalQ74Main &w = live.Window;
    // The polled value must be on screen before the port is closed; otherwise the later check that
    // it was kept would prove nothing.
    QVERIFY(LiveWindow::WaitUntil([&] { return Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text() == "321"; }));

    Action(w, "ItemInterfaceClose")->trigger();
    const std::size_t sent = live.Board.ReceivedCount();
    // Long enough for a poll timer left running to show itself as an extra command.
    LiveWindow::Run(300);
    QCOMPARE(live.Board.ReceivedCount(), sent);

    // No port open, and no port item checked.
    QVERIFY(!PortOpen(w));
    QVERIFY(!Action(w, "ItemInterfaceClose")->isEnabled());
    QVERIFY(AllEnabled(LinkControls(w), false));
    for (QAction *portItem : Widget<QMenu>(w, "ItemInterfaceOpen")->actions()) {
        QVERIFY(portItem->isEnabled());
        QVERIFY(!portItem->isChecked());
    }
    QCOMPARE(CheckedPortItem(w), nullptr);
    QCOMPARE(Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text(), QString("321"));
    QCOMPARE(Widget<evalq74::ui::IntSpinEdit>(w, "EditLWSConfCurrentScale")->Value(), 17);
    QVERIFY(live.Errors.isEmpty());
}

void TestPortMenu::reopeningReadsAgain()
{
    LiveWindow live;
    QVERIFY(live.Open());
    Action(live.Window, "ItemInterfaceClose")->trigger();
    // Changed while the port is closed, so a control showing 11 can only have got it from the
    // second opening.
    live.Board.SetParameter(6, 11);
    // Without this the reads of the first opening would stand at the front of the list compared
    // below.
    live.Board.ClearReceived();
    QVERIFY(live.Open());
    QVERIFY(live.BoardItem()->isChecked());
    // 25 register reads and one poll, the fewest that make begin() + 25 and types[25] valid.
    QVERIFY(live.WaitForCommands(26));
    const std::vector<int> types = live.ReadTypes();
    QCOMPARE(std::vector<int>(types.begin(), types.begin() + 25), RegisterReads());
    QCOMPARE(types[25], 180);
    QCOMPARE(Widget<evalq74::ui::IntSpinEdit>(live.Window, "EditLWSConfCurrentScale")->Value(), 11);
}

void TestPortMenu::silentBoardEndsOpeningAtFirstGet_data()
{
    QTest::addColumn<int>("answered");
    QTest::newRow("silent from the start") << 0;
    QTest::newRow("silent in CHOPCONF") << 5;
}

void TestPortMenu::silentBoardEndsOpeningAtFirstGet()
{
    QFETCH(int, answered);

    BoardFaults faults;
    // The board answers this many requests and then falls silent: with 5, the sixth read is the
    // one left unanswered.
    faults.StopAfterRequests = static_cast<std::uint32_t>(answered);
    LiveWindow live(faults);
    QAction *item = live.BoardItem();
    item->trigger();

    QCOMPARE(live.Errors, QStringList{"The board does not respond!"});
    // The sequence ends at the unanswered read: no later Get, no polling.
    QCOMPARE(live.Board.ReceivedCount(), std::size_t(answered + 1));
    // The count is checked again after a pause, since a retry or a poll would come only later.
    LiveWindow::Run(600);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t(answered + 1));
    TFormEvalQ74Main &w = live.Window;
    // Polling may end a moment after the error is told, so the check is repeated while events run.
    QTRY_VERIFY(PollingStopped(w));
    // The port stays open with its item checked and the controls enabled.
    QVERIFY(PortOpen(w));
    QVERIFY(item->isChecked());
    QCOMPARE(CheckedPortItem(w), item);
    QVERIFY(Action(w, "ItemInterfaceClose")->isEnabled());
    QVERIFY(AllEnabled(LinkControls(w), true));
}

void TestPortMenu::windowCloseStopsPolling()
{
    LiveWindow live;
    QVERIFY(live.Open());
    live.Window.show();
    live.Window.close();
    QTRY_VERIFY(PollingStopped(live.Window));
    // The chart must have let go of its bitmap by now, which is what the repaint at the end
    // depends on.
    QCOMPARE(live.Window.Chart().Bitmap(), nullptr);
    const std::size_t sent = live.Board.ReceivedCount();
    LiveWindow::Run(100);
    // One more command is allowed: it may have been on its way when the count was taken. Continued
    // polling would go past that.
    QVERIFY(live.Board.ReceivedCount() <= sent + 1);
    // A paint after the bitmap went must not fail.
    Widget<evalq74::app::PaintBox>(live.Window, "PBGraph")->repaint();
}

// Supplies main() with an application object and runs the private slots. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPortMenu)
#include "tst_port_menu.moc"

