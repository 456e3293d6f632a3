// The tuning window driven as a user drives it, the simulated board on a pseudo-terminal: Tools
// > Tune... by its access keys, the window's widgets by objectName, clicks and keys. A short
// sweep fills the table and the plot while the main window's commands wait; every way out
// mid-sweep leaves the motor stopped and the field back; a saved run reads back equal; two runs
// suggest an LWT that Use LWT writes.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "app/form_controls.h"
#include "app/load_chart.h"
#include "status/graph_painter.h"
#include "config/parameter_map.h"
#include "tune/run_file.h"
#include "tune/sweep_plan.h"
#include "ui/int_spin_edit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QMap>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <sys/stat.h>

using namespace evalq74::config;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::tune;

namespace {

constexpr std::uint8_t LwtParameter = 174;

const ParameterField& LwtField()
{
    return *FieldByControl("EditLWSConfLWT");
}

// Presses a key into the active window (an open menu first), as the keyboard does.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        qFatal("no active window to type into");
    QTest::keyClick(target->windowHandle(), key, modifiers);
}

// Tools > Tune... by the access keys of the main window's menu.
QWidget* OpenTuneWindow(QWidget& main)
{
    main.show();
    main.activateWindow();
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }))
        return nullptr;
    Press(Qt::Key_T, Qt::AltModifier);
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }))
        return nullptr;
    Press(Qt::Key_T);
    QWidget* tune = nullptr;
    (void)QTest::qWaitFor([&] {
        tune = main.findChild<QWidget*>(QStringLiteral("FormTune"));
        return tune && tune->isVisible();
    });
    return tune;
}

template <class T>
T* Child(QWidget* window, const char* name)
{
    return evalq74::test::Widget<T>(window, name);
}

// The board's commands that are no reads, as "(command,type,value)".
QStringList Commands(const PtyBoard& board)
{
    QStringList parts;
    for (const CommandDatagram& d : board.ReceivedCommands())
        if (d[1] != cmdReadParameter)
            parts << QStringLiteral("(%1,%2,%3)").arg(d[1]).arg(d[2]).arg(DatagramLongValue(d));
    return parts;
}

void ShowTab(QWidget& main, const char* tab)
{
    auto* pages = evalq74::test::Widget<QTabWidget>(main, "PageControl");
    pages->setCurrentWidget(evalq74::test::Widget(main, tab));
}

bool InMotion(PtyBoard& board)
{
    return board.WithEngine([](BoardEngine& e) { return e.InMotion(); });
}

// A sweep's settings as a user enters them: the kind chosen from the list, the numbers typed.
void Enter(QWidget* tune, const QString& sweep, int from, int to, int count, int settle, int dwell)
{
    auto* kind = Child<QComboBox>(tune, "CbTuneSweep");
    kind->setCurrentIndex(kind->findText(sweep));
    const std::pair<const char*, int> boxes[] = {
        {"EditTuneFrom", from}, {"EditTuneTo", to}, {"EditTuneCount", count}, {"EditTuneSettle", settle}, {"EditTuneDwell", dwell}};
    for (const auto& [name, value] : boxes) {
        auto* box = Child<QSpinBox>(tune, name);
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->value(), value);
    }
}

Run MadeRun(const std::vector<double>& flagRates, std::int32_t offTime)
{
    Run run;
    run.started = "2027-01-03T02:40:00Z";
    run.registers[std::size_t(FieldByControl("EditLWSConfCurrentScale") - ParameterMap.data())] = 16;
    run.registers[std::size_t(FieldByControl("EditChopConfTOff") - ParameterMap.data())] = offTime;
    run.plan.kind = SweepKind::Field;
    run.plan.field = std::size_t(&LwtField() - ParameterMap.data());
    run.plan.velocity = 3000;
    run.plan.range = "-30:30:10";
    for (std::size_t i = 0; i < flagRates.size(); ++i) {
        const std::int32_t lwt = -30 + 10 * std::int32_t(i);
        run.plan.values.push_back(lwt);
        PointRecord point;
        point.velocity = 3000;
        point.field = "LWThreshold";
        point.value = lwt;
        point.samples = 400;
        point.lwMean = 300 + 5 * i;
        point.lwMin = 280;
        point.lwMax = 330;
        point.flagRate = flagRates[i];
        run.points.push_back(point);
    }
    return run;
}

