// The settings remembered between two windows, each started as the program starts, and the
// settings files that cannot be used: missing, garbage, unreadable, unwritable. The board on
// the pseudo-terminal tells what the windows sent.
#include "app/desk_settings.h"
#include "tests/support/named_widgets.h"
#include "app/error_guard.h"
#include "app/file_commands.h"
#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "app/load_chart.h"
#include "app/port_life.h"
#include "app/user_settings.h"
#include "sim/pty_board.h"
#include "ui/msg_box.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
using namespace evalq74::test;

using namespace evalq74::sim;
using namespace evalq74::ui;

namespace {

// A window started as the program starts it, with the board's port on its command line.
struct StartedWindow {
    // The path goes to the window as its only argument and is kept, so that boardItem can later
    // find the matching menu entry. A window that never shows ends the program through qFatal,
    // because a failed QVERIFY in here would only leave the constructor and let the test carry on.
    explicit StartedWindow(const PtyBoard &board)
        : window(QStringList{QString::fromStdString(board.SlavePath())}), boardPath(QString::fromStdString(board.SlavePath()))
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window did not show");
    }

    // Finds the board's entry in the open menu by the path stored as the action's data, not by its
    // text. qFatal does not return, so no value is needed after the loop.
    QAction *boardItem() const
    {
        for (QAction *item : Widget<QMenu>(window, "ItemInterfaceOpen")->actions())
            if (item->data().toString() == boardPath)
                return item;
        qFatal("the board's port is not listed");
    }

    // The port's state is read as a user sees it: the close item is enabled only while a port is
    // open.
    bool open() const { return Action(window, "ItemInterfaceClose")->isEnabled(); }

    TFormEvalQ74Main window;
    QString boardPath;
};

} // namespace

// Each test drives whole windows through their menus and judges them by the menus, the settings
// file and the bytes the board received. QTest runs init and cleanup around each data row, so no
// row sees another's settings.
class TestUserSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rememberedByTheNextStart();
    void lastPortMarkedButNotOpened();
    void unusableSettings_data();
    void unusableSettings();
    void settingsFileKinds_data();
    void settingsFileKinds();
    void valuesKeptAsTheyAre_data();
    void valuesKeptAsTheyAre();

private:
    // The variable holds for the whole process and must be set before a window starts or a
    // settings path is asked for.
    void useConfigHome(const QString &path) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(path)); }

    std::unique_ptr<QTemporaryDir> home;
    // What the file dialogs answer: a path means the user chose it, an empty optional means
    // cancelled.
    std::optional<QString> answer;
    /// The folder each file dialog started in, in order.
    QStringList askedFolders;

    /// The folder the dialog of the File menu's item starts in; the dialog is cancelled.
    QString folderOf(TFormEvalQ74Main &window, const char *item)
    {
        // An empty answer cancels the dialog, so asking for the folder neither saves nor loads a
        // file.
        answer.reset();
        askedFolders.clear();
        Action(window, item)->trigger();
        // If there was not exactly one dialog, the text returned, such as "<0 dialogs>", matches
        // no folder and shows the count in the failed comparison. An empty result therefore means
        // that one dialog did open, with no folder given.
        return askedFolders.size() == 1 ? askedFolders.front() : QStringLiteral("<%1 dialogs>").arg(askedFolders.size());
    }
    // Error reports and message boxes both land here, and cleanup demands that there were none.
    QStringList reports;
    std::unique_ptr<ScopedMessageDialogHandler> dialogs;
};

void TestUserSettings::init()
{
    // A fresh folder for each row; the config folder inside it is not created here, so a row
    // starts with no settings file.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    useConfigHome(home->filePath(QStringLiteral("config")));
    evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog &dialog) {
        askedFolders << dialog.Folder;
        return answer;
    });
    evalq74::app::SetErrorReporter([this](const QString &text) { reports << text; });
    dialogs = std::make_unique<ScopedMessageDialogHandler>([this](const QString &text, MessageKind, MessageButtons) {
        reports << text;
        return mrOk;
    });
}

