// Polling with file logging for a long time: the real main window offscreen, the simulated
// board on a pseudo-terminal, the load log started and stopped through the File menu.
//
//   bench_soak [MINUTES] [LOG-FILE]
//
// MINUTES (default 10, fractions allowed) of logging; the log goes to LOG-FILE, or to a
// temporary file that is removed afterwards. Reports the resident memory at the start of
// logging, once a minute and at the end, the samples the window added while logging (counted
// where its polling hands each loadWatch reply on), the log's sample lines counted in the file
// after Stop, and the board's exchanges. Exits 1 when the log lost or gained a line.
#include "app/error_guard.h"
#include "app/file_dialogs.h"
#include "app/main_window.h"
#include "files/load_log.h"
#include "sim/pty_board.h"
#include "status/polling_cycle.h"
#include "status/polling_driver.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace evalq74::sim;
using namespace evalq74::status;
using namespace evalq74::ui;

namespace {

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0;
    unsigned long long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct LogCount
{
    bool headerOk = false;
    std::size_t lines = 0;     // sample lines
    std::size_t malformed = 0; // sample lines that are not "number;number" with CR LF
};

LogCount CountLog(const QString& path)
{
    LogCount count;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return count;
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (i == lines.size() - 1) {
            // After the last CR LF nothing may follow.
            count.malformed += line.isEmpty() ? 0 : 1;
            break;
        }
        if (i == 0) {
            count.headerOk = line == QByteArray(evalq74::files::LoadLogHeader) + '\r';
            continue;
        }
        ++count.lines;
        const qsizetype semicolon = line.indexOf(';');
        bool okA = false;
        bool okB = false;
        if (semicolon > 0 && line.endsWith('\r')) {
            line.left(semicolon).toUInt(&okA);
            line.mid(semicolon + 1, line.size() - semicolon - 2).toUInt(&okB);
        }
        count.malformed += (okA && okB) ? 0 : 1;
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));

    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(minutes > 0.0)) {
        std::fprintf(stderr, "usage: bench_soak [MINUTES] [LOG-FILE]\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString logPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.filePath(QStringLiteral("soak.log"));

    std::vector<QString> messages;
    ScopedMessageDialogHandler dialogs([&](const QString& text, MessageKind, MessageButtons) {
        messages.push_back(text);
        return mrOk;
    });
    evalq74::app::SetErrorReporter([&](const QString& text) { messages.push_back(text); });
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog&) -> std::optional<QString> { return logPath; });

    PtyBoard board;
    std::unique_ptr<QMainWindow> window = evalq74::app::MakeMainWindow({QString::fromStdString(board.SlavePath())});
    window->show();
    auto* pages = window->findChild<QTabWidget*>(QStringLiteral("PageControl"));
    auto* drvStatusTab = window->findChild<QWidget*>(QStringLiteral("TabDrvStatus"));
    auto* openMenu = window->findChild<QMenu*>(QStringLiteral("ItemInterfaceOpen"));
    auto* closeItem = window->findChild<QAction*>(QStringLiteral("ItemInterfaceClose"));
    auto* startLogging = window->findChild<QAction*>(QStringLiteral("ItemFileStartLogging"));
    auto* stopLogging = window->findChild<QAction*>(QStringLiteral("ItemFileStopLogging"));
    // Logging is on while its Stop item is enabled.
    const auto logging = [stopLogging] { return stopLogging->isEnabled(); };

    // Counts the samples where the polling hands on a loadWatch reply, which adds one graph
    // sample and, while logging is on, one log line.
    std::size_t samples = 0;
    std::size_t samplesWhileLogging = 0;
    QObject::connect(window->findChild<evalq74::status::PollingDriver*>(), &evalq74::status::PollingDriver::pollReplyDecoded, window.get(),
                     [&](const PollReplyEffect& effect) {
                         if (effect.Handled == ParamLoadWatch) {
                             ++samples;
                             if (logging())
                                 ++samplesWhileLogging;
                         }
                     });

    QAction* boardItem = nullptr;
    for (QAction* action : openMenu->actions())
        if (action->data().toString() == QString::fromStdString(board.SlavePath()))
            boardItem = action;
    if (boardItem == nullptr) {
        std::fprintf(stderr, "bench_soak: the board's port is not listed\n");
        return 2;
    }
    boardItem->trigger();
    RunFor(3000); // polling settles, fonts and images are loaded
    if (!closeItem->isEnabled() || samples == 0) {
        std::fprintf(stderr, "bench_soak: the port did not open or polling does not run\n");
        return 2;
    }

    startLogging->trigger();
    if (!logging()) {
        std::fprintf(stderr, "bench_soak: logging did not start on %s\n", qPrintable(logPath));
        return 2;
    }
    const double startMiB = ResidentMiB();
    const std::size_t exchangesBefore = board.RepliesSent();
    std::printf("log file %s\n", qPrintable(logPath));
    std::printf("minute  resident MiB  samples\n");
    std::printf("%6d  %12.1f  %7zu\n", 0, startMiB, samplesWhileLogging);
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    const qint64 totalMs = qint64(minutes * 60000.0);
    qint64 nextReport = 60000;
    bool drvStatus = false;
    while (clock.elapsed() < totalMs) {
        RunFor(int(std::min<qint64>(1000, totalMs - clock.elapsed())));
        // The board's own record of commands would grow with the run; it is not what is measured.
        board.ClearReceived();
        if (clock.elapsed() >= nextReport) {
            // Every other minute with the DRVSTATUS tab on view, so both cycles run.
            drvStatus = !drvStatus;
            pages->setCurrentWidget(drvStatus ? drvStatusTab : pages->widget(0));
            std::printf("%6lld  %12.1f  %7zu\n", nextReport / 60000, ResidentMiB(), samplesWhileLogging);
            std::fflush(stdout);
            nextReport += 60000;
        }
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    stopLogging->trigger();
    const double endMiB = ResidentMiB();
    const std::size_t exchanges = board.RepliesSent() - exchangesBefore;
    const std::size_t logged = samplesWhileLogging;
    RunFor(200);
    window.reset();

    const LogCount count = CountLog(logPath);
    std::printf("\nlogging time          %.1f s\n", seconds);
    std::printf("board exchanges        %zu (%.0f a second)\n", exchanges, double(exchanges) / seconds);
    std::printf("samples added          %zu (%.0f a second)\n", logged, double(logged) / seconds);
    std::printf("log sample lines       %zu%s\n", count.lines, count.headerOk ? "" : " (header line missing)");
    std::printf("malformed log lines    %zu\n", count.malformed);
    std::printf("resident memory        %.1f MiB at start, %.1f MiB at end (%+.1f MiB)\n", startMiB, endMiB,
                endMiB - startMiB);
    std::printf("messages shown         %zu\n", messages.size());
    for (const QString& text : messages)
        std::printf("  %s\n", qPrintable(text));
    const bool ok = count.headerOk && count.lines == logged && count.malformed == 0;
    std::printf("%s\n", ok ? "nothing lost: one log line for every sample" : "LOST OR EXTRA LOG LINES");
    evalq74::app::SetFileDialogAnswerer({});
    evalq74::app::SetErrorReporter({});
    return ok ? 0 : 1;
}