void WriteRun(const QString& path, const Run& run)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const std::string text = FormatRun(run);
    file.write(text.data(), qint64(text.size()));
}

} // namespace

class TestTuneWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { evalq74::app::SetFileDialogAnswerer({}); }
    void accessKeysUnique_data();
    void accessKeysUnique();
    void shortSweepFillsTableAndPlot();
    void sweepPointsAreMarkedOnTheChart_data();
    void sweepPointsAreMarkedOnTheChart();
    void everyWayOutStopsAndRestores_data();
    void everyWayOutStopsAndRestores();
    void failingBoardEndsTheSweep_data();
    void failingBoardEndsTheSweep();
    void twoRunsSuggestAndUseLwt();
};

void TestTuneWindow::accessKeysUnique_data()
{
    QTest::addColumn<QString>("sweep");
    QTest::newRow("velocity: Points") << "Velocity";
    QTest::newRow("a field: Step") << "LWThreshold";
}

// Each access key of the tuning window reaches one control: a key two controls shared would
// only move the focus between them, and Stop by its key must stop.
void TestTuneWindow::accessKeysUnique()
{
    QFETCH(QString, sweep);
    LiveWindow live;
    QWidget* tune = OpenTuneWindow(live.Window);
    QVERIFY(tune);
    auto* kind = Child<QComboBox>(tune, "CbTuneSweep");
    kind->setCurrentIndex(kind->findText(sweep));
    QMap<QString, QString> owners;
    for (QWidget* widget : tune->findChildren<QWidget*>()) {
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            caption = label->text();
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (key.isEmpty())
            continue;
        const QString name = key.toString();
        QVERIFY2(!owners.contains(name), qPrintable(QStringLiteral("%1 and %2 share %3").arg(owners.value(name), caption, name)));
        owners.insert(name, caption);
    }
    QVERIFY(owners.contains(QStringLiteral("Alt+P")));
}

// Three velocities: a row each, the plot's value under the pointer, the DRVSTATUS values shown
// from the sweep's reads, a Get of the main window held until the sweep's end; the run saved
// reads back as written and opens as a run with the sweep's own register values.
void TestTuneWindow::shortSweepFillsTableAndPlot()
{
    LiveWindow live;
    QVERIFY(live.Open());
    QWidget* tune = OpenTuneWindow(live.Window);
    QVERIFY(tune);
    Enter(tune, "Velocity", 1000, 5000, 3, 30, 150);
    auto* table = Child<QTableWidget>(tune, "TableTunePoints");
    auto* start = Child<QPushButton>(tune, "BtnTuneStart");
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(live.WaitUntil([&] { return table->rowCount() == 1; }, 5000));
    QVERIFY(Child<QProgressBar>(tune, "ProgressTune")->text().contains(QStringLiteral("left")));

    // The main window's Get waits for the sweep: no register read of LWCSCONF while it runs.
    ShowTab(live.Window, "TabLwsConf");
    live.Board.ClearReceived();
    QTest::mouseClick(evalq74::test::Widget<QPushButton>(live.Window, "BtnLWSConfGet"), Qt::LeftButton);
    auto lwtReads = [&] {
        const auto reads = live.ReadTypes();
        return std::count(reads.begin(), reads.end(), int(LwtParameter));
    };
    QVERIFY(live.WaitUntil([&] { return start->isEnabled(); }, 10000));
    QCOMPARE(table->rowCount(), 3);
    QVERIFY(live.WaitUntil([&] { return lwtReads() == 1; }, 3000));
    // Its one read came after the sweep's last exchange, the Stop at its end.
    const auto commands = live.Board.ReceivedCommands();
    const auto lastStop = std::find_if(commands.rbegin(), commands.rend(), [](const CommandDatagram& d) { return d[1] == cmdStop; });
    const auto lwtRead = std::find_if(commands.begin(), commands.end(),
                                      [](const CommandDatagram& d) { return d[1] == cmdReadParameter && d[2] == LwtParameter; });
    QVERIFY(lastStop != commands.rend());
    QVERIFY(lwtRead - commands.begin() > commands.rend() - lastStop - 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1000"));
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("5000"));
    QVERIFY(table->item(1, 1)->text().toInt() > 20);
    // The lamps and texts showed the sweep's reads: loadWatch of a turning motor is no 0.
    QVERIFY(evalq74::test::Widget<QLabel>(live.Window, "StaticDrvStatusLW")->text().toInt() > 0);

    auto* plot = Child<QWidget>(tune, "PlotTune");
    auto* readout = Child<QLabel>(tune, "LblTuneReadout");
    const QString before = readout->text();
    for (int x = 0; x < plot->width() && readout->text() == before; x += 4)
        QTest::mouseMove(plot, QPoint(x, plot->height() / 2));
    QVERIFY2(readout->text().contains(QStringLiteral("velocity (pps) = ")), qPrintable(readout->text()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("speed"));
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog&) { return std::optional<QString>(path); });
    QTest::mouseClick(Child<QPushButton>(tune, "BtnTuneSave"), Qt::LeftButton);
    QFile saved(path + QStringLiteral(".csv"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const auto parsed = ParseRun(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QVERIFY(std::holds_alternative<Run>(parsed));
    const Run& run = std::get<Run>(parsed);
    QCOMPARE(QByteArray::fromStdString(FormatRun(run)), bytes);
    QCOMPARE(run.points.size(), std::size_t(3));
    QCOMPARE(QString::number(run.points[1].lwMean, 'f', 1), table->item(1, 2)->text());
    QCOMPARE(run.plan.values, (std::vector<std::int32_t>{1000, 3000, 5000}));

    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog&) { return std::optional<QString>(saved.fileName()); });
    QTest::mouseClick(Child<QPushButton>(tune, "BtnTuneOpen"), Qt::LeftButton);
    QCOMPARE(Child<QComboBox>(tune, "CbTuneStall")->currentText(), QStringLiteral("speed.csv"));
    QVERIFY2(Child<QPlainTextEdit>(tune, "TextTuneDifferences")->toPlainText().contains(QStringLiteral("speed.csv: the same register values")),
             qPrintable(Child<QPlainTextEdit>(tune, "TextTuneDifferences")->toPlainText()));
    QCOMPARE(live.Errors, QStringList{});
}