void TestUserSettings::cleanup()
{
    // The handlers hold this object's pointer, so they are taken out before the check. The test's
    // windows are locals and already gone by now, so anything they reported while closing is in
    // the list too.
    dialogs.reset();
    evalq74::app::SetFileDialogAnswerer({});
    evalq74::app::SetErrorReporter({});
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
    reports.clear();
}

// The first window changes each setting away from its default and closes; the second must show all
// of them. Values equal to the defaults would prove nothing.
void TestUserSettings::rememberedByTheNextStart()
{
    PtyBoard board;
    QDir(home->path()).mkpath(QStringLiteral("saved"));
    const QString savedFolder = home->filePath(QStringLiteral("saved"));
    QPoint place;
    {
        StartedWindow first(board);
        SpanItems(first.window)[2]->trigger();
        // This item starts checked, so one trigger turns it off; the open-last item below starts
        // unchecked, so one trigger turns it on.
        Action(first.window, "ItemInterfaceReopen")->trigger();
        QVERIFY(!Action(first.window, "ItemInterfaceReopen")->isChecked());
        QVERIFY(!Action(first.window, "ItemInterfaceOpenLast")->isChecked());
        Action(first.window, "ItemInterfaceOpenLast")->trigger();
        // Only the folder of this path should be remembered, for the save dialog.
        answer = savedFolder + QStringLiteral("/board.Q74");
        Action(first.window, "ItemFileSave")->trigger();
        QVERIFY(QFile::exists(*answer));
        first.boardItem()->trigger();
        QVERIFY(first.open());
        const QRect area = first.window.screen()->availableGeometry();
        // A place near the corner cannot be mistaken for the centred default.
        place = area.topLeft() + QPoint(40, 30);
        first.window.move(place);
        // The window system may carry out a move later, so the position is polled before closing.
        QTRY_COMPARE(first.window.pos(), place);
        first.window.close();
    }
    QVERIFY(QFile::exists(evalq74::app::UserSettings::FilePath()));
    // Drops what the first window caused, so that the count below belongs to the second alone.
    board.ClearReceived();

    StartedWindow second(board);
    // The last port opens by itself, with the reads of any opening.
    QTRY_VERIFY(second.open());
    QVERIFY(board.ReceivedCount() > 0);
    QVERIFY(second.boardItem()->font().bold());
    QCOMPARE(SpanOnView(second.window), 2);
    QVERIFY(SpanItems(second.window)[2]->isChecked());
    QVERIFY(!Action(second.window, "ItemInterfaceReopen")->isChecked());
    QVERIFY(Action(second.window, "ItemInterfaceOpenLast")->isChecked());
    QCOMPARE(folderOf(second.window, "ItemFileSave"), savedFolder);
    // Each dialog has its own folder: saving a file leaves the load dialog's folder unset.
    QCOMPARE(folderOf(second.window, "ItemFileLoad"), QString());
    QCOMPARE(second.window.pos(), place);
}

// With the open-last item left at its default, off, the stored port is only shown in bold. Having
// the port on the command line does not open it either.
void TestUserSettings::lastPortMarkedButNotOpened()
{
    PtyBoard board;
    {
        StartedWindow first(board);
        first.boardItem()->trigger();
        QVERIFY(first.open());
        first.window.close();
    }
    board.ClearReceived();
    StartedWindow second(board);
    // An opening that must not happen cannot be polled for, so it is given 300 ms to show itself.
    QTest::qWait(300);
    QVERIFY(!second.open());
    QCOMPARE(board.ReceivedCount(), std::size_t{0});
    QVERIFY(second.boardItem()->font().bold());
    // Bold stands for the last port used, a check mark for an open one, so no entry may be checked
    // here.
    for (QAction *item : Widget<QMenu>(second.window, "ItemInterfaceOpen")->actions())
        QCOMPARE(item->isChecked(), false);
}

void TestUserSettings::unusableSettings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("config folder is a file") << "unwritable";
}

