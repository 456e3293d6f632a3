// Ports that cannot be opened (held, refused, no permission) and a close while the line babbles:
// the real window on the simulated board behind a pseudo-terminal, reached through a symbolic
// link as a stable device name is. The device going away and coming back: tst_faults_unplug.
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

} // namespace

class TestFaultsDevice : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closeWhileTheLineBabbles_data();
    void closeWhileTheLineBabbles();
    void portHeld_data();
    void portHeld();
    void openRefused_data();
    void openRefused();
    void permissionDenied();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestFaultsDevice::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestFaultsDevice::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}

void TestFaultsDevice::closeWhileTheLineBabbles_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Interface > Close") << true;
    QTest::newRow("the window closes and goes") << false;
}

void TestFaultsDevice::closeWhileTheLineBabbles()
{
    QFETCH(bool, byMenu);

    // Bytes pour in without pause, so the monitor always has a hand-over waiting when the
    // port is closed; the close must neither wait for the line to fall silent nor deadlock.
    PtyBoard board;
    QStringList errors;
    ScopedMessageDialogHandler dialogs([&](const QString &text, MessageKind, MessageButtons) {
        errors << text;
        return mrOk;
    });
    evalq74::app::SetErrorReporter([&](const QString &text) { errors << text; });
    auto window = std::make_unique<TFormEvalQ74Main>(QStringList{QString::fromStdString(board.SlavePath())});
    QAction *item = Widget<QMenu>(window, "ItemInterfaceOpen")->actions().constLast();
    QCOMPARE(item->data().toString(), QString::fromStdString(board.SlavePath()));
    item->trigger();
    QVERIFY(PortOpen(window));
    QVERIFY(LiveWindow::WaitUntil([&] { return board.ReceivedCount() >= 27; }));

    std::atomic<bool> babbling{true};
    std::thread babble([&] {
        const std::vector<std::uint8_t> noise(512, 0xA5);
        while (babbling) {
            board.Inject(noise);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    LiveWindow::Run(300);
    QCOMPARE(MonitorThreads(), 1);
    if (byMenu) {
        Action(window, "ItemInterfaceClose")->trigger();
        VerifyClosed(*window);
    } else {
        window->show();
        QVERIFY(window->close());
        window.reset();
    }
    babbling = false;
    babble.join();
    evalq74::app::SetErrorReporter({});
    QVERIFY(errors.isEmpty());
    if (!byMenu)
        return;

    LiveWindow::Run(300);
    evalq74::app::SetErrorReporter([&](const QString &text) { errors << text; });
    board.ClearReceived();
    item->trigger();
    evalq74::app::SetErrorReporter({});
    QVERIFY(errors.isEmpty());
    QVERIFY(PortOpen(window));
    QVERIFY(LiveWindow::WaitUntil([&] { return board.ReceivedCount() >= 26; }));
}

void TestFaultsDevice::portHeld_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("locked by another descriptor of this program") << "descriptor";
    QTest::newRow("locked by another process") << "process";
    // Terminal programs often claim a port with the terminal's exclusive mode and no lock;
    // that stops every user but the superuser, so this row opens as an ordinary user would.
    QTest::newRow("in exclusive mode, opened without admin rights") << "exclusive";
}

void TestFaultsDevice::portHeld()
{
    QFETCH(QString, holder);

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    int own = -1;
    std::unique_ptr<LockHolder> other;
    if (holder == "process") {
        other = std::make_unique<LockHolder>(live.Board.SlavePath());
        QVERIFY(other->Locked());
    } else {
        own = ::open(live.Board.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(own >= 0);
        if (holder == "exclusive")
            QCOMPARE(::ioctl(own, TIOCEXCL), 0);
        else
            QCOMPARE(::flock(own, LOCK_EX | LOCK_NB), 0);
    }

    if (holder == "exclusive") {
        WithoutCapabilities user{CAP_SYS_ADMIN};
        if (!user.Applies()) {
            ::ioctl(own, TIOCNXCL);
            ::close(own);
            QSKIP("cannot give up admin rights here");
        }
        live.BoardItem()->trigger();
    } else {
        live.BoardItem()->trigger();
    }
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    const QString name = QString::fromStdString(live.Board.SlavePath()).mid(5);
    QCOMPARE(live.Dialogs.front().Text, CouldNotOpen + '\n' + name + ": The port is in use by another program.");
    QCOMPARE(live.Dialogs.front().Kind, MessageKind::Error);
    QVERIFY(live.Dialogs.front().Buttons == MessageButtons{MessageButton::OK});
    VerifyClosed(w);
    QCOMPARE(CheckedPortItem(w), nullptr);
    QCOMPARE(live.Board.ReceivedCount(), std::size_t{0});

    // Once the other side lets go, the same item opens.
    if (other)
        other->Release();
    if (own >= 0) {
        if (holder == "exclusive")
            ::ioctl(own, TIOCNXCL);
        ::close(own);
    }
    QVERIFY(live.Open());
    QVERIFY(live.Errors.isEmpty());
    QVERIFY(live.WaitForCommands(26));
}

void TestFaultsDevice::openRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a plain file") << "file" << "The device is not a serial port.";
    QTest::newRow("a named pipe") << "fifo" << "The device is not a serial port.";
    QTest::newRow("a directory: the system's words") << "directory" << QString::fromLocal8Bit(std::strerror(EISDIR));
    QTest::newRow("a link to a device that is gone") << "dangling" << "The device is not there; is the board plugged in?";
}

void TestFaultsDevice::openRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString path = dir_->filePath("ttyX");
    const QByteArray native = QFile::encodeName(path);
    if (kind == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a port");
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else {
        QCOMPARE(::symlink(QFile::encodeName(dir_->filePath("gone")).constData(), native.constData()), 0);
    }

    LiveWindow live({}, {path});
    live.Item(path)->trigger();
    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    QCOMPARE(live.Dialogs.front().Text, CouldNotOpen + "\nttyX: " + reason);
    QCOMPARE(live.Dialogs.front().Kind, MessageKind::Error);
    VerifyClosed(live.Window);
    QVERIFY(live.Errors.isEmpty());
    // A refused port leaves the others usable.
    QVERIFY(live.Open());
}

void TestFaultsDevice::permissionDenied()
{
    LiveWindow live;
    const std::string device = live.Board.SlavePath();
    struct stat before {};
    QCOMPARE(::stat(device.c_str(), &before), 0);
    QCOMPARE(::chmod(device.c_str(), 0), 0);
    {
        WithoutCapabilities restricted{CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
        if (!restricted.Applies()) {
            ::chmod(device.c_str(), before.st_mode & 07777);
            QSKIP("cannot give up the right to open any file here");
        }
        live.BoardItem()->trigger();
    }
    ::chmod(device.c_str(), before.st_mode & 07777);

    QCOMPARE(live.Dialogs.size(), std::size_t{1});
    const QStringList lines = live.Dialogs.front().Text.split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], CouldNotOpen);
    // The user is told what to do about it: a terminal that is not the board's port needs
    // the dialout group, not the board's udev rule. The rule the board's port names is shipped.
    const QString name = QString::fromStdString(device).mid(5);
    QCOMPARE(lines[1], name + ": Permission denied: add your user to the dialout group, then log in again.");
    QVERIFY(QString::fromStdString(OpenFailureReason(EACCES, true)).contains("70-kvxq74-eval.rules"));
    QVERIFY(QFile::exists(QStringLiteral(EVALQ74_SOURCE_DIR "/packaging/udev/70-kvxq74-eval.rules")));
    VerifyClosed(live.Window);

    // The permission was the only obstacle.
    QVERIFY(live.Open());
    QVERIFY(live.Errors.isEmpty());
}

QTEST_MAIN(TestFaultsDevice)
#include "tst_faults_device.moc"