void TestTuneWindow::sweepPointsAreMarkedOnTheChart_data()
{
    QTest::addColumn<QString>("sweep");
    QTest::addColumn<QList<int>>("range"); // from, to, points or step
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("velocity") << "Velocity" << QList<int>{1000, 5000, 3}
                              << QStringList{"Sweep 1000 pps", "Sweep 3000 pps", "Sweep 5000 pps"};
    QTest::newRow("LWT") << "LWThreshold" << QList<int>{-20, 20, 20}
                         << QStringList{"Sweep LWThreshold=-20", "Sweep LWThreshold=0", "Sweep LWThreshold=20"};
}

// Each point a sweep turned at is one mark on the main window's chart, in order, named in the
// readout under the pointer; the Stop and write-back at the sweep's end are no point.
void TestTuneWindow::sweepPointsAreMarkedOnTheChart()
{
    QFETCH(QString, sweep);
    QFETCH(QList<int>, range);
    QFETCH(QStringList, marks);
    LiveWindow live;
    QVERIFY(live.Open());
    // A span of 5 s holds the whole sweep; one column a sample would have scrolled it away.
    evalq74::test::Action(live.Window, "ItemViewSpan5s")->trigger();
    QWidget* tune = OpenTuneWindow(live.Window);
    QVERIFY(tune);
    // A settle long enough for the progress to be reported more than once in it.
    Enter(tune, sweep, range[0], range[1], range[2], 250, 100);
    auto* start = Child<QPushButton>(tune, "BtnTuneStart");
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(live.WaitUntil([&] { return !start->isEnabled(); }, 3000));
    QVERIFY(live.WaitUntil([&] { return start->isEnabled(); }, 10000));
    auto* graph = evalq74::test::Widget<evalq74::app::PaintBox>(live.Window, "PBGraph");
    // The marks named under the pointer over each column drawn in the mark's colour, in order;
    // false when a tooltip names one twice (a point marked twice).
    auto readMarks = [&](QStringList& seen) {
        seen.clear();
        const QImage chart = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int x = 0; x < chart.width(); ++x) {
            int rows = 0;
            for (int y = 0; y < chart.height(); ++y)
                rows += chart.pixel(x, y) == evalq74::status::GraphMarkColor.rgb() ? 1 : 0;
            // A mark's column has its colour over much of the height (the lines cross it).
            if (rows <= chart.height() / 4)
                continue;
            const QPoint at(x, chart.height() / 2);
            QHelpEvent help(QEvent::ToolTip, at, graph->mapToGlobal(at));
            QApplication::sendEvent(graph, &help);
            const QStringList lines = QToolTip::text().split('\n');
            if (QSet<QString>(lines.begin(), lines.end()).size() != lines.size())
                return false;
            // The readout comes after the explanations of what the pointer is on ("Red line:
            // ..."), and its marks after its fluxTrim value or range.
            bool marksNext = false;
            for (const QString& line : lines) {
                if (marksNext && !seen.contains(line))
                    seen << line;
                marksNext = marksNext || QRegularExpression(QStringLiteral("^fluxTrim \\d+(\\.\\.\\d+)?$")).match(line).hasMatch();
            }
        }
        return true;
    };
    // The last mark shows once samples after it are drawn.
    QStringList seen;
    (void)live.WaitUntil([&] { return readMarks(seen) && seen.size() >= marks.size(); }, 5000);
    evalq74::test::Action(live.Window, "ItemViewPause")->trigger();
    QVERIFY(readMarks(seen));
    QCOMPARE(seen, marks);
    QCOMPARE(live.Errors, QStringList{});
}

