// The load graph for reading in the real window against the simulated board: pause, spans,
// the hover readout and the saved picture.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "app/load_chart.h"
#include "app/form_controls.h"
#include "status/graph_painter.h"
#include "status/graph_span_painter.h"
#include "ui/int_spin_edit.h"
#include "ui/vek_roto_label.h"
#include "tests/support/window_view.h"

#include <QActionGroup>
#include <QPushButton>
#include <QTabWidget>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace evalq74::test;

using namespace evalq74::sim;
using namespace evalq74::status;

namespace {

QImage Chart(TFormEvalQ74Main &w)
{
    return Widget<evalq74::app::PaintBox>(w, "PBGraph")->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// Rows of chart column x in the given colour.
std::vector<int> RowsOf(const QImage &image, int x, QColor color)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == color.rgb())
            rows.push_back(y);
    return rows;
}

/// Answers every file dialog with Answer and notes the dialog asked.
struct DialogSeam {
    DialogSeam()
    {
        evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog &dialog) -> std::optional<QString> {
            Title = dialog.Title;
            Filter = dialog.Filter;
            DefaultExt = dialog.DefaultExt;
            OverwritePrompt = dialog.DialogOptions.OverwritePrompt;
            return Answer;
        });
    }
    ~DialogSeam() { evalq74::app::SetFileDialogAnswerer({}); }
    DialogSeam(const DialogSeam &) = delete;
    DialogSeam &operator=(const DialogSeam &) = delete;

    QString Answer;
    QString Title;
    QString Filter;
    QString DefaultExt;
    bool OverwritePrompt = false;
};

int LogLines(const QString &path, const QByteArray &line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return static_cast<int>(file.readAll().count(line + "\r\n"));
}

std::size_t Reads(const PtyBoard &board, int type)
{
    std::size_t count = 0;
    for (const CommandDatagram &command : board.ReceivedCommands())
        count += command[1] == cmdReadParameter && command[2] == type ? 1 : 0;
    return count;
}

} // namespace

class TestGraphView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pauseFreezesTheChartAndKeepsTheLogComplete_data();
    void pauseFreezesTheChartAndKeepsTheLogComplete();
    void spanShowsTheRangeOfEachColumn();
    void hoverShowsTheReadout_data();
    void hoverShowsTheReadout();
    void savedPictureIsTheChartOnScreen();
    void savedPictureWriteError();
    void screenShowsEveryFrameWhole();
    void operationsThatChangeTheBoardAreMarked_data();
    void operationsThatChangeTheBoardAreMarked();

private:
    QTemporaryDir dir_;
};

void TestGraphView::init()
{
    QVERIFY(dir_.isValid());
}

void TestGraphView::pauseFreezesTheChartAndKeepsTheLogComplete_data()
{
    QTest::addColumn<int>("span");
    QTest::newRow("every sample") << 0;
    QTest::newRow("5 s") << 1;
}

