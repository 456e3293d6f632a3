#pragma once

#include "app/file_dialogs.h"
#include "status/polling_cycle.h"
#include "status/xy_plot_painter.h"
#include "tune/run_file.h"
#include "tune/threshold_finder.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace evalq74::config {
class BoardLinkExchange;
}
namespace evalq74::link {
class BoardLink;
class OperationGate;
}
namespace evalq74::tune {
class SweepRunner;
enum class SweepEnd : std::uint8_t;
}

namespace evalq74::app {

/// What the tuning window works with, all owned by the main window.
struct TuneWiring {
    evalq74::link::BoardLink& Link;
    /// A sweep is one operation for its whole run: the main window's commands wait for it.
    evalq74::link::OperationGate& Operations;
    /// A board port is open.
    std::function<bool()> PortOpen;
    /// The sense resistor of the current calculation, ohms.
    std::function<double()> SenseResistor;
    /// Writes LWT alone and shows it in EditLWSConfLWT as the board's (inside an operation).
    std::function<void(int lwt)> WriteLwt;
    /// Shows a status value the sweep read as the polling's would be (texts, lamps, chart, log).
    std::function<void(const evalq74::status::PollReplyEffect& effect)> ShowStatus;
    /// Marks on the main window's chart that the board now turns at a sweep's point
    /// ("Sweep 3200 pps", "Sweep LWThreshold=-20"); may be empty.
    std::function<void(const QString& text)> MarkPoint;
};

class TunePlot;

/// The tuning window: what to sweep and how, Start and Stop (Escape too), the progress with the
/// time left, the live XY plot and the points as a table, saved runs overlaid and compared, the
/// threshold from two runs and its use. Not modal. UI thread only.
class TuneWindow : public QWidget
{
    Q_OBJECT
public:
    /// A window of parent's (it closes with it); wiring must outlive it.
    TuneWindow(TuneWiring wiring, QWidget* parent);
    /// Runs a sweep under way to its end (motor stopped, field restored) before it goes.
    ~TuneWindow() override;

    /// A sweep runs (its operation holds the board).
    bool Sweeping() const;
    /// Ends a sweep under way as Stop does; nothing when none runs.
    void StopSweep();

    FileDialog SaveRunDialog;
    FileDialog OpenRunDialog;

protected:
    /// A close during a sweep stops it and closes once the motor is stopped and the field back.
    void closeEvent(QCloseEvent* event) override;
    /// Escape stops a sweep under way.
    void keyPressEvent(QKeyEvent* event) override;
    /// Shown again before a waiting close happened: it stays open.
    void showEvent(QShowEvent* event) override;

private:
    /// A run on view: the sweep of this window (first, while it has one) or one opened.
    struct ShownRun {
        QString Name;
        evalq74::tune::Run Run;
        bool Swept = false;
    };

    void build();
    void sweepKindChanged();
    void start();
    void beginSweep(const evalq74::tune::SweepPlan& plan);
    void sweepFinished(evalq74::tune::SweepEnd end, const QString& message);
    void releaseBoard();
    void addPointRow(const evalq74::tune::PointRecord& point);
    void saveRun();
    void openRun();
    void clearRuns();
    void suggest();
    void useLwt();
    void runsChanged();
    void updateButtons();
    void showReadout(std::size_t series, std::size_t point);

    TuneWiring wiring_;
    std::unique_ptr<evalq74::config::BoardLinkExchange> exchange_;
    std::unique_ptr<evalq74::tune::SweepRunner> runner_;
    std::vector<ShownRun> runs_;
    bool holdingBoard_ = false;
    // The point the chart last marked in this sweep; none at its start.
    std::size_t markedPoint_ = std::size_t(-1);
    bool closeAfterSweep_ = false;
    int suggestedLwt_ = 0;

    QComboBox* sweep_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QSpinBox* from_ = nullptr;
    QSpinBox* to_ = nullptr;
    QSpinBox* count_ = nullptr;
    QSpinBox* velocity_ = nullptr;
    QSpinBox* acceleration_ = nullptr;
    QSpinBox* settle_ = nullptr;
    QSpinBox* dwell_ = nullptr;
    QCheckBox* keepTurning_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    TunePlot* plot_ = nullptr;
    QLabel* readout_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPlainTextEdit* differences_ = nullptr;
    QComboBox* normalRun_ = nullptr;
    QComboBox* stallRun_ = nullptr;
    QPushButton* suggestButton_ = nullptr;
    QLabel* suggestion_ = nullptr;
    QPushButton* useLwtButton_ = nullptr;
};

/// Tools > Tune...: the menu after View, and the one tuning window it opens (or raises).
class TuneBench
{
public:
    /// The Tools menu goes into bar before the action before; the window is made when first asked for.
    TuneBench(TuneWiring wiring, QWidget& mainWindow, QMenuBar& bar, QAction* before);
    /// Ends a sweep under way before the board it runs on goes.
    ~TuneBench();

    /// The main window closes: a sweep under way stops, and the tuning window closes after it.
    void MainWindowClosing();
    /// The window, made and shown when it is not yet.
    TuneWindow& Show();

private:
    TuneWiring wiring_;
    QWidget& mainWindow_;
    QPointer<TuneWindow> window_;
};

} // namespace evalq74::app