void TestTuneWindow::everyWayOutStopsAndRestores_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Stop clicked") << "stop";
    QTest::newRow("Escape in the tuning window") << "escape";
    QTest::newRow("tuning window closed") << "close tune";
    QTest::newRow("main window closed") << "close main";
}

// In the second point's settle of an LWT sweep (the motor turning, LWT at the point's value)
// the sweep ends: the Stop datagrams go out, then LWT is written back, and the motor stands.
void TestTuneWindow::everyWayOutStopsAndRestores()
{
    QFETCH(QString, way);
    LiveWindow live;
    live.Board.SetParameter(LwtParameter, EncodeField(LwtField(), 9));
    QVERIFY(live.Open());
    QWidget* tune = OpenTuneWindow(live.Window);
    QVERIFY(tune);
    Enter(tune, "LWThreshold", -20, 20, 20, 1500, 100);
    QTest::mouseClick(Child<QPushButton>(tune, "BtnTuneStart"), Qt::LeftButton);
    QVERIFY(live.WaitUntil([&] { return Child<QTableWidget>(tune, "TableTunePoints")->rowCount() == 1; }, 5000));
    QVERIFY(live.WaitUntil([&] { return live.Board.Parameter(LwtParameter) == EncodeField(LwtField(), 0) && InMotion(live.Board); }, 3000));
    live.Board.ClearReceived();

    if (way == "stop") {
        QTest::mouseClick(Child<QPushButton>(tune, "BtnTuneStop"), Qt::LeftButton);
    } else if (way == "escape") {
        tune->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), tune);
        Press(Qt::Key_Escape);
    } else if (way == "close tune") {
        tune->close();
    } else {
        live.Window.close();
    }

    QVERIFY(live.WaitUntil([&] { return Commands(live.Board).contains(QStringLiteral("(5,174,%1)").arg(EncodeField(LwtField(), 9))); }, 3000));
    const QStringList sent = Commands(live.Board);
    QVERIFY2(sent.size() >= 3 && sent[sent.size() - 2] == QStringLiteral("(3,0,0)"), qPrintable(sent.join(' ')));
    QCOMPARE(live.Board.Parameter(LwtParameter), EncodeField(LwtField(), 9));
    QVERIFY(live.WaitUntil([&] { return !InMotion(live.Board); }, 3000));
    if (way == "stop" || way == "escape") {
        QVERIFY(live.WaitUntil([&] { return Child<QPushButton>(tune, "BtnTuneStart")->isEnabled(); }, 2000));
        QCOMPARE(Child<QTableWidget>(tune, "TableTunePoints")->rowCount(), 1);
        QVERIFY(tune->isVisible());
    } else {
        QVERIFY(live.WaitUntil([&] { return !tune->isVisible(); }, 2000));
    }
    if (way == "close main")
        QVERIFY(live.WaitUntil([&] { return !live.Window.isVisible(); }, 2000));
    QCOMPARE(live.Errors, QStringList{});
}

void TestTuneWindow::failingBoardEndsTheSweep_data()
{
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("board unplugged: the loss message") << true << "" << "is gone!";
    QTest::newRow("board silent: the error report") << false << "The board does not respond!" << "";
}