void TestGraphView::pauseFreezesTheChartAndKeepsTheLogComplete()
{
    QFETCH(int, span);
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    SpanItems(w)[std::size_t(span)]->trigger();
    // The column where the newest drawn sample of a history with that time step stands.
    auto newestColumn = [&](std::size_t timeStep) { return span == 0 ? int(timeStep) - 2 : GraphWidth - 1; };
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DialogSeam seam;
    seam.Answer = dir_.filePath("paused.log");
    live.Board.SetParameter(180, 20);  // row 77
    live.Board.SetParameter(206, 512); // row 113
    Action(w, "ItemFileStartLogging")->trigger();
    QVERIFY(FileLogging(w));
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([&] { return Reads(live.Board, 180) > 20; }));

    // Ctrl+P on the window pauses; the chart keeps its lines and shows the mark.
    QTest::keyClick(w.windowHandle(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(Action(w, "ItemViewPause")->isChecked());
    QVERIFY(GraphShowsPausedMark(w));
    const QImage frozen = Chart(w);
    // The frozen copy's own step: a reply taken while the key was handled moves the live one on.
    QCOMPARE(RowsOf(frozen, newestColumn(w.Chart().Frozen().TimeStep), LoadWatchColor), std::vector<int>{113});
    // The mark is drawn over what the frozen data renders to.
    QImage unmarked = frozen;
    const LoadGraphView frozenView{w.Chart().Frozen().LoadWatchLine, w.Chart().Frozen().FluxTrimLine, w.Chart().Frozen().TimeStep,
                                   w.DriverState().CurrentScale, w.DriverState().CurrentMinIndex, w.DriverState().FTMin, w.DriverState().FTMax};
    if (span == 0)
        RenderLoadGraph(unmarked, frozenView);
    else
        RenderSpanGraph(unmarked, frozenView, w.Chart().Frozen().Spans.Span(std::size_t(span)));
    QVERIFY(frozen != unmarked);
    // ... in the top-left corner only: elsewhere the chart is the frozen data's.
    const QRect corner(0, 0, 80, 24);
    QImage outside = frozen;
    QPainter(&outside).fillRect(corner, Qt::black);
    QPainter(&unmarked).fillRect(corner, Qt::black);
    QCOMPARE(outside, unmarked);

    // Polling, texts and the log go on; the chart stays as it was.
    live.Board.SetParameter(206, 800); // row 50
    QVERIFY(LiveWindow::WaitUntil([&] { return Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text() == QString("800"); }));
    QVERIFY(LiveWindow::WaitUntil([&] { return LogLines(seam.Answer, "800;20") >= 0 && Reads(live.Board, 180) > 40; }));
    LiveWindow::Run(100);
    QCOMPARE(int(w.Chart().LWLine()[w.Chart().TimeStep()]), 800);
    QCOMPARE(Chart(w), frozen);

    // Space on the chart, once it has the focus from a click, resumes at the present.
    QTest::mouseClick(Widget<evalq74::app::PaintBox>(w, "PBGraph"), Qt::LeftButton, {}, QPoint(200, 100));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Widget<evalq74::app::PaintBox>(w, "PBGraph")));
    QTest::keyClick(w.windowHandle(), Qt::Key_Space);
    QVERIFY(!Action(w, "ItemViewPause")->isChecked());
    QVERIFY(LiveWindow::WaitUntil([&] { return RowsOf(Chart(w), newestColumn(w.Chart().TimeStep()), LoadWatchColor) == std::vector<int>{50}; }));

    Action(w, "ItemFileStopLogging")->trigger();
    // Every loadWatch reply made one line, the paused ones too: at most the last read is unanswered.
    const std::size_t reads = Reads(live.Board, 206);
    const int lines512 = LogLines(seam.Answer, "512;20");
    const int lines800 = LogLines(seam.Answer, "800;20");
    QVERIFY(lines512 >= 20 && lines800 >= 20);
    const auto logged = static_cast<std::size_t>(lines512 + lines800);
    QVERIFY2(logged + 1 >= reads && logged <= reads, qPrintable(QStringLiteral("%1 lines, %2 reads").arg(logged).arg(reads)));
    QVERIFY(live.Errors.isEmpty());
}

void TestGraphView::spanShowsTheRangeOfEachColumn()
{
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    // The items are radio items of one group, "Every sample" chosen at start.
    QVERIFY(SpanItems(w)[0]->isChecked());
    for (QAction *item : SpanItems(w))
        QVERIFY(item->isCheckable() && item->actionGroup() && item->actionGroup()->isExclusive());

    live.Board.SetParameter(180, 20);
    live.Board.SetParameter(206, 512);
    SpanItems(w)[1]->trigger(); // 5 s
    QVERIFY(SpanItems(w)[1]->isChecked() && !SpanItems(w)[0]->isChecked());
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([&] { return Reads(live.Board, 180) > 30; }));
    live.Board.SetParameter(206, 100); // row 204
    QVERIFY(LiveWindow::WaitUntil([&] { return Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text() == QString("100"); }));
    // The newest columns, at the right edge, come to hold the new value alone; the chart left
    // of the first sample stays empty.
    QVERIFY(LiveWindow::WaitUntil([&] {
        const QImage chart = Chart(w);
        return RowsOf(chart, GraphWidth - 1, LoadWatchColor) == std::vector<int>{204}
               || RowsOf(chart, GraphWidth - 2, LoadWatchColor) == std::vector<int>{204};
    }));
    const QImage chart = Chart(w);
    QVERIFY(RowsOf(chart, 10, LoadWatchColor).empty());
    // Some column left of the change shows loadWatch 512 and fluxTrim 20 (the run before).
    bool found512 = false;
    for (int x = GraphWidth - 1; x > GraphWidth - 100 && !found512; --x) {
        const std::vector<int> rows = RowsOf(chart, x, LoadWatchColor);
        found512 = !rows.empty() && rows.front() == 113;
    }
    QVERIFY(found512);
    // The per-sample histories are as ever.
    QCOMPARE(int(w.Chart().LWLine()[w.Chart().TimeStep()]), 100);

    // Back to every sample: the chart of the histories, bit for bit.
    SpanItems(w)[0]->trigger();
    Action(live.Window, "ItemInterfaceClose")->trigger();
    LiveWindow::Run(50);
    QImage expected(GraphWidth, GraphHeight, QImage::Format_RGB32);
    RenderLoadGraph(expected, {w.Chart().LWLine(), w.Chart().FTLine(), w.Chart().TimeStep(), w.DriverState().CurrentScale, w.DriverState().CurrentMinIndex, w.DriverState().FTMin, w.DriverState().FTMax});
    QCOMPARE(Chart(w), expected);
}