// Every kind must start with the defaults and without a report, which cleanup checks. Where
// storing is impossible, a second start must look just like the first.
void TestUserSettings::unusableSettings()
{
    QFETCH(QString, kind);
    PtyBoard board;
    const QString path = evalq74::app::UserSettings::FilePath();
    if (kind == u"garbage") {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Half-understood values, a port that is there but no "true" to open it, and bytes of nothing.
        const QByteArray text = "[port]\nlast=" + QFile::encodeName(QString::fromStdString(board.SlavePath()))
                                + "\nopenLastAtStart=yes\nreopenReturningBoard=0\n[chart]\nspanMs=-5000\n"
                                  "[window]\nx=abc\ny=\n[folders]\nlog=/no/such/folder\n[\xff\xfe\x00=\x01\n=====\n";
        QVERIFY(file.write(text + QByteArray(512, '\x9b')) > 0);
    } else if (kind == u"folder") {
        // Makes a folder at the very path of the settings file, so the file can be neither read
        // nor created.
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"unwritable") {
        // With a plain file as the config home, no folder can be made below it.
        const QString plainFile = home->filePath(QStringLiteral("plain"));
        QFile file(plainFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        useConfigHome(plainFile);
    }

    for (int start = 0; start < 2; ++start) {
        StartedWindow window(board);
        const QRect area = window.window.screen()->availableGeometry();
        QTest::qWait(200);
        // Defaults, and nothing sent.
        QVERIFY(!window.open());
        QCOMPARE(board.ReceivedCount(), std::size_t{0});
        // In the garbage row these defaults answer the file's lines one by one:
        // reopenReturningBoard=0 does not switch the item off, "yes" does not switch open-last on,
        // a span of -5000 leaves choice 0, a folder that does not exist gives none, and x=abc
        // leaves the window centred.
        QVERIFY(Action(window.window, "ItemInterfaceReopen")->isChecked());
        QVERIFY(!Action(window.window, "ItemInterfaceOpenLast")->isChecked());
        QCOMPARE(SpanOnView(window.window), 0);
        QCOMPARE(folderOf(window.window, "ItemFileStartLogging"), QString());
        // Halving whole pixels can shift a centre by one, hence the tolerance.
        QVERIFY(qAbs(window.window.geometry().center().x() - area.center().x()) <= 1);
        if (start == 1)
            break;
        // What the user changes, where it cannot be stored, only does what it would without settings.
        SpanItems(window.window)[3]->trigger();
        Action(window.window, "ItemInterfaceOpenLast")->trigger();
        window.boardItem()->trigger();
        QVERIFY(window.open());
        window.window.close();
        // A missing or garbage file can be replaced by a good one at close, so a second start
        // would rightly show the changed values; only the two unstorable kinds go round again.
        if (kind != u"folder" && kind != u"unwritable")
            return;
        board.ClearReceived();
    }
}

void TestUserSettings::settingsFileKinds_data()
{
    QTest::addColumn<QString>("kind");
    // A common way to turn settings off; as root a write through it would have replaced the node.
    QTest::newRow("a link to a device node") << "device";
    // Opening a pipe that has no writer normally blocks, so a plain read would hang the start.
    QTest::newRow("a link to a named pipe") << "pipe";
    QTest::newRow("a file of 20 MiB") << "big";
    QTest::newRow("a garbage line among good ones") << "garbage";
}

// Each file is met by a start (reading) and a close (writing) of the window.
void TestUserSettings::settingsFileKinds()
{
    QFETCH(QString, kind);
    const QString path = evalq74::app::UserSettings::FilePath();
    const QByteArray file = QFile::encodeName(path);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray target = QFile::encodeName(home->filePath(QStringLiteral("target")));
    // The 5 s span (choice 1) is what a read file would give.
    const QByteArray good = "[chart]\nspanMs=5000\n[window]\nx=10\ny=20\n";
    if (kind == u"device") {
        // A null device of the test's own: a fault replaces this node, not the system's.
        if (::mknod(target.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("no right to make a device node here");
        QCOMPARE(::symlink(target.constData(), file.constData()), 0);
    } else if (kind == u"pipe") {
        QCOMPARE(::mkfifo(target.constData(), 0600), 0);
        QCOMPARE(::symlink(target.constData(), file.constData()), 0);
    } else {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        if (kind == u"big") {
            // The good values stand at the head of the file and the resize only adds zeros after
            // them, so reading even a part would show up as span choice 1.
            QVERIFY(out.write(good) > 0);
            QVERIFY(out.resize(20 * 1024 * 1024));
        } else {
            QVERIFY(out.write("[chart]\nspanMs=5000\n\x01\x02 no key here \xff\n[folders]\nconfigurationSave=" + QFile::encodeName(home->path())
                              + "\n=\n[window\nx=5\n") > 0);
        }
    }

    PtyBoard board;
    {
        StartedWindow window(board);
        // Only the whole readable file is taken; a big one is not read at all.
        QCOMPARE(SpanOnView(window.window), kind == u"garbage" ? 1 : 0);
        QCOMPARE(folderOf(window.window, "ItemFileSave"), kind == u"garbage" ? home->path() : QString());
        window.window.close();
    }

    struct stat info {};
    // lstat looks at the link itself: a save that renamed a new file over the path would have
    // replaced it. The stat below then checks that the target is still a device or a pipe and not
    // a regular file.
    QCOMPARE(::lstat(file.constData(), &info), 0);
    if (kind == u"device" || kind == u"pipe") {
        QVERIFY(S_ISLNK(info.st_mode));
        QCOMPARE(::stat(target.constData(), &info), 0);
        QVERIFY(kind == u"device" ? S_ISCHR(info.st_mode) : S_ISFIFO(info.st_mode));
        return;
    }
    // Written clean: what could be read, the window's place, nothing else.
    const QByteArray written = [&] {
        // A file that cannot be opened gives an empty array, which fails the search for the
        // window's section below.
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    QVERIFY2(written.size() < 4096, QByteArray::number(written.size()).constData());
    QVERIFY(written.contains("[window]\nx="));
    // The span survives from the garbage file, whose good lines were read, but not from the big
    // one, which was never read.
    QCOMPARE(written.contains("spanMs=5000"), kind == u"garbage");
    for (const char* junk : {"no key here", "\n=\n", "[window\n", "x=5"})
        QVERIFY2(!written.contains(junk), junk);
    // Zeros here would be left over from the resized big file.
    QVERIFY(!written.contains('\0'));
}

void TestUserSettings::valuesKeptAsTheyAre_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("plain") << "/dev/ttyUSB0";
    QTest::newRow("blanks at both ends") << "  /tmp/my board ";
    QTest::newRow("quotes and backslashes") << "/tmp/\"a\"\\b";
    // These characters have a meaning of their own in settings files of this form, so they must
    // come back as part of the value.
    QTest::newRow("separators") << "/tmp/a,b;c=d#e";
    QTest::newRow("a line break and control bytes") << "/tmp/a\nb\r\tc\x01";
    QTest::newRow("not ASCII") << QString::fromUtf8("/tmp/caf\u00e9-\u6d4b");
    QTest::newRow("looks like a section") << "[port]";
    QTest::newRow("in quotes already") << "\"quoted\"";
}

// A round trip through the file without a window: two writes, then one read that must give the
// port back character for character.
void TestUserSettings::valuesKeptAsTheyAre()
{
    QFETCH(QString, port);
    using evalq74::app::UserSettings;
    namespace keys = evalq74::app::settings_keys;
    QVERIFY(UserSettings::Write({{QLatin1String(keys::LastPort), port}, {QLatin1String(keys::SpanMs), 5000}}));
    // A second write keeps what the first stored.
    QVERIFY(UserSettings::Write({{QLatin1String(keys::OpenLastPortAtStart), true}}));
    const auto desk = UserSettings::Read();
    QCOMPARE(desk.LastPort.value_or(QStringLiteral("<unset>")), port);
    QVERIFY(desk.OpenLastPortAtStart);
    QCOMPARE(desk.SpanMs.value_or(0), 5000u);
}

QTEST_MAIN(TestUserSettings)
#include "tst_user_settings.moc"