// A board that goes away mid-sweep ends it with the usual loss message, one that falls silent
// with the usual error report (the stop and the restore are still tried); either way the
// window is ready for the next sweep and the main window's commands run again.
void TestTuneWindow::failingBoardEndsTheSweep()
{
    QFETCH(bool, unplugged);
    QFETCH(QString, error);
    QFETCH(QString, message);
    LiveWindow live;
    QVERIFY(live.Open());
    QWidget* tune = OpenTuneWindow(live.Window);
    QVERIFY(tune);
    Enter(tune, "Velocity", 1000, 5000, 3, 30, 300);
    QTest::mouseClick(Child<QPushButton>(tune, "BtnTuneStart"), Qt::LeftButton);
    QVERIFY(live.WaitUntil([&] { return Child<QTableWidget>(tune, "TableTunePoints")->rowCount() == 1; }, 5000));
    if (unplugged) {
        live.Board.Stop();
    } else {
        BoardFaults silent;
        silent.NeverAnswer = true;
        live.Board.SetFaults(silent);
    }
    QVERIFY(live.WaitUntil([&] { return Child<QPushButton>(tune, "BtnTuneStart")->isEnabled(); }, 10000));
    QVERIFY(live.WaitUntil([&] { return !live.Errors.isEmpty() || !live.Dialogs.empty(); }, 3000));
    QCOMPARE(live.Errors, error.isEmpty() ? QStringList{} : QStringList{error});
    if (message.isEmpty()) {
        QVERIFY(live.Dialogs.empty());
    } else {
        QCOMPARE(live.Dialogs.size(), std::size_t(1));
        QVERIFY2(live.Dialogs.front().Text.contains(message), qPrintable(live.Dialogs.front().Text));
    }
    QCOMPARE(Child<QTableWidget>(tune, "TableTunePoints")->rowCount(), 1);
    if (!unplugged) {
        // The end still sent the Stop and the restore, unanswered.
        const QStringList sent = Commands(live.Board);
        QVERIFY2(sent.contains(QStringLiteral("(3,0,0)")), qPrintable(sent.join(' ')));
        // The board answers again: a Get of the main window runs, the sweep's hold is gone.
        live.Board.SetFaults({});
        live.Board.ClearReceived();
        ShowTab(live.Window, "TabLwsConf");
        QTest::mouseClick(evalq74::test::Widget<QPushButton>(live.Window, "BtnLWSConfGet"), Qt::LeftButton);
        QVERIFY(live.WaitUntil([&] {
            const auto reads = live.ReadTypes();
            return std::count(reads.begin(), reads.end(), int(LwtParameter)) == 1;
        }, 3000));
    }
}

