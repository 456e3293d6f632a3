/*
 * Sweeps a motor board's velocity or one register field, plots and tabulates each recorded point,
 * overlays saved runs and derives an LWT threshold from two of them. start() builds a plan and
 * queues it, beginSweep() creates the runner, and the runner's signals feed the plot, table and
 * status text until sweepFinished(). The shared state is the list of runs: the window's own sweep,
 * when there is one, sits at its front and the plot's series keep the same order, so a change of
 * the list must be followed by runsChanged(). The board is held from beginSweep() to
 * releaseBoard().
 */
#include "app/tune_window.h"

#include "app/access_keys.h"
#include "app/error_guard.h"
#include "config/board_link_exchange.h"
#include "config/parameter_map.h"
#include "link/board_error.h"
#include "link/board_link.h"
#include "link/operation_gate.h"
#include "platform/file_name.h"
#include "platform/file_write.h"
#include "tune/sweep_plan.h"
#include "tune/sweep_runner.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace evalq74::tune;
using namespace evalq74::config;
using namespace evalq74::status;

namespace evalq74::app {

namespace {

// Bounds the velocity boxes in both directions, from -131000 to 131000, and is also the limit
// handed to the parser of velocity points, so box and parser agree.
constexpr int MaxVelocity = 131000;
constexpr int MaxAcceleration = 131000;
/// Saved runs overlaid besides the window's own sweep.
constexpr std::size_t MaxOpenedRuns = 4;
/// A run file is a few kilobytes; anything far larger is no run.
constexpr qint64 MaxRunFileBytes = 16 * 1024 * 1024;
/// Pixels either side of a point within which the pointer shows it.
constexpr double PointerReach = 24;

// Index in ParameterMap of the entry tied to this control, looked up once at start-up.
// sweepKindChanged() compares the chosen field with it to offer a preset; without a matching entry
// the index is 0.
const std::size_t LwtField = [] {
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        if (ParameterMap[i].control == "EditLWSConfLWT")
            return i;
    return std::size_t{0};
}();

// Fixed notation with a set number of decimals, never an exponent: 12.345 with one decimal gives
// "12.3".
QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Names the swept quantity for the plot axis, the status text, the chart marks and the messages.
// The key is turned into a QString with an explicit length, so it needs no terminating zero.
QString XTitleOf(const SweepPlan& plan)
{
    return plan.kind == SweepKind::Velocity ? QStringLiteral("velocity (pps)")
                                            : QString::fromLatin1(KeyOfField(plan.field).data(), qsizetype(KeyOfField(plan.field).size()));
}

// Runs on one plot share their x axis: the same kind of sweep, and for a field the same field.
bool SameSweep(const SweepPlan& a, const SweepPlan& b)
{
    // The field index is compared only for field sweeps; for two velocity sweeps it carries no
    // meaning and may differ.
    return a.kind == b.kind && (a.kind == SweepKind::Velocity || a.field == b.field);
}

// Turns a run's records into what the plot draws: the swept value as x, the mean with its minimum
// and maximum as y, and the flag rate as a fraction. The order of the records is kept, so a
// point's index in the plot is also its index in the run, which showReadout() relies on.
std::vector<XyPoint> PlotPoints(const Run& run)
{
    std::vector<XyPoint> points;
    for (const PointRecord& p : run.points)
        points.push_back({double(p.value), p.lwMean, double(p.lwMin), double(p.lwMax), p.flagRate});
    return points;
}

// A board error as the error report shows any handler's.
void ReportBoardError(const QString& message)
{
    // The report works on the exception being handled, so a message that came by signal is first
    // thrown and caught here to give it one.
    try {
        throw evalq74::link::BoardError(message.toStdString());
    } catch (...) {
        ReportCurrentException();
    }
}

void ShowError(const QString& text)
{
    ShowMessageDialog(text, MessageKind::Error, {MessageButton::OK}, 0);
}

} // namespace

/// The plot on a widget: the runs, and the point under the pointer told to the window.
class TunePlot : public QWidget
{
public:
    explicit TunePlot(QWidget* parent) : QWidget(parent)
    {
        // Without tracking, Qt sends move events only while a mouse button is held down, and
        // pointing at a value would show nothing.
        setMouseTracking(true);
        setMinimumSize(420, 260);
    }

    // Filled by the window: runsChanged() rebuilds it whole and a running sweep replaces the
    // points of its first series. Whoever changes it has to call update() as well.
    XyPlotView View;
    // Called when the mark moves to another point, not for each mouse move and not when the mark
    // is lost. It may be left empty.
    std::function<void(std::size_t series, std::size_t point)> PointerOver;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PaintXyPlot(painter, LayOutXyPlot(size(), painter.fontMetrics(), View), View);
    }

