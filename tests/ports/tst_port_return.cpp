// A lost board that comes back, in the real window: under another name, while the loss message
// is up, with an unsent edit in a tab, and not at all while reopening is turned off.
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

class TestPortReturn : public QObject {
    Q_OBJECT

private slots:
    void boardBackUnderAnotherName_data();
    void boardBackUnderAnotherName();
    void reopeningTurnedOff();
    void boardBackWhileTheLossMessageIsUp();
    void unsentEditSurvivesAReturn();
};

void TestPortReturn::boardBackUnderAnotherName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("the same board's serial number") << "ttyACM1" << "KV1" << true;
    QTest::newRow("another board's") << "ttyACM1" << "KV2" << false;
    QTest::newRow("another board under the lost one's name") << "ttyACM0" << "KV2" << false;
}

void TestPortReturn::boardBackUnderAnotherName()
{
    QFETCH(QString, name);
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

    // Plugged in again, or another board plugged in, it comes up under a name.
    PtyBoard second;
    QVERIFY(Link(dir.filePath(name), second.SlavePath()));
    ports.names = {name.toStdString()};
    ports.usb = {BoardUsb(name.toStdString(), serial.toStdString())};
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
    QCOMPARE(w.windowTitle(), Base + " - " + name);
    QCOMPARE(FirstReads(second, 25), RegisterReads());
    QVERIFY(CheckedPortItem(w) && CheckedPortItem(w)->isChecked());
    QCOMPARE(CheckedPortItem(w)->data().toString(), dir.filePath(name));
}

void TestPortReturn::reopeningTurnedOff()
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

void TestPortReturn::boardBackWhileTheLossMessageIsUp()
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

void TestPortReturn::unsentEditSurvivesAReturn()
{
    // An edit not yet Set when the board goes is still there, and still marked, once it is back;
    // the fields not edited show what the returned board holds; the loss message goes by itself.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("ttyEDIT");
    auto first = std::make_unique<PtyBoard>();
    QVERIFY(Link(link, first->SlavePath()));
    LiveWindow live({}, {link});
    TFormEvalQ74Main &w = live.Window;
    live.Item(link)->trigger();
    QVERIFY(PortOpen(w));
    auto *tbl = w.findChild<QComboBox *>(QStringLiteral("CbChopConfTbl"));
    auto *toff = w.findChild<QSpinBox *>(QStringLiteral("EditChopConfTOff"));
    QWidget *tblMark = w.findChild<QWidget *>(QStringLiteral("UnsentMarkCbChopConfTbl"));
    QWidget *toffMark = w.findChild<QWidget *>(QStringLiteral("UnsentMarkEditChopConfTOff"));
    QVERIFY(tbl && toff && tblMark && toffMark);
    QVERIFY(tblMark->isHidden());

    const int boardTbl = tbl->currentIndex();
    const bool down = boardTbl + 1 < tbl->count();
    QTest::keyClick(tbl, down ? Qt::Key_Down : Qt::Key_Up);
    const int edited = tbl->currentIndex();
    QVERIFY(edited != boardTbl);
    QVERIFY(!tblMark->isHidden());
    // The returned board holds other values than the first: a third TBL, another TOFF.
    int returnedTbl = 0;
    while (returnedTbl == boardTbl || returnedTbl == edited)
        ++returnedTbl;
    const int returnedTOff = toff->value() == 5 ? 6 : 5;

    // The real message box: it is up when the board returns, and the return must close it.
    ScopedMessageDialogHandler realDialogs({});
    QString shownText;
    bool closedByTest = false;
    std::unique_ptr<PtyBoard> second;
    QTimer::singleShot(600, &w, [&] {
        if (auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget()))
            shownText = box->Message->text();
        second = std::make_unique<PtyBoard>();
        second->SetParameter(162, returnedTbl);
        second->SetParameter(167, returnedTOff);
        Link(link, second->SlavePath());
    });
    // Should it stay up, the test closes it rather than hang.
    QTimer::singleShot(8000, &w, [&] {
        if (auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget())) {
            closedByTest = true;
            box->done(mrOk);
        }
    });
    first->Stop();
    QFile::remove(link);
    QVERIFY(LiveWindow::WaitUntil([&] { return second && PollingOn(w); }, 10000));
    QCOMPARE(shownText, QString::fromStdString(LostPortMessage("ttyEDIT", true)));
    QVERIFY(!closedByTest);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(FirstReads(*second, 25), RegisterReads());

    QCOMPARE(tbl->currentIndex(), edited);
    QVERIFY(!tblMark->isHidden());
    QCOMPARE(toff->value(), returnedTOff);
    QVERIFY(toffMark->isHidden());
    // The mark compares with the returned board's value: choosing it clears the mark.
    tbl->setFocus();
    while (tbl->currentIndex() > returnedTbl)
        QTest::keyClick(tbl, Qt::Key_Up);
    while (tbl->currentIndex() < returnedTbl)
        QTest::keyClick(tbl, Qt::Key_Down);
    QVERIFY(tblMark->isHidden());
    Action(w, "ItemInterfaceClose")->trigger();
    QVERIFY(live.Errors.isEmpty());
}

QTEST_MAIN(TestPortReturn)
#include "tst_port_return.moc"
