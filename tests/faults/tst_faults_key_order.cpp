// Commands given by keys faster than a slow board answers: the real window on the simulated
// board behind a pseudo-terminal. The board's log shows them in the order of the keys, none run
// inside another.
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

class TestFaultsKeyOrder : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void commandsReachTheBoardInTheOrderOfTheKeys_data();
    void commandsReachTheBoardInTheOrderOfTheKeys();
};

void TestFaultsKeyOrder::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}

void TestFaultsKeyOrder::commandsReachTheBoardInTheOrderOfTheKeys_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("portOpenAtEnd");

    const QStringList rotate{"5:5", "1:0:0"};
    const QStringList stop{"5:5", "3:0:0"};
    // Gaps inside an access key's former 100 ms click animation and beyond it.
    for (const int gap : {5, 30, 70, 150}) {
        QTest::addRow("Alt+R, Escape %d ms later", gap) << "TabStepDir" << "Alt+R" << "Escape" << gap << rotate + stop << true;
        QTest::addRow("Alt+S, Escape %d ms later", gap) << "TabStepDir" << "Alt+S" << "Escape" << gap << stop + stop << true;
        QTest::addRow("Alt+G, Alt+I C %d ms later", gap)
            << "TabDrvCtrl1" << "Alt+G" << "Alt+I C" << gap << Reads({RegisterId::DrvCtrl}) << false;
    }
}

// The keys go to the window as the keyboard gives them; the board must get the commands in the
// order the keys were pressed, so that the last command given to a motor is the last it gets.
void TestFaultsKeyOrder::commandsReachTheBoardInTheOrderOfTheKeys()
{
    QFETCH(QString, tab);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, gapMs);
    QFETCH(QStringList, expected);
    QFETCH(bool, portOpenAtEnd);

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(OpenAndSettle(live));
    Widget<QTabWidget>(w, "PageControl")->setCurrentWidget(w.findChild<QWidget *>(tab));
    if (tab == QLatin1String("TabStepDir")) {
        QTest::mouseClick(Widget<QPushButton>(w, "BtnStepDirEnable"), Qt::LeftButton);
        QVERIFY(LiveWindow::WaitUntil([&] { return !UserCommands(live.Board.ReceivedCommands()).empty(); }));
    }
    LiveWindow::Run(50);
    live.Board.ClearReceived();

    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(target, key, modifiers);
    };
    auto give = [&](const QString &keys) {
        if (keys == QLatin1String("Escape")) {
            press(Qt::Key_Escape, Qt::NoModifier);
            return;
        }
        for (const QString &key : keys.split(QLatin1Char(' '))) {
            const bool alt = key.startsWith(QLatin1String("Alt+"));
            press(Qt::Key(Qt::Key_A + (key.back().toLatin1() - 'A')), alt ? Qt::AltModifier : Qt::NoModifier);
        }
    };

    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    bool secondGiven = false;
    connect(&later, &QTimer::timeout, &w, [&] {
        secondGiven = true;
        give(second);
    });
    later.start(gapMs);
    give(first);
    QVERIFY(LiveWindow::WaitUntil([&] { return secondGiven; }));
    QVERIFY(LiveWindow::WaitUntil([&] { return UserCommands(live.Board.ReceivedCommands()).size() >= std::size_t(expected.size()); }));
    LiveWindow::Run(300);

    QStringList requests;
    for (const CommandDatagram &d : UserCommands(live.Board.ReceivedCommands()))
        requests << Request(d);
    QCOMPARE(requests, expected);
    QCOMPARE(PortOpen(w), portOpenAtEnd);
    QCOMPARE(live.Errors, QStringList{});
}

QTEST_MAIN(TestFaultsKeyOrder)
#include "tst_faults_key_order.moc"