    // Marks the point nearest the pointer. Each series offers its nearest point by x within
    // PointerReach, and the best of these wins. With no candidate the mark goes away, while the
    // readout keeps the last point it was told.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Laid out from the present size and view, as paintEvent() does, so the pixels compared
        // here are those of the drawn points.
        const XyPlotFrame frame = LayOutXyPlot(size(), fontMetrics(), View);
        const AxisMapping x = frame.XMap();
        std::optional<std::pair<std::size_t, std::size_t>> best;
        double bestDistance = PointerReach;
        const QPointF at = event->position();
        for (std::size_t s = 0; s < View.Series.size(); ++s) {
            const auto nearest = NearestPoint(View.Series[s].Points, x, at.x(), PointerReach);
            if (!nearest)
                continue;
            // Of runs with a point in the same column, the one whose mean lies nearest the pointer.
            const XyPoint& p = View.Series[s].Points[*nearest];
            // The vertical distance counts for an eighth, so x decides first and y mostly
            // separates runs in the same column. A point 3 px aside and 80 px above scores
            // hypot(3, 10), about 10.4; one 5 px aside and 16 px above scores hypot(5, 2), about
            // 5.4, and wins.
            const double distance = std::hypot(x.ToPixel(p.X) - at.x(), (frame.YMap().ToPixel(p.Mean) - at.y()) / 8);
            // The first candidate is taken whatever its distance: 400 px of height alone score 50,
            // above PointerReach, yet the point's column is within reach.
            if (!best || distance < bestDistance) {
                best = std::pair{s, *nearest};
                bestDistance = distance;
            }
        }
        // Repaints and reports only on a change, since a pointer resting near one point still
        // produces many move events.
        if (best != View.Marked) {
            View.Marked = best;
            update();
            if (best && PointerOver)
                PointerOver(best->first, best->second);
        }
    }
};

