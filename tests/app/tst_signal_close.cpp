// SIGTERM, SIGHUP and SIGINT close the window as File > Exit does: the log ends whole, the
// settings are written, the polling ends and the program ends normally, closing the port. Once in this process, with the window on the
// simulated board and a real signal, and once in the real program, ended with kill.
#include "app/error_guard.h"
#include "tests/support/named_widgets.h"
#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "app/signal_close.h"
#include "app/user_settings.h"
#include "link/datagram.h"
#include "sim/pty_board.h"
#include "ui/msg_box.h"
#include "tests/support/named_widgets.h"
#include "tests/support/process_view.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>

using namespace evalq74::test;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::ui;

namespace {

std::size_t CountLoadReads(const PtyBoard& board)
{
    std::size_t n = 0;
    for (const auto& d : board.ReceivedCommands())
        n += d[1] == cmdReadParameter && d[2] == 206;
    return n;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSignalClose : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void signalClosesAsExitDoes_data();
    void signalClosesAsExitDoes();
    void signalWhileADialogIsOpen();
    void programEndsOnSigterm();

private:
    std::unique_ptr<QTemporaryDir> home;
    QStringList reports;
};

void TestSignalClose::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath(QStringLiteral("config"))));
    evalq74::app::SetErrorReporter([this](const QString& text) { reports << text; });
}

void TestSignalClose::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
    evalq74::app::SetErrorReporter({});
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
    reports.clear();
}

void TestSignalClose::signalClosesAsExitDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestSignalClose::signalClosesAsExitDoes()
{
    QFETCH(int, signal);
    PtyBoard board;
    board.SetParameter(206, 612);
    board.SetParameter(180, 9);
    const QString log = home->filePath(QStringLiteral("load.log"));
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog&) { return std::optional<QString>(log); });
    ScopedMessageDialogHandler messages([this](const QString& text, MessageKind, MessageButtons) {
        reports << text;
        return mrOk;
    });

    const QString device = QString::fromStdString(board.SlavePath());
    auto form = std::make_unique<TFormEvalQ74Main>(QStringList{device});
    new evalq74::app::SignalClose(*form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    Action(form, "ItemFileStartLogging")->trigger();
    for (QAction* item : Widget<QMenu>(form, "ItemInterfaceOpen")->actions())
        if (item->data().toString() == device)
            item->trigger();
    QVERIFY(Action(form, "ItemInterfaceClose")->isEnabled());
    // A few dozen samples: less than the log's buffer, so none reaches the file before its end.
    QTRY_VERIFY_WITH_TIMEOUT(CountLoadReads(board) >= 40, 20000);

    QCOMPARE(::raise(signal), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);

    QCOMPARE(DescriptorsOn(log), 0);
    // The line is quiet: the polling ended with the close (the port itself goes with the window).
    const std::size_t received = board.ReceivedCount();
    QTest::qWait(300);
    QCOMPARE(board.ReceivedCount(), received);
    // Every sample the board answered is in the log, and no line after the close.
    const std::size_t asked = CountLoadReads(board);
    const QByteArray text = ReadAll(log);
    QVERIFY(text.startsWith("loadWatch; fluxTrim\r\n612;9\r\n"));
    const auto lines = static_cast<std::size_t>(text.count("612;9\r\n"));
    QCOMPARE(static_cast<std::size_t>(text.count("\r\n")), lines + 1);
    QVERIFY2(lines + 1 >= asked && lines <= asked, qPrintable(QStringLiteral("%1 lines, %2 asked").arg(lines).arg(asked)));
    // The close wrote the settings: the port opened last and the window's place.
    const QByteArray settings = ReadAll(evalq74::app::UserSettings::FilePath());
    QVERIFY2(settings.contains("last=" + QFile::encodeName(device)), settings.constData());
    QVERIFY2(settings.contains("[window]\nx="), settings.constData());
}

// A logout while a message or file dialog waits for an answer: the dialog closes as Cancel
// would, then the window.
void TestSignalClose::signalWhileADialogIsOpen()
{
    auto form = std::make_unique<TFormEvalQ74Main>();
    new evalq74::app::SignalClose(*form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    std::optional<int> answer;
    QTimer::singleShot(0, form.get(), [&] {
        QDialog dialog(form.get());
        QTimer::singleShot(100, &dialog, [] { ::raise(SIGTERM); });
        answer = dialog.exec();
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
    QCOMPARE(*answer, int(QDialog::Rejected));
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
}

void TestSignalClose::programEndsOnSigterm()
{
    PtyBoard board;
    const QString device = QString::fromStdString(board.SlavePath());
    // The program opens the board by itself at start, so the board tells when it runs.
    const QString settings = evalq74::app::UserSettings::FilePath();
    QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[port]\nlast=" + QFile::encodeName(device) + "\nopenLastAtStart=true\n");
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(EVALQ74_PATH), {device});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(CountLoadReads(board) >= 5, 20000);

    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QByteArray written = ReadAll(settings);
    QVERIFY2(written.contains("openLastAtStart=true"), written.constData());
    QVERIFY2(written.contains("[window]\nx="), written.constData());
}

QTEST_MAIN(TestSignalClose)
#include "tst_signal_close.moc"