// A normal run flags above LWT 0, a stall run from -20 up: the window -20..0 and its middle.
// Runs that share no axis, files that are no runs, or more than four saved runs, are refused
// with a message.
// Use LWT writes it alone and the LWCSCONF tab's box shows it; the stall run's TOff is listed as
// a difference from the first run.
void TestTuneWindow::twoRunsSuggestAndUseLwt()
{
    LiveWindow live;
    QVERIFY(live.Open());
    QWidget* tune = OpenTuneWindow(live.Window);
    QVERIFY(tune);
    QTemporaryDir dir;
    const QString normal = dir.filePath(QStringLiteral("normal.csv"));
    const QString stall = dir.filePath(QStringLiteral("stall.csv"));
    WriteRun(normal, MadeRun({0, 0, 0, 0, 1, 1, 1}, 3));
    WriteRun(stall, MadeRun({0, 1, 1, 1, 1, 1, 1}, 4));
    for (const QString& path : {normal, stall}) {
        evalq74::app::SetFileDialogAnswerer([path](const evalq74::app::FileDialog&) { return std::optional<QString>(path); });
        QTest::mouseClick(Child<QPushButton>(tune, "BtnTuneOpen"), Qt::LeftButton);
    }
    QVERIFY(Child<QPlainTextEdit>(tune, "TextTuneDifferences")->toPlainText().contains(QStringLiteral("stall.csv: TOff=4 (3)")));
    QCOMPARE(Child<QComboBox>(tune, "CbTuneNormal")->currentText(), QStringLiteral("normal.csv"));
    QCOMPARE(Child<QComboBox>(tune, "CbTuneStall")->currentText(), QStringLiteral("stall.csv"));
    auto* use = Child<QPushButton>(tune, "BtnTuneUseLwt");
    QVERIFY(!use->isEnabled());
    // Suggest threshold by its access key, the focus in the sweep's list.
    tune->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), tune);
    Child<QComboBox>(tune, "CbTuneSweep")->setFocus();
    Press(Qt::Key_H, Qt::AltModifier);
    QVERIFY2(Child<QLabel>(tune, "LblTuneSuggestion")->text().contains(QStringLiteral("-20..0")),
             qPrintable(Child<QLabel>(tune, "LblTuneSuggestion")->text()));
    QCOMPARE(use->text(), QStringLiteral("&Use LWT = -10"));

    live.Board.ClearReceived();
    QTest::mouseClick(use, Qt::LeftButton);
    QCOMPARE(live.Board.Parameter(LwtParameter), EncodeField(LwtField(), -10));
    QCOMPARE(Commands(live.Board), QStringList{QStringLiteral("(5,174,%1)").arg(EncodeField(LwtField(), -10))});
    QCOMPARE(evalq74::test::Widget<evalq74::ui::IntSpinEdit>(live.Window, "EditLWSConfLWT")->Value(), -10);

    // Swapped, the runs hold no window: said so, and nothing to use.
    auto* normalBox = Child<QComboBox>(tune, "CbTuneNormal");
    auto* stallBox = Child<QComboBox>(tune, "CbTuneStall");
    normalBox->setCurrentIndex(1);
    stallBox->setCurrentIndex(0);
    QTest::mouseClick(Child<QPushButton>(tune, "BtnTuneSuggest"), Qt::LeftButton);
    QVERIFY(!use->isEnabled());
    QVERIFY(!Child<QLabel>(tune, "LblTuneSuggestion")->text().isEmpty());

    // A run of another sweep would share no axis with these; a fifth saved run is one too many.
    Run speed = MadeRun({0, 0}, 3);
    speed.plan.kind = SweepKind::Velocity;
    speed.plan.range = "1000:2000:2";
    speed.plan.values = {1000, 2000};
    for (PointRecord& point : speed.points) {
        point.field.clear();
        point.value = point.velocity = 1000 * int(&point - speed.points.data() + 1);
    }
    const QString speedPath = dir.filePath(QStringLiteral("speed.csv"));
    WriteRun(speedPath, speed);
    auto open = [&](const QString& path) {
        evalq74::app::SetFileDialogAnswerer([path](const evalq74::app::FileDialog&) { return std::optional<QString>(path); });
        QTest::mouseClick(Child<QPushButton>(tune, "BtnTuneOpen"), Qt::LeftButton);
    };
    open(speedPath);
    QCOMPARE(live.Dialogs.size(), std::size_t(1));
    QVERIFY2(live.Dialogs.back().Text.contains(QStringLiteral("speed.csv sweeps velocity (pps)")), qPrintable(live.Dialogs.back().Text));
    // A named pipe with no writer is refused at once, not waited on; a garbled file is named.
    const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    open(pipe);
    QVERIFY2(live.Dialogs.back().Text.endsWith(QStringLiteral("pipe.csv: not a regular file.")), qPrintable(live.Dialogs.back().Text));
    const QString garbled = dir.filePath(QStringLiteral("garbled.csv"));
    {
        QFile file(garbled);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# started 2027-01-03T02:40:00Z\nvelocity,field\n1,2\n");
    }
    open(garbled);
    QVERIFY2(live.Dialogs.back().Text.startsWith(QStringLiteral("garbled.csv is no tuning run: ")), qPrintable(live.Dialogs.back().Text));
    QCOMPARE(live.Dialogs.size(), std::size_t(3));
    live.Dialogs.clear();
    open(normal);
    open(stall);
    QCOMPARE(Child<QComboBox>(tune, "CbTuneNormal")->count(), 4);
    open(normal);
    QCOMPARE(Child<QComboBox>(tune, "CbTuneNormal")->count(), 4);
    QCOMPARE(live.Dialogs.size(), std::size_t(1));
    QVERIFY2(live.Dialogs.back().Text.contains(QStringLiteral("Four saved runs")), qPrintable(live.Dialogs.back().Text));
    QCOMPARE(live.Errors, QStringList{});
}

QTEST_MAIN(TestTuneWindow)
#include "tst_tune_window.moc"
