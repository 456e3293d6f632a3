// The tuning window's sweep as a user runs it: the real main window on the simulated board
// (a pseudo-terminal), Tools > Tune..., an 11-point velocity sweep at 300 ms settle and 1000 ms
// dwell started with its Start button; meanwhile a 10 ms timer measures how late the event loop
// turns (what a user's click or a repaint would wait), and the plot is repainted as points come.
// build/bench/bench_tune_window (QT_QPA_PLATFORM=offscreen without a display)
#include "app/main_window.h"
#include "sim/pty_board.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    evalq74::sim::PtyBoard board;
    const QString path = QString::fromStdString(board.SlavePath());
    const std::unique_ptr<QMainWindow> window = evalq74::app::MakeMainWindow({path});
    window->show();
    for (QAction* item : window->findChild<QMenu*>(QStringLiteral("ItemInterfaceOpen"))->actions())
        if (item->data().toString() == path)
            item->trigger();
    if (!window->findChild<QAction*>(QStringLiteral("ItemInterfaceClose"))->isEnabled()) {
        std::fprintf(stderr, "bench_tune_window: the board's port did not open\n");
        return 1;
    }
    window->findChild<QAction*>(QStringLiteral("ItemToolsTune"))->trigger();
    auto* tune = window->findChild<QWidget*>(QStringLiteral("FormTune"));
    auto* start = tune->findChild<QPushButton*>(QStringLiteral("BtnTuneStart"));
    auto* table = tune->findChild<QTableWidget*>(QStringLiteral("TableTunePoints"));
    const std::pair<const char*, int> settings[] = {{"EditTuneFrom", 1000}, {"EditTuneTo", 11000}, {"EditTuneCount", 11},
                                                    {"EditTuneSettle", 300}, {"EditTuneDwell", 1000}};
    for (const auto& [name, value] : settings)
        tune->findChild<QSpinBox*>(QString::fromLatin1(name))->setValue(value);

    std::vector<double> late;
    QElapsedTimer clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    qint64 due = 0;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(std::max<qint64>(0, now - due) / 1e6);
        due = now + 10'000'000;
    });
    start->click();
    clock.start();
    due = 10'000'000;
    probe.start(10);
    QElapsedTimer sweepClock;
    sweepClock.start();
    while (!start->isEnabled() || table->rowCount() == 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = sweepClock.nsecsElapsed() / 1e9;
    probe.stop();
    std::sort(late.begin(), late.end());
    std::printf("Tuning window against the simulated board (pseudo-terminal)\n");
    std::printf("  %-34s %d points in %.2f s (target <= %.1f s)\n", "sweep 11 velocities, 300/1000 ms", table->rowCount(),
                seconds, 11 * 1.3 + 1);
    std::printf("  %-34s max %.1f ms, 99th percentile %.1f ms over %zu looks (target < 50 ms)\n",
                "event loop during the window's sweep", late.back(), late[late.size() * 99 / 100], late.size());
    return table->rowCount() == 11 ? 0 : 1;
}