void TestGraphView::hoverShowsTheReadout_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("emptyColumn");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("every sample") << 0 << 10 << GraphWidth - 5 << R"(^\d+(\.\d\d)? m?s ago\nloadWatch 300\nfluxTrim 9$)";
    // 60 s: 138 ms a column, so the run fits in the newest two columns.
    QTest::newRow("60 s") << 3 << GraphWidth - 1 << 3 << R"(^\d+(\.\d\d)? m?s ago, \d+ samples?\nloadWatch 300\nfluxTrim 9$)";
}

void TestGraphView::hoverShowsTheReadout()
{
    QFETCH(int, span);
    QFETCH(int, column);
    QFETCH(int, emptyColumn);
    QFETCH(QString, pattern);

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    SpanItems(w)[std::size_t(span)]->trigger();
    live.Board.SetParameter(180, 9);
    live.Board.SetParameter(206, 300);
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([&] { return Reads(live.Board, 180) > 20; }));
    Action(w, "ItemInterfaceClose")->trigger();

    // The help event Qt sends when the mouse rests over the chart.
    const QPoint at(column, 100);
    QHelpEvent help(QEvent::ToolTip, at, Widget<evalq74::app::PaintBox>(w, "PBGraph")->mapToGlobal(at));
    QApplication::sendEvent(Widget<evalq74::app::PaintBox>(w, "PBGraph"), &help);
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(QRegularExpression(pattern).match(QToolTip::text()).hasMatch(), qPrintable(QToolTip::text()));

    // Where the chart shows no sample yet there is no readout.
    const QPoint empty(emptyColumn, 100);
    QHelpEvent none(QEvent::ToolTip, empty, Widget<evalq74::app::PaintBox>(w, "PBGraph")->mapToGlobal(empty));
    QApplication::sendEvent(Widget<evalq74::app::PaintBox>(w, "PBGraph"), &none);
    QVERIFY(LiveWindow::WaitUntil([] { return !QToolTip::isVisible(); }, 2000));
}

void TestGraphView::savedPictureIsTheChartOnScreen()
{
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    live.Board.SetParameter(180, 25);
    live.Board.SetParameter(206, 700);
    QVERIFY(live.Open());
    QVERIFY(LiveWindow::WaitUntil([&] { return Reads(live.Board, 180) > 30; }));
    Action(w, "ItemViewPause")->trigger(); // the picture then shows what the screen keeps showing
    LiveWindow::Run(50);

    DialogSeam seam;
    seam.Answer = dir_.filePath("chart"); // the default extension is added
    Action(w, "ItemFileSaveGraph")->trigger();
    QCOMPARE(seam.Title, QString("Save graph image"));
    QCOMPARE(seam.Filter, QString("PNG images (*.png)|*.png|All files (*.*)|*.*"));
    QCOMPARE(seam.DefaultExt, QString("png"));
    QVERIFY(seam.OverwritePrompt);

    QImage saved(dir_.filePath("chart.png"), "PNG");
    QVERIFY(!saved.isNull());
    saved = saved.convertToFormat(QImage::Format_RGB32);
    // The chart, its scale and both names: from the chart's corner to the labels' far edges,
    // and a strip below them.
    const QRect area(Widget<evalq74::app::PaintBox>(w, "PBGraph")->pos(), QPoint(Widget<TVekRotoLabel>(w, "LblLWLine")->geometry().right(), Widget<TVekRotoLabel>(w, "LblLWLine")->geometry().bottom()));
    QCOMPARE(saved.width(), area.width());
    QVERIFY(saved.height() > area.height() + 10);
    // The chart is the frozen one without the mark the screen shows.
    QImage unmarked(GraphWidth, GraphHeight, QImage::Format_RGB32);
    RenderLoadGraph(unmarked, {w.Chart().Frozen().LoadWatchLine, w.Chart().Frozen().FluxTrimLine, w.Chart().Frozen().TimeStep,
                               w.DriverState().CurrentScale, w.DriverState().CurrentMinIndex, w.DriverState().FTMin, w.DriverState().FTMax});
    const QRect chartArea(QPoint(0, 0), Widget<evalq74::app::PaintBox>(w, "PBGraph")->size());
    QCOMPARE(saved.copy(chartArea), unmarked);
    QVERIFY(Chart(w) != unmarked);
    // Beside the chart it is what the window shows.
    const QPoint inWindow = w.centralWidget()->mapTo(&w, area.topLeft());
    QImage screen = w.grab(QRect(inWindow, area.size())).toImage().convertToFormat(QImage::Format_RGB32);
    QImage top = saved.copy(QRect(QPoint(0, 0), area.size()));
    QPainter(&screen).fillRect(chartArea, Qt::black);
    QPainter(&top).fillRect(chartArea, Qt::black);
    QCOMPARE(top, screen);
    // The names, the scale's numbers and the strip's words are in it, in their colours (text
    // is smoothed, so a pixel near the colour counts).
    auto has = [&](QRect where, QColor color) {
        for (int y = where.top(); y <= where.bottom(); ++y)
            for (int x = where.left(); x <= where.right(); ++x) {
                const QColor c(saved.pixel(x, y));
                if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue()) < 60)
                    return true;
            }
        return false;
    };
    const QPoint origin = area.topLeft();
    QVERIFY(has(Widget<TVekRotoLabel>(w, "LblLWLine")->geometry().translated(-origin), LoadWatchColor));
    QVERIFY(has(Widget<TVekRotoLabel>(w, "LblFTLine")->geometry().translated(-origin), FluxTrimColor));
    QVERIFY(has(Widget<evalq74::app::PaintBox>(w, "PBScale")->geometry().translated(-origin), LoadWatchColor));
    QVERIFY(has(Widget<evalq74::app::PaintBox>(w, "PBScale")->geometry().translated(-origin), FluxTrimColor));
    const QRect strip(0, area.height(), saved.width(), saved.height() - area.height());
    QVERIFY(has(strip, w.palette().color(QPalette::WindowText)));
    QVERIFY2(QRegularExpression(R"(^Every sample, newest \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)").match(w.Chart().PictureCaption()).hasMatch(),
             qPrintable(w.Chart().PictureCaption()));
    QVERIFY(live.Dialogs.empty());
}