// The order of the calls matters: build() creates the widgets that the other three read and write.
// sweepKindChanged() is called by hand because the combo box took its first entry before its
// signal was connected.
TuneWindow::TuneWindow(TuneWiring wiring, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , SaveRunDialog(FileDialog::Kind::Save, QStringLiteral("Save tuning run"),
                    QStringLiteral("Tuning runs (*.csv)|*.csv|All files (*.*)|*.*"), QStringLiteral("csv"),
                    {.OverwritePrompt = true, .PathMustExist = true})
    , OpenRunDialog(FileDialog::Kind::Open, QStringLiteral("Open tuning run"),
                    QStringLiteral("Tuning runs (*.csv)|*.csv|All files (*.*)|*.*"), QStringLiteral("csv"),
                    {.PathMustExist = true, .FileMustExist = true})
    , wiring_(std::move(wiring))
{
    setObjectName(QStringLiteral("FormTune"));
    setWindowTitle(QStringLiteral("Tune - KVXQ74-EVAL"));
    build();
    sweepKindChanged();
    runsChanged();
    updateButtons();
}

TuneWindow::~TuneWindow()
{
    if (runner_ && runner_->Running()) {
        // Disconnected before the wait, so that signals sent while the sweep winds down no longer
        // run handlers on a window that is being destroyed.
        runner_->disconnect(this);
        runner_->StopAndWait();
    }
    // Needed also when the sweep has already ended: the release queued by sweepFinished() has this
    // window as its context and is dropped once the window is gone.
    releaseBoard();
}

void TuneWindow::build()
{
    auto spin = [this](const char* name, int minimum, int maximum, int value, const QString& suffix = {}) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // The range comes before the value because a spin box clamps to its present range: under
        // the default 0 to 99 an initial 1000 would be cut to 99.
        box->setRange(minimum, maximum);
        box->setValue(value);
        box->setSuffix(suffix);
        return box;
    };
    sweep_ = new QComboBox(this);
    sweep_->setObjectName(QStringLiteral("CbTuneSweep"));
    sweep_->addItem(QStringLiteral("Velocity"));
    // Each field carries its ParameterMap index as item data. "Velocity" at index 0 carries none,
    // so the data may be read only when the current index is above 0; field i stands at index i +
    // 1.
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        sweep_->addItem(QString::fromLatin1(KeyOfField(i).data(), qsizetype(KeyOfField(i).size())), int(i));
    from_ = spin("EditTuneFrom", -MaxVelocity, MaxVelocity, 1000);
    to_ = spin("EditTuneTo", -MaxVelocity, MaxVelocity, 11000);
    count_ = spin("EditTuneCount", 1, 1000, 11);
    velocity_ = spin("EditTuneVelocity", -MaxVelocity, MaxVelocity, 3000, QStringLiteral(" pps"));
    acceleration_ = spin("EditTuneAcceleration", 0, MaxAcceleration, 65535, QStringLiteral(" pps/s"));
    settle_ = spin("EditTuneSettle", 0, 60000, 300, QStringLiteral(" ms"));
    dwell_ = spin("EditTuneDwell", 1, 600000, 1000, QStringLiteral(" ms"));
    keepTurning_ = new QCheckBox(QStringLiteral("&Keep turning between points"), this);
    keepTurning_->setObjectName(QStringLiteral("CheckTuneKeepTurning"));

    auto* what = new QGroupBox(QStringLiteral("Sweep"), this);
    auto* form = new QFormLayout(what);
    // Makes a label whose access key moves the focus to its buddy. The letter after the ampersand
    // therefore has to stay unique among the labels and buttons of the window.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("S&weep:"), sweep_), sweep_);
    form->addRow(label(QStringLiteral("&From:"), from_), from_);
    form->addRow(label(QStringLiteral("T&o:"), to_), to_);
    // Kept as a member because sweepKindChanged() renames it: the same box holds a number of
    // points for a velocity sweep and a step for a field sweep.
    countLabel_ = label(QStringLiteral("Po&ints:"), count_);
    form->addRow(countLabel_, count_);
    form->addRow(label(QStringLiteral("At &velocity:"), velocity_), velocity_);
    form->addRow(label(QStringLiteral("&Acceleration:"), acceleration_), acceleration_);
    form->addRow(label(QStringLiteral("Se&ttle:"), settle_), settle_);
    form->addRow(label(QStringLiteral("&Dwell:"), dwell_), dwell_);
    form->addRow(keepTurning_);

    startButton_ = new QPushButton(QStringLiteral("&Start"), this);
    startButton_->setObjectName(QStringLiteral("BtnTuneStart"));
    stopButton_ = new QPushButton(QStringLiteral("Sto&p"), this);
    stopButton_->setObjectName(QStringLiteral("BtnTuneStop"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressTune"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setFormat(QString());
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("LblTuneState"));
    state_->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(stopButton_);
    form->addRow(buttons);
    form->addRow(progress_);
    form->addRow(state_);

    auto* runsBox = new QGroupBox(QStringLiteral("Runs"), this);
    auto* runsLayout = new QVBoxLayout(runsBox);
    saveButton_ = new QPushButton(QStringLiteral("Save &run..."), this);
    saveButton_->setObjectName(QStringLiteral("BtnTuneSave"));
    openButton_ = new QPushButton(QStringLiteral("Ope&n run..."), this);
    openButton_->setObjectName(QStringLiteral("BtnTuneOpen"));
    clearButton_ = new QPushButton(QStringLiteral("&Clear runs"), this);
    clearButton_->setObjectName(QStringLiteral("BtnTuneClear"));
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(saveButton_);
    fileButtons->addWidget(openButton_);
    fileButtons->addWidget(clearButton_);
    runsLayout->addLayout(fileButtons);
    differences_ = new QPlainTextEdit(this);
    differences_->setObjectName(QStringLiteral("TextTuneDifferences"));
    differences_->setReadOnly(true);
    differences_->setMaximumHeight(90);
    runsLayout->addWidget(differences_);
    normalRun_ = new QComboBox(this);
    normalRun_->setObjectName(QStringLiteral("CbTuneNormal"));
    stallRun_ = new QComboBox(this);
    stallRun_->setObjectName(QStringLiteral("CbTuneStall"));
    auto* pair = new QFormLayout;
    pair->addRow(label(QStringLiteral("Nor&mal load:"), normalRun_), normalRun_);
    pair->addRow(label(QStringLiteral("Sta&ll:"), stallRun_), stallRun_);
    runsLayout->addLayout(pair);
    suggestButton_ = new QPushButton(QStringLiteral("Suggest t&hreshold"), this);
    suggestButton_->setObjectName(QStringLiteral("BtnTuneSuggest"));
    useLwtButton_ = new QPushButton(QStringLiteral("&Use LWT"), this);
    useLwtButton_->setObjectName(QStringLiteral("BtnTuneUseLwt"));
    auto* suggestButtons = new QHBoxLayout;
    suggestButtons->addWidget(suggestButton_);
    suggestButtons->addWidget(useLwtButton_);
    runsLayout->addLayout(suggestButtons);
    suggestion_ = new QLabel(this);
    suggestion_->setObjectName(QStringLiteral("LblTuneSuggestion"));
    suggestion_->setWordWrap(true);
    runsLayout->addWidget(suggestion_);
    runsLayout->addStretch();

    plot_ = new TunePlot(this);
    plot_->setObjectName(QStringLiteral("PlotTune"));
    // The plot is a child of this window, so the captured pointer outlives every call made through
    // it.
    plot_->PointerOver = [this](std::size_t series, std::size_t point) { showReadout(series, point); };
    readout_ = new QLabel(QStringLiteral("Point at a value on the plot to read it."), this);
    readout_->setObjectName(QStringLiteral("LblTuneReadout"));
    table_ = new QTableWidget(0, 9, this);
    table_->setObjectName(QStringLiteral("TableTunePoints"));
    table_->setHorizontalHeaderLabels({QStringLiteral("value"), QStringLiteral("samples"), QStringLiteral("LW mean"),
                                       QStringLiteral("LW sd"), QStringLiteral("LW min"), QStringLiteral("LW max"),
                                       QStringLiteral("FT mean"), QStringLiteral("current (A RMS)"), QStringLiteral("flag rate (%)")});
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setMinimumHeight(150);

    auto* left = new QVBoxLayout;
    left->addWidget(what);
    left->addWidget(runsBox, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(plot_, 3);
    right->addWidget(readout_);
    right->addWidget(table_, 2);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);
    resize(960, 720);

    // An access key presses its button at once, as the main window's do: a Stop by its key
    // never waits behind the click animation.
    for (QPushButton* button : findChildren<QPushButton*>())
        ImmediateAccessKeys::Install(button);
    // Connected after everything is built: adding the first item to the combo box changes its
    // current index, and the handler would then touch widgets not yet created.
    connect(sweep_, &QComboBox::currentIndexChanged, this, Guarded([this] { sweepKindChanged(); }));
    connect(startButton_, &QPushButton::clicked, this, Guarded([this] { start(); }));
    connect(stopButton_, &QPushButton::clicked, this, Guarded([this] { StopSweep(); }));
    connect(saveButton_, &QPushButton::clicked, this, Guarded([this] { saveRun(); }));
    connect(openButton_, &QPushButton::clicked, this, Guarded([this] { openRun(); }));
    connect(clearButton_, &QPushButton::clicked, this, Guarded([this] { clearRuns(); }));
    connect(suggestButton_, &QPushButton::clicked, this, Guarded([this] { suggest(); }));
    connect(useLwtButton_, &QPushButton::clicked, this, Guarded([this] { useLwt(); }));
}

// Fits the range boxes to the chosen quantity. Ranges are always set before values, since a spin
// box clamps its value to the range it has at that moment. Back at velocity the values stay as
// they are, within the new ranges.
void TuneWindow::sweepKindChanged()
{
    const bool field = sweep_->currentIndex() > 0;
    velocity_->setEnabled(field);
    countLabel_->setText(field ? QStringLiteral("St&ep:") : QStringLiteral("Po&ints:"));
    if (!field) {
        from_->setRange(-MaxVelocity, MaxVelocity);
        to_->setRange(-MaxVelocity, MaxVelocity);
        count_->setRange(1, 1000);
        return;
    }
    const ParameterField& f = ParameterMap[std::size_t(sweep_->currentData().toInt())];
    from_->setRange(f.minimum, f.maximum);
    to_->setRange(f.minimum, f.maximum);
    // The largest useful step spans the field's whole range: a field of 0 to 15 allows steps of 1
    // to 15. The lower bound of 1 keeps the range valid for a field with a single value.
    count_->setRange(1, std::max(1, f.maximum - f.minimum));
    if (sweep_->currentData().toInt() == int(LwtField)) {
        // The threshold's usual search: its whole range in a few steps.
        from_->setValue(-30);
        // From -30 to 30 in steps of 5 makes 13 values, counting both ends.
        to_->setValue(30);
        count_->setValue(5);
    } else {
        from_->setValue(f.minimum);
        to_->setValue(f.maximum);
        count_->setValue(1);
    }
}

bool TuneWindow::Sweeping() const
{
    return runner_ && runner_->Running();
}

// Only asks for the stop and returns at once; the end arrives later through sweepFinished().
// Without a sweep it does nothing, so the Escape key and closeEvent() may call it freely.
void TuneWindow::StopSweep()
{
    if (Sweeping()) {
        runner_->Stop();
        state_->setText(QStringLiteral("Stopping: the motor stops and the swept field is written back."));
    }
}

// Checks the input and builds a complete plan before anything is queued, so a bad range is
// reported at once and never occupies the board.
void TuneWindow::start()
{
    // The second condition covers the short time after a sweep's end when the runner no longer
    // runs but the board has not been handed back yet.
    if (Sweeping() || holdingBoard_)
        return;
    if (!wiring_.PortOpen()) {
        ShowError(QStringLiteral("Open the board's port first (Interface > Open)."));
        return;
    }
    SweepPlan plan;
    // Both kinds of sweep use one text form, from:to:count; the initial values give
    // "1000:11000:11". The third number is a count of points for velocity and a step for a field.
    // The text stays in the plan beside the parsed values.
    const std::string range = QStringLiteral("%1:%2:%3").arg(from_->value()).arg(to_->value()).arg(count_->value()).toStdString();
    plan.range = range;
    if (sweep_->currentIndex() == 0) {
        plan.kind = SweepKind::Velocity;
        auto values = ParseVelocityPoints(range, MaxVelocity);
        if (const auto* error = std::get_if<RangeError>(&values)) {
            ShowError(QString::fromStdString(error->message));
            return;
        }
        plan.values = std::get<std::vector<std::int32_t>>(std::move(values));
    } else {
        plan.kind = SweepKind::Field;
        plan.field = std::size_t(sweep_->currentData().toInt());
        plan.velocity = velocity_->value();
        // The limits are the field's own from the map, the same that sweepKindChanged() gave the
        // boxes.
        const ParameterField& f = ParameterMap[plan.field];
        auto values = ParseFieldSteps(range, f.minimum, f.maximum);
        if (const auto* error = std::get_if<RangeError>(&values)) {
            ShowError(QString::fromStdString(error->message));
            return;
        }
        plan.values = std::get<std::vector<std::int32_t>>(std::move(values));
    }
    plan.acceleration = acceleration_->value();
    plan.settleMs = std::uint32_t(settle_->value());
    plan.dwellMs = std::uint32_t(dwell_->value());
    plan.keepTurning = keepTurning_->isChecked();
    state_->setText(QStringLiteral("Waiting for the board's operation under way."));
    // One operation for the whole sweep: it starts when the board is free, and the main
    // window's commands wait until it ended.
    wiring_.Operations.Run(this, Guarded([this, plan] { beginSweep(plan); }));
}

// Runs when the gate grants the operation, which may be well after start() returned. The port, the
// window's visibility and the sense resistor are therefore checked here, at the time they are
// needed.
void TuneWindow::beginSweep(const SweepPlan& plan)
{
    if (!wiring_.PortOpen() || !isVisible()) {
        state_->clear();
        return;
    }
    const double rSense = wiring_.SenseResistor();
    // Written as a negation so that a value that is not a number is refused together with zero and
    // negative ones.
    if (!(rSense > 0.0)) {
        ShowError(QStringLiteral("The sense resistor must be above 0 ohms for the current of a run."));
        return;
    }
    // The old runner goes first because it refers to the old exchange, which the assignment to
    // exchange_ below destroys.
    runner_.reset();
    // No point has this index, so the first point to settle counts as new and gets its mark.
    markedPoint_ = std::size_t(-1);
    exchange_ = std::make_unique<BoardLinkExchange>(wiring_.Link);
    runner_ = std::make_unique<SweepRunner>(*exchange_, plan, rSense);
    // Relies on the swept run being at the front of both runs_ and the plot's series. Only that
    // series is refreshed; runsChanged() would also clear the suggestion and refill the combo
    // boxes at each point.
    connect(runner_.get(), &SweepRunner::pointRecorded, this, Guarded([this](const PointRecord& point) {
                runs_.front().Run.points.push_back(point);
                addPointRow(point);
                plot_->View.Series.front().Points = PlotPoints(runs_.front().Run);
                plot_->update();
            }));
    connect(runner_.get(), &SweepRunner::progressed, this, Guarded([this](const SweepProgress& p) {
                progress_->setRange(0, int(p.points));
                // The point index may reach the number of points when the sweep ends, and is
                // capped so that the bar never gets a value outside its range.
                progress_->setValue(int(std::min(p.point, p.points)));
                // From one minute up, whole minutes and seconds: 125000 ms gives 125000 / 60000 =
                // 2 min and 125 % 60 = 5 s. Below that, seconds with one decimal: 4500 ms gives
                // "4.5 s".
                const QString left = p.msLeft >= 60000 ? QStringLiteral("%1 min %2 s").arg(p.msLeft / 60000).arg(p.msLeft / 1000 % 60)
                                                       : QStringLiteral("%1 s").arg(p.msLeft / 1000.0, 0, 'f', 1);
                // The index counts from 0 and is shown from 1: index 0 of 11 points reads "1/11",
                // and the cap keeps a final index of 11 from reading "12/11".
                progress_->setFormat(p.stage == SweepStage::Ending ? QString()
                                                                    : QStringLiteral("%1/%2, %3 left").arg(std::min(p.point + 1, p.points)).arg(p.points).arg(left));
                const SweepPlan& plan = runner_->Engine().Plan();
                // Past the last point there is no value to name, so the text stays empty instead
                // of reading beyond the list.
                const QString at = p.point < plan.values.size()
                    ? QStringLiteral("%1 = %2").arg(XTitleOf(plan)).arg(plan.values[p.point])
                    : QString();
                // The point's field and Rotate were answered once it settles: the moment the
                // chart marks, once a point.
                if (p.stage == SweepStage::Settling && p.point != markedPoint_ && p.point < plan.values.size()) {
                    // Remembered before the mark is set, because progress for the same point can
                    // arrive again while it settles.
                    markedPoint_ = p.point;
                    if (wiring_.MarkPoint)
                        wiring_.MarkPoint(plan.kind == SweepKind::Velocity ? QStringLiteral("Sweep %1 pps").arg(plan.values[p.point])
                                                                           : QStringLiteral("Sweep %1=%2").arg(XTitleOf(plan)).arg(plan.values[p.point]));
                }
                switch (p.stage) {
                case SweepStage::Reading:
                    state_->setText(QStringLiteral("Reading the registers."));
                    break;
                case SweepStage::Setting:
                case SweepStage::Settling:
                    state_->setText(QStringLiteral("Settling at %1.").arg(at));
                    break;
                case SweepStage::Dwelling:
                    state_->setText(QStringLiteral("Recording at %1.").arg(at));
                    break;
                case SweepStage::Ending:
                case SweepStage::Finished:
                    state_->setText(QStringLiteral("Stopping the motor and writing the swept field back."));
                    break;
                }
            }));
    // Passes the sweep's samples on to the status display. The value is put back into a reply's
    // layout so that the normal poll decoder can be used: the high byte goes to index 6 and the
    // low byte to index 7, so 0x1234 becomes 0x12 and 0x34. The other bytes stay zero.
    connect(runner_.get(), &SweepRunner::sampleTaken, this, Guarded([this](std::uint8_t parameter, std::uint16_t value) {
                std::array<std::uint8_t, 9> reply{};
                reply[6] = std::uint8_t(value >> 8);
                reply[7] = std::uint8_t(value & 0xFF);
                wiring_.ShowStatus(DecodePollReply(parameter, reply, false));
            }));
    connect(runner_.get(), &SweepRunner::finished, this,
            Guarded([this](SweepEnd end, const QString& message) { sweepFinished(end, message); }));

    // The window keeps one sweep of its own. The new one takes the place of the last, saved or
    // not, while opened runs may stay.
    if (!runs_.empty() && runs_.front().Swept)
        runs_.erase(runs_.begin());
    // Opened runs over another quantity cannot share the new x axis and are dropped, which keeps
    // the rule that openRun() checks: all runs shown are the same kind of sweep.
    std::erase_if(runs_, [&plan](const ShownRun& shown) { return !SameSweep(shown.Run.plan, plan); });
    Run run;
    run.started = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    run.rSense = rSense;
    run.plan = plan;
    // The run goes in at the front before the runner starts, since the first recorded point is
    // appended to runs_.front(). Its registers are filled in only by sweepFinished().
    runs_.insert(runs_.begin(), {QStringLiteral("this sweep"), run, true});
    table_->setRowCount(0);
    runsChanged();
    progress_->setRange(0, int(plan.values.size()));
    progress_->setValue(0);
    state_->setText(QStringLiteral("Reading the registers."));
    // The gate is told to stay busy and the flag is set before Start(), so an early end finds a
    // hold that releaseBoard() can give back. Each KeepBusy() here is matched by one Release()
    // there.
    wiring_.Operations.KeepBusy();
    holdingBoard_ = true;
    runner_->Start();
    updateButtons();
}

// Handles each kind of end: keeps or drops the run, words the result and brings the window up to
// date. Anything that gives up the board or opens a dialog is put off to the queued step at the
// end.
void TuneWindow::sweepFinished(SweepEnd end, const QString& message)
{
    const SweepEngine& engine = runner_->Engine();
    ShownRun& swept = runs_.front();
    // The engine's list is the complete one and replaces the points gathered signal by signal.
    swept.Run.points = engine.Points();
    // A run is kept only with the registers it was made under, as the board reported them.
    if (engine.StartValuesRead() && end != SweepEnd::Untrusted)
        swept.Run.registers = engine.StartValues();
    else
        runs_.erase(runs_.begin());
    // A stopped run keeps the points it has, provided the start values were read, and can be saved
    // like a full one.
    switch (end) {
    case SweepEnd::Completed:
        state_->setText(QStringLiteral("Done: every point recorded, the motor stopped and the field as it was."));
        break;
    case SweepEnd::Stopped:
        state_->setText(QStringLiteral("Stopped after %1 points: the motor stopped and the field as it was.").arg(engine.Points().size()));
        break;
    case SweepEnd::NoResponse:
        state_->setText(QStringLiteral("The board stopped answering; the stop and the field's restore were sent all the same."));
        break;
    case SweepEnd::Lost:
        state_->setText(QStringLiteral("The link to the board was lost after %1 points.").arg(engine.Points().size()));
        break;
    case SweepEnd::Untrusted:
        state_->setText(QStringLiteral("Not swept: %1. The motor was told to stop; nothing was written.").arg(message));
        break;
    }
    progress_->setFormat(QString());
    if (end == SweepEnd::Completed)
        progress_->setValue(progress_->maximum());
    runsChanged();
    updateButtons();
    // The board is handed back once this signal is over, not inside the runner's own step.
    QTimer::singleShot(0, this, [this, end, message] {
        releaseBoard();
        if (end == SweepEnd::NoResponse)
            ReportBoardError(message);
        else if (end == SweepEnd::Untrusted)
            ShowError(QStringLiteral("The sweep did not start: %1.").arg(message));
        // Carries out a close that closeEvent() refused while the sweep ran. The flag is cleared
        // first so that the request is used up once.
        if (closeAfterSweep_) {
            closeAfterSweep_ = false;
            close();
        }
    });
}

void TuneWindow::releaseBoard()
{
    // Exchanging the flag makes a second call harmless: the queued step after a sweep and the
    // destructor may both come here, and the gate is released once for each hold.
    if (std::exchange(holdingBoard_, false))
        wiring_.Operations.Release();
}

void TuneWindow::addPointRow(const PointRecord& p)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    // The cells follow the order of the nine column headers set in build(). The flag rate is a
    // fraction and is shown as a percentage: 0.125 becomes "12.5".
    const QStringList cells{QString::number(p.value), QString::number(p.samples), Number(p.lwMean, 1), Number(p.lwSd, 1),
                            QString::number(p.lwMin), QString::number(p.lwMax), Number(p.ftMean, 1),
                            Number(p.currentRmsA, 3), Number(100.0 * p.flagRate, 1)};
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, c, item);
    }
    table_->scrollToBottom();
}

