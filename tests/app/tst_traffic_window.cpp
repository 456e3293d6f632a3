// View > Board traffic through the window on the simulated board: the lines of a Get, the polls
// folded or shown, Pause, Copy, Save as text, and nothing heard while the window is closed.
#include "tests/status/live_window.h"
#include "app/file_dialogs.h"
#include "app/traffic_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace evalq74::test;

namespace {

// Shows the window and makes it the active one, so its access keys work.
void Activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

// Presses a key into the open menu, else the active window.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::activeWindow();
    QVERIFY(target != nullptr);
    QTest::keyClick(target->windowHandle(), key, modifiers);
}

int linesWith(const QString& text, const QString& part)
{
    return int(text.split(u'\n').filter(part).size());
}

} // namespace

class TestTrafficWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog&) { return answer; }); }
    void cleanup() { evalq74::app::SetFileDialogAnswerer({}); }
    void trafficOfTheBoard();

private:
    std::optional<QString> answer;
};

void TestTrafficWindow::trafficOfTheBoard()
{
    LiveWindow live;
    TFormEvalQ74Main& window = live.Window;
    Activate(&window);
    QVERIFY(live.Open());

    // Alt+W opens View, B its Board traffic item.
    Press(Qt::Key_W, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    Press(Qt::Key_B);
    auto* traffic = window.findChild<evalq74::app::TrafficWindow*>(QStringLiteral("FormBoardTraffic"));
    QVERIFY(traffic != nullptr);
    QTRY_VERIFY(traffic->isVisible());
    QCOMPARE(traffic->windowTitle(), QStringLiteral("Board traffic"));
    QVERIFY(!traffic->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // A Get: each request and reply on a line of its own, named by its field.
    Widget<QTabWidget>(window, "PageControl")->setCurrentWidget(Widget(window, "TabChopConf"));
    Widget<QPushButton>(window, "BtnChopConfGet")->click();
    QTRY_VERIFY_WITH_TIMEOUT(traffic->Text().contains("<-  ReadParameter   188 HYST"), 2000);
    const QString got = traffic->Text();
    for (const char* field : {"162 TBL", "167 TOFF", "184 RNDTF", "185 CSYNC", "186 CDIR", "187 NOSD", "188 HYST"}) {
        QCOMPARE(linesWith(got, QStringLiteral("->  ReadParameter   ") + field), 1);
        QCOMPARE(linesWith(got, QStringLiteral("<-  ReadParameter   ") + field), 1);
    }
    QCOMPARE(linesWith(got, "checksum BAD"), 0);

    // The polls of each second share one line; none has a line of its own.
    QTRY_VERIFY_WITH_TIMEOUT(linesWith(traffic->Text(), "<>  polls: ") >= 2, 3000);
    QCOMPARE(linesWith(traffic->Text(), "206 loadWatch"), 0);

    // Shown: every poll listed, the Get's lines still there.
    auto* showPolls = traffic->findChild<QCheckBox*>(QStringLiteral("CheckTrafficShowPolls"));
    QVERIFY(showPolls != nullptr);
    showPolls->click();
    QTRY_VERIFY(linesWith(traffic->Text(), "->  ReadParameter   206 loadWatch") > 10);
    QVERIFY(linesWith(traffic->Text(), "<-  ReadParameter   206 loadWatch") > 10);
    QCOMPARE(linesWith(traffic->Text(), "<>  polls: "), 0);
    QCOMPARE(linesWith(traffic->Text(), "->  ReadParameter   188 HYST"), 1);

    // Paused, the list holds still; going on lists what came meanwhile.
    auto* pause = traffic->findChild<QPushButton*>(QStringLiteral("BtnTrafficPause"));
    pause->click();
    const QString held = traffic->Text();
    QTest::qWait(3 * evalq74::app::TrafficWindow::RefreshMs);
    QCOMPARE(traffic->Text(), held);
    pause->click();
    QTRY_VERIFY(traffic->Text().size() > held.size());
    QVERIFY(traffic->Text().startsWith(held));

    // Copy with nothing selected takes every line; Save as text writes them into the file.
    pause->click();
    traffic->findChild<QPushButton*>(QStringLiteral("BtnTrafficCopy"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), traffic->Text());
    QTemporaryDir dir;
    answer = dir.filePath(QStringLiteral("traffic"));
    traffic->findChild<QPushButton*>(QStringLiteral("BtnTrafficSave"))->click();
    QFile saved(dir.filePath(QStringLiteral("traffic.txt")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), traffic->Text() + u'\n');
    QVERIFY(live.Dialogs.empty());

    // A file that cannot be written is reported, and nothing is left behind.
    answer = dir.filePath(QStringLiteral("no-such-folder/traffic.txt"));
    traffic->findChild<QPushButton*>(QStringLiteral("BtnTrafficSave"))->click();
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    QCOMPARE(live.Dialogs.front().Kind, MessageKind::Error);
    QVERIFY(live.Dialogs.front().Text.contains(QStringLiteral("no-such-folder")));
    QVERIFY(!QFile::exists(*answer));
    pause->click();

    // Closed, it hears nothing: a Get made meanwhile never shows.
    traffic->close();
    QTRY_VERIFY(!traffic->isVisible());
    Widget<QTabWidget>(window, "PageControl")->setCurrentWidget(Widget(window, "TabDrvConf"));
    Widget<QPushButton>(window, "BtnDrvConfGet")->click();
    Activate(&window);
    Press(Qt::Key_W, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    Press(Qt::Key_B);
    QTRY_VERIFY(traffic->isVisible());
    Widget<QTabWidget>(window, "PageControl")->setCurrentWidget(Widget(window, "TabFtConf"));
    Widget<QPushButton>(window, "BtnFtConfGet")->click();
    QTRY_VERIFY(traffic->Text().contains("<-  ReadParameter   172 FTMIN"));
    QCOMPARE(linesWith(traffic->Text(), "175 SLPH"), 0);
    QVERIFY(live.Errors.isEmpty());
}

QTEST_MAIN(TestTrafficWindow)
#include "tst_traffic_window.moc"