void TestGraphView::savedPictureWriteError()
{
    LiveWindow live;
    DialogSeam seam;
    seam.Answer = dir_.filePath("no-such-folder/chart.png");
    Action(live.Window, "ItemFileSaveGraph")->trigger();
    QCOMPARE(live.Dialogs.size(), std::size_t(1));
    QCOMPARE(live.Dialogs[0].Text, "File write error!\n" + seam.Answer + ": No such file or directory");
    QCOMPARE(live.Dialogs[0].Kind, MessageKind::Error);
    QVERIFY(!QFile::exists(seam.Answer));
}

void TestGraphView::screenShowsEveryFrameWhole()
{
    // Frames repaint only the rows the lines moved on; what the window shows (its backing
    // store, not a fresh paint) is still the whole chart of the histories, after steps of
    // the line up and down and after a pause and resume (whose frames redraw all of it).
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    live.Board.SetParameter(180, 12);
    live.Board.SetParameter(206, 300);
    QVERIFY(live.Open());
    auto onScreen = [&] {
        const QPoint corner = Widget<evalq74::app::PaintBox>(w, "PBGraph")->mapTo(&w, QPoint(0, 0));
        return w.screen()->grabWindow(w.winId(), corner.x(), corner.y(), GraphWidth, GraphHeight).toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto expected = [&] {
        QImage image(GraphWidth, GraphHeight, QImage::Format_RGB32);
        RenderLoadGraph(image, {w.Chart().LWLine(), w.Chart().FTLine(), w.Chart().TimeStep(), w.DriverState().CurrentScale, w.DriverState().CurrentMinIndex, w.DriverState().FTMin, w.DriverState().FTMax});
        return image;
    };
    auto settled = [&] {
        w.Link.SuspendTracking();
        LiveWindow::Run(100);
        const bool same = onScreen() == expected();
        w.Link.ResumeTracking();
        return same;
    };
    for (const int value : {700, 650, 100, 900}) {
        live.Board.SetParameter(206, value);
        QVERIFY(LiveWindow::WaitUntil([&] { return Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text() == QString::number(value); }));
        LiveWindow::Run(60);
        QVERIFY2(settled(), qPrintable(QString("after loadWatch %1").arg(value)));
    }
    Action(w, "ItemViewPause")->trigger();
    LiveWindow::Run(50);
    Action(w, "ItemViewPause")->trigger();
    LiveWindow::Run(60);
    QVERIFY(settled());
    QVERIFY(live.Errors.isEmpty());
}

void TestGraphView::operationsThatChangeTheBoardAreMarked_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("silentBoard");
    QTest::addColumn<QString>("mark"); // empty: none
    QTest::newRow("Set") << "BtnChopConfSet" << "TabChopConf" << false << "Set CHOPCONF";
    QTest::newRow("Rotate") << "BtnStepDirRun" << "TabStepDir" << false << "Rotate 3200 pps";
    QTest::newRow("Move") << "BtnStepDirMoveRel" << "TabStepDir" << false << "Move by -120";
    QTest::newRow("Stop") << "BtnStepDirStop" << "TabStepDir" << false << "Stop";
    QTest::newRow("Disable") << "BtnStepDirDisable" << "TabStepDir" << false << "Disable";
    QTest::newRow("Reset") << "BtnDrvStatusReset" << "TabDrvStatus" << false << "Reset";
    // The five Sets of a load are one mark.
    QTest::newRow("Load") << "ItemFileLoad" << "TabDrvCtrl1" << false << "Load";
    QTest::newRow("a Get changes nothing") << "BtnChopConfGet" << "TabChopConf" << false << "";
    QTest::newRow("a Set the board does not answer") << "BtnChopConfSet" << "TabChopConf" << true << "";
}