// Saves only the window's own sweep, never an opened run. Being at the front is not enough, as an
// opened run stands there when there is no sweep, hence the test of Swept.
void TuneWindow::saveRun()
{
    if (runs_.empty() || !runs_.front().Swept) {
        ShowError(QStringLiteral("There is no sweep of this window to save yet."));
        return;
    }
    if (!SaveRunDialog.Execute(this))
        return;
    const std::string text = FormatRun(runs_.front().Run);
    const std::string path = platform::FileNameBytes(SaveRunDialog.FileName.toStdU16String());
    // A true error code means failure. The state line reports the file as saved only after the
    // whole write succeeded.
    if (const std::error_code error = platform::WriteFileWhole(path, text)) {
        ShowError(QStringLiteral("File write error!\n%1: %2").arg(SaveRunDialog.FileName, QString::fromLocal8Bit(error.message().c_str())));
        return;
    }
    state_->setText(QStringLiteral("Saved as %1.").arg(QFileInfo(SaveRunDialog.FileName).fileName()));
}

// Adds a saved run to the overlay. Each check ends the function before the list is touched, so a
// refused file leaves the runs, the plot and the suggestion as they were.
void TuneWindow::openRun()
{
    // The window's own sweep does not count towards the limit, so at most five runs are shown
    // together.
    const std::size_t opened = std::size_t(std::count_if(runs_.begin(), runs_.end(), [](const ShownRun& r) { return !r.Swept; }));
    if (opened >= MaxOpenedRuns) {
        ShowError(QStringLiteral("Four saved runs are overlaid already; clear them to open others."));
        return;
    }
    if (!OpenRunDialog.Execute(this))
        return;
    const QString name = OpenRunDialog.FileName;
    // Opened without blocking and taken only as a regular file: a named pipe without a writer
    // must not hold the window.
    const int fd = ::open(platform::FileNameBytes(name.toStdU16String()).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ShowError(QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        ShowError(QStringLiteral("%1: not a regular file.").arg(name));
        return;
    }
    QFile file;
    // After a successful open the QFile owns the descriptor and closes it on every later return.
    // On failure ownership has not passed, so the descriptor is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ShowError(QStringLiteral("%1: %2").arg(name, file.errorString()));
        return;
    }
    // Asks for one byte more than allowed: if 16777217 bytes arrive, the file is over the limit,
    // and no more than that is ever held in memory.
    const QByteArray bytes = file.read(MaxRunFileBytes + 1);
    if (bytes.size() > MaxRunFileBytes) {
        ShowError(QStringLiteral("%1: too large for a tuning run.").arg(name));
        return;
    }
    auto parsed = ParseRun(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (const auto* error = std::get_if<RunFileError>(&parsed)) {
        ShowError(QStringLiteral("%1 is no tuning run: %2").arg(QFileInfo(name).fileName(), QString::fromStdString(error->message)));
        return;
    }
    Run run = std::get<Run>(std::move(parsed));
    // Comparing with the first run is enough, as the runs already shown all match each other. An
    // empty list accepts either kind.
    if (!runs_.empty() && !SameSweep(run.plan, runs_.front().Run.plan)) {
        ShowError(QStringLiteral("%1 sweeps %2, the runs shown sweep %3: clear them to open it.")
                      .arg(QFileInfo(name).fileName(), XTitleOf(run.plan), XTitleOf(runs_.front().Run.plan)));
        return;
    }
    // Appended, so an own sweep keeps its place at the front and stays the run the others are
    // compared with.
    runs_.push_back({QFileInfo(name).fileName(), std::move(run), false});
    runsChanged();
}

void TuneWindow::clearRuns()
{
    runs_.clear();
    table_->setRowCount(0);
    runsChanged();
}

// Rebuilds what is derived from the list of runs: the plot, the differences, the two choices and
// the buttons. The table is not part of it; it belongs to the last sweep and is cleared by
// beginSweep() and clearRuns().
void TuneWindow::runsChanged()
{
    // A suggestion belongs to the runs it came from.
    suggestion_->clear();
    // The button itself carries whether there is a threshold to write; updateButtons() reads this
    // property, so it has to be reset before that call.
    useLwtButton_->setProperty("found", false);
    useLwtButton_->setText(QStringLiteral("&Use LWT"));

    plot_->View.Series.clear();
    // The mark holds indices into the old series and would point at a wrong or absent point in the
    // new ones.
    plot_->View.Marked.reset();
    for (std::size_t i = 0; i < runs_.size(); ++i)
        plot_->View.Series.push_back({PlotPoints(runs_[i].Run), XyRunColours[i % std::size(XyRunColours)], runs_[i].Name});
    plot_->View.XTitle = runs_.empty() ? QStringLiteral("swept value") : XTitleOf(runs_.front().Run.plan);
    plot_->update();

    // Which register values of each run differ from the first's: the conditions that changed.
    QStringList lines;
    // Starts at 1 because the first run is the reference. An entry such as "X=7 (5)" says that
    // this run had 7 where the first had 5.
    for (std::size_t i = 1; i < runs_.size(); ++i) {
        QStringList differing;
        for (std::size_t f = 0; f < ParameterMap.size(); ++f)
            if (runs_[i].Run.registers[f] != runs_[0].Run.registers[f])
                differing << QStringLiteral("%1=%2 (%3)")
                                 .arg(QString::fromLatin1(KeyOfField(f).data(), qsizetype(KeyOfField(f).size())))
                                 .arg(runs_[i].Run.registers[f])
                                 .arg(runs_[0].Run.registers[f]);
        if (runs_[i].Run.rSense != runs_[0].Run.rSense)
            differing << QStringLiteral("Rsense=%1 (%2)").arg(runs_[i].Run.rSense).arg(runs_[0].Run.rSense);
        lines << QStringLiteral("%1: %2").arg(runs_[i].Name,
                                              differing.isEmpty() ? QStringLiteral("the same register values as %1").arg(runs_[0].Name)
                                                                  : differing.join(QStringLiteral(", ")));
    }
    if (!runs_.empty() && runs_.size() > 1)
        lines.prepend(QStringLiteral("Register values that differ from %1's (its own in brackets):").arg(runs_[0].Name));
    differences_->setPlainText(lines.join(QLatin1Char('\n')));

    // Read before the boxes are cleared, since clearing sets their index to -1. The choice is kept
    // by position in the list, not by the run's name.
    const int normal = normalRun_->currentIndex();
    const int stall = stallRun_->currentIndex();
    normalRun_->clear();
    stallRun_->clear();
    for (const ShownRun& run : runs_) {
        normalRun_->addItem(run.Name);
        stallRun_->addItem(run.Name);
    }
    const int count = int(runs_.size());
    normalRun_->setCurrentIndex(normal >= 0 && normal < count ? normal : 0);
    // Prefers a run other than the normal one. On the first fill with two runs the boxes get 0 and
    // min(1, 1) = 1; with one run both get 0, which suggest() refuses; with none the index is -1,
    // no choice.
    stallRun_->setCurrentIndex(stall >= 0 && stall < count && stall != normalRun_->currentIndex() ? stall : std::min(1, count - 1));
    updateButtons();
}

void TuneWindow::suggest()
{
    const int normal = normalRun_->currentIndex();
    const int stall = stallRun_->currentIndex();
    // An index is -1 when its box is empty. The same run in both boxes offers nothing to compare.
    if (normal < 0 || stall < 0 || normal == stall) {
        ShowError(QStringLiteral("Choose two runs: one under normal load and one at a stall."));
        return;
    }
    const ThresholdSuggestion found = SuggestThreshold(runs_[std::size_t(normal)].Run, runs_[std::size_t(stall)].Run);
    suggestion_->setText(QString::fromStdString(DescribeSuggestion(found)));
    // The description is shown whether or not a threshold was found, but only a found one replaces
    // suggestedLwt_ and, through this property, enables the button.
    useLwtButton_->setProperty("found", found.found);
    if (found.found)
        suggestedLwt_ = found.suggestion;
    useLwtButton_->setText(found.found ? QStringLiteral("&Use LWT = %1").arg(found.suggestion) : QStringLiteral("&Use LWT"));
    updateButtons();
}

void TuneWindow::useLwt()
{
    // Copied at the click, so the value written is the one the button showed, even if the
    // operation has to wait and another suggestion is made meanwhile.
    const int lwt = suggestedLwt_;
    wiring_.Operations.Run(&suggestedLwt_, Guarded([this, lwt] {
                               // Checked inside the operation because the port may have been
                               // closed while it waited.
                               if (!wiring_.PortOpen()) {
                                   ShowError(QStringLiteral("Open the board's port first (Interface > Open)."));
                                   return;
                               }
                               wiring_.WriteLwt(lwt);
                               state_->setText(QStringLiteral("LWT = %1 written to the board.").arg(lwt));
                           }));
}

// Derives the enabled state of the controls from whether a sweep runs, which runs exist and
// whether a threshold was found. It keeps no state of its own, so it may be called after any
// change of these.
void TuneWindow::updateButtons()
{
    const bool sweeping = Sweeping();
    startButton_->setEnabled(!sweeping);
    stopButton_->setEnabled(sweeping);
    for (QWidget* w : std::initializer_list<QWidget*>{sweep_, from_, to_, count_, acceleration_, settle_, dwell_, keepTurning_})
        w->setEnabled(!sweeping);
    // Set apart from the loop above: a velocity sweep brings its own velocities, so this box
    // counts only for a field sweep.
    velocity_->setEnabled(!sweeping && sweep_->currentIndex() > 0);
    saveButton_->setEnabled(!sweeping && !runs_.empty() && runs_.front().Swept);
    suggestButton_->setEnabled(!sweeping && runs_.size() >= 2);
    useLwtButton_->setEnabled(!sweeping && useLwtButton_->property("found").toBool());
}

// The indices come from the plot and are valid for runs_ because series and points are built in
// the same order. The checked at() throws on a mismatch instead of reading past the end.
void TuneWindow::showReadout(std::size_t series, std::size_t point)
{
    const ShownRun& run = runs_.at(series);
    const PointRecord& p = run.Run.points.at(point);
    readout_->setText(QStringLiteral("%1, %2 = %3: loadWatch %4 (%5..%6), flag rate %7 %, %8 A RMS")
                          .arg(run.Name, XTitleOf(run.Run.plan))
                          .arg(p.value)
                          .arg(Number(p.lwMean, 1))
                          .arg(p.lwMin)
                          .arg(p.lwMax)
                          .arg(Number(100.0 * p.flagRate, 1))
                          .arg(Number(p.currentRmsA, 3)));
}

// A close during a sweep is refused and remembered. sweepFinished() closes the window again later,
// and that second attempt gets through because the sweep is over.
void TuneWindow::closeEvent(QCloseEvent* event)
{
    if (Sweeping()) {
        // The motor stops and the field goes back first; the window closes when that is done.
        event->ignore();
        closeAfterSweep_ = true;
        StopSweep();
        return;
    }
    event->accept();
}

void TuneWindow::showEvent(QShowEvent* event)
{
    // Shown again while a close waited for the sweep's end: the user wants it open after all.
    closeAfterSweep_ = false;
    QWidget::showEvent(event);
}

void TuneWindow::keyPressEvent(QKeyEvent* event)
{
    // Plain Escape stops the sweep and does not close the window. It is accepted even when nothing
    // runs, so the key goes no further; with a modifier it gets the default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        StopSweep();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Adds the menu at once but not the window, which Show() creates on first use.
TuneBench::TuneBench(TuneWiring wiring, QWidget& mainWindow, QMenuBar& bar, QAction* before)
    : wiring_(std::move(wiring)), mainWindow_(mainWindow)
{
    auto* menu = new QMenu(QStringLiteral("&Tools"), &bar);
    menu->setObjectName(QStringLiteral("MenuTools"));
    bar.insertMenu(before, menu);
    QAction* tune = menu->addAction(QStringLiteral("&Tune..."));
    tune->setObjectName(QStringLiteral("ItemToolsTune"));
    // Keeps the item in this menu on macOS, where Qt may otherwise move an item to the application
    // menu because of its text.
    tune->setMenuRole(QAction::NoRole);
    QObject::connect(tune, &QAction::triggered, menu, Guarded([this] { Show(); }));
}

TuneBench::~TuneBench()
{
    // Deleting a null pointer does nothing, so this also holds when Show() was never called.
    // Deleting a window in mid-sweep goes through its destructor, which stops the motor run and
    // waits.
    delete window_.data();
}

// Goes through close() and so through closeEvent(): a running sweep is asked to stop first, and
// the tune window may still be open when this returns.
void TuneBench::MainWindowClosing()
{
    if (window_)
        window_->close();
}

// Creates the window on the first call and reuses it afterwards, so the runs and settings survive
// a close. Raising and activating bring it forward when it is already open behind others.
TuneWindow& TuneBench::Show()
{
    if (!window_)
        window_ = new TuneWindow(wiring_, &mainWindow_);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return *window_;
}

} // namespace evalq74::app