void TestGraphView::operationsThatChangeTheBoardAreMarked()
{
    QFETCH(QString, button);
    QFETCH(QString, tab);
    QFETCH(bool, silentBoard);
    QFETCH(QString, mark);
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    live.Board.SetParameter(180, 9);
    live.Board.SetParameter(206, 300);
    QVERIFY(live.Open());
    Widget<QTabWidget>(w, "PageControl")->setCurrentWidget(w.findChild<QWidget *>(tab));
    Widget<evalq74::ui::IntSpinEdit>(w, "EditStepDirVelocity")->SetValue(3200);
    Widget<evalq74::ui::IntSpinEdit>(w, "EditStepDirPosition")->SetValue(-120);
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Chart().TimeStep() >= 20; }));
    if (silentBoard) {
        evalq74::sim::BoardFaults silent;
        silent.StopAfterRequests = 0;
        live.Board.SetFaults(silent);
    }

    DialogSeam seam;
    if (auto *item = w.findChild<QAction *>(button)) {
        seam.Answer = dir_.filePath("board.q74");
        Action(w, "ItemFileSave")->trigger();
        QVERIFY(QFile::exists(seam.Answer));
        item->trigger();
    } else {
        auto *pressed = w.findChild<QPushButton *>(button);
        QVERIFY(pressed && pressed->isVisible());
        QTest::mouseClick(pressed, Qt::LeftButton);
    }
    auto markColumns = [&] {
        const QImage chart = Chart(w);
        std::vector<int> columns;
        for (int x = 0; x < GraphWidth; ++x)
            if (RowsOf(chart, x, GraphMarkColor).size() > std::size_t(GraphHeight) / 2)
                columns.push_back(x);
        return columns;
    };
    if (mark.isEmpty()) {
        const std::uint32_t after = w.Chart().TimeStep();
        if (!silentBoard)
            QVERIFY(LiveWindow::WaitUntil([&] { return w.Chart().TimeStep() >= after + 10; }));
        LiveWindow::Run(100);
        QVERIFY(markColumns().empty());
        QCOMPARE(w.Chart().Marks().Count(), std::size_t(0));
        QVERIFY(live.Dialogs.empty());
        QCOMPARE(live.Errors.isEmpty(), !silentBoard);
        return;
    }
    // The mark shows once samples after it are drawn, and moves left with them.
    QVERIFY(LiveWindow::WaitUntil([&] { return markColumns().size() == 1; }));
    w.Chart().PauseItem()->trigger();
    const int x = markColumns().front();
    const QPoint at(x, 100);
    QHelpEvent help(QEvent::ToolTip, at, Widget<evalq74::app::PaintBox>(w, "PBGraph")->mapToGlobal(at));
    QApplication::sendEvent(Widget<evalq74::app::PaintBox>(w, "PBGraph"), &help);
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().endsWith("\n" + mark), qPrintable(QToolTip::text()));
    w.Chart().PauseItem()->trigger();
    // Once the histories are full, the mark moves left with the samples.
    QVERIFY(LiveWindow::WaitUntil([&] { return w.Chart().TimeStep() == GraphWidth; }, 10000));
    QVERIFY(LiveWindow::WaitUntil([&] { const auto now = markColumns(); return now.empty() || now.front() < x; }));
    QCOMPARE(w.Chart().Marks().Count(), std::size_t(1));
    QVERIFY(live.Errors.isEmpty() && live.Dialogs.empty());
}

QTEST_MAIN(TestGraphView)
#include "tst_graph_view.moc"

