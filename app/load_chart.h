#pragma once

#include "app/file_dialogs.h"
#include "status/graph_marks.h"
#include "status/graph_painter.h"
#include "status/graph_readout.h"
#include "status/graph_span.h"

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QImage;
class QMenu;
class QMenuBar;
class QObject;
class QPoint;
class QRegion;
class QString;
class QTimer;
class QWidget;

namespace evalq74::app {

class PaintBox;

/// The register settings the chart's bars show, as the register operations last read or wrote
/// them; the window hands them over for each render.
struct ChartBars {
    /// CS of LWCSCONF.
    quint32 CurrentScale = 0;
    /// Item index of the FTIMIN list.
    quint32 CurrentMinIndex = 0;
    /// FTMIN of FTCONF.
    quint32 FTMin = 0;
    /// FTMAX of FTCONF.
    quint32 FTMax = 0;

    bool operator==(const ChartBars&) const = default;
};

/// The window's load chart: both histories and their time spans, the off-screen Bitmap and the
/// frames rendered into it, the pause and the span on view with their View menu, the hover
/// readout, the picture of chart, scale and names, and the paint of the chart and the scale.
/// A time span on view moves on with the clock, samples or not, woken at each column boundary
/// while it is live and seen. The widgets are the window's; the chart draws on them and reads
/// them. UI thread only.
class LoadChart
{
public:
    /// A chart drawn on graph and scale; the picture also takes in the two line names. All four
    /// share one parent and outlive the chart.
    LoadChart(PaintBox& graph, PaintBox& scale, QWidget& fluxTrimName, QWidget& loadWatchName);
    ~LoadChart();
    LoadChart(const LoadChart&) = delete;
    LoadChart& operator=(const LoadChart&) = delete;

    /// A millisecond tick, wrapping at 32 bits.
    using Clock = std::function<quint32()>;
    /// The clock a render, a pause, the readout and the column clock read; TickCountMs until a
    /// test sets its own.
    void SetClock(Clock clock);
    /// The chart's clock now.
    quint32 Now() const { return clock_(); }

    /// loadWatch history, entry i drawn at x = i.
    const std::array<quint16, evalq74::status::GraphHistoryLength>& LWLine() const { return lwLine_; }
    /// fluxTrim history, entry i drawn at x = i.
    const std::array<quint8, evalq74::status::GraphHistoryLength>& FTLine() const { return ftLine_; }
    /// Index of the newest sample: 0 before the first, then 1 to 435.
    quint32 TimeStep() const { return timeStep_; }
    /// Every time span, fed with each sample's tick.
    const evalq74::status::GraphSpans& Spans() const { return spans_; }
    /// The marks of the operations that changed the board.
    const evalq74::status::GraphMarks& Marks() const { return marks_; }
    /// Off-screen image of the chart, the graph's size; null before CreateBitmap and after FreeBitmap.
    const QImage* Bitmap() const { return bitmap_.get(); }
    /// The chart shows Frozen() instead of the live histories; samples go on into these.
    bool Paused() const { return paused_; }
    /// What the chart showed when it was paused last.
    const evalq74::status::FrozenGraph& Frozen() const { return frozen_; }
    /// Span on view: index into GraphSpanChoicesMs, 0 for every sample.
    std::size_t SpanChoice() const { return spanChoice_; }
    /// Bitmap shows the chart on view as it is now (cleared by a shown sample, a pause, a span).
    bool Rendered() const { return rendered_; }
    /// A sample arrived that the chart on the screen does not show yet.
    bool HasUnshownSamples() const { return unshown_; }
    /// Single-shot timer set for the next column boundary of the span on view; active only
    /// while a span other than every sample is on view, not paused, seen, and has a sample
    /// on the chart that can still move.
    const QTimer& ColumnClock() const { return *columnClock_; }

    /// "View", inserted into bar before before by AddViewMenu; null until then.
    QMenu* ViewMenu() const { return viewMenu_; }
    /// View > "Pause", checkable (Ctrl+P, or Space while the chart has the focus).
    QAction* PauseItem() const { return pauseItem_; }
    /// The View > Span radio items in the order of GraphSpanChoicesMs ("Every sample" first).
    const std::array<QAction*, evalq74::status::GraphSpanChoicesMs.size()>& SpanItems() const { return spanItems_; }

    /// Adds the View menu with Pause and Span, the chart's hover readout and its Space key.
    /// Pausing and choosing a span only change the view: the items take effect at once
    /// (FollowPauseItem, ChooseSpanItem), under the error guard.
    void AddViewMenu(QMenuBar& bar, QAction* before);

    /// "Save graph image": a PNG of Picture().
    FileDialog GraphImageDialog{FileDialog::Kind::Save, QStringLiteral("Save graph image"),
                                QStringLiteral("PNG images (*.png)|*.png|All files (*.*)|*.*"), QStringLiteral("png"),
                                {.OverwritePrompt = true, .PathMustExist = true, .FileMustExist = false, .Resizable = true}};
    /// File > Save graph image: asks for a name and writes Picture() whole as PNG; a failure
    /// is shown in an error box and leaves the old file as it was.
    void SaveGraphImage();

    /// Creates Bitmap, white, with the graph's size.
    void CreateBitmap();
    /// Frees Bitmap; later paints leave the graph as it was.
    void FreeBitmap();

    /// Appends one sample taken at tick nowMs (ms) to the histories and the spans; true when
    /// the screen has something new to show (false while paused).
    bool AddSample(quint32 nowMs, quint16 loadWatch, quint8 fluxTrim);
    /// Marks on the chart that an operation which changed the board ended at tick nowMs; the
    /// readout names it by text. It stands at the first sample after it, in a span in the
    /// column of its moment, and scrolls with the lines.
    void AddMark(quint32 nowMs, const QString& text);
    /// Brings the screen up to the samples not shown yet, if any: renders them now and repaints
    /// only the rows they changed, or repaints all at the next paint when nobody sees the chart.
    void ShowUnshownSamples(const ChartBars& bars);
    /// Paints the graph inside its paint event, rendering first if samples, pause, span or bars changed.
    void PaintGraph(const ChartBars& bars);
    /// Paints the scale's numbers inside the scale's paint event.
    void PaintScale();

    /// Pauses or resumes as the Pause item's check says; a pause freezes what is on view.
    void FollowPauseItem();
    /// Shows the span of item, one of SpanItems; any other sender is ignored.
    void ChooseSpanItem(const QObject* item);
    /// Moves a live span chart on to the clock's time and sets the column clock again; what
    /// ColumnClock runs when it fires.
    void FollowClock();

    /// The hover readout of chart column x at tick nowMs; empty where the chart shows no sample.
    QString Readout(int x, quint32 nowMs) const;
    /// The chart's tooltip at point at of the graph: what the bar and the lines there show, as
    /// the chart on the screen draws them, then the readout of the column; empty where there
    /// is neither.
    QString ToolTip(QPoint at, quint32 nowMs) const;
    /// The chart with its scale and the two names, as the screen shows them but without the
    /// pause mark, over a strip that says PictureCaption.
    QImage Picture();
    /// The span on view and the local time of its newest column, as the picture names them.
    QString PictureCaption() const;

private:
    /// The histories and spans on view: the frozen copy while paused, else the live ones.
    evalq74::status::GraphReadingView Shown() const;
    /// Renders the chart on view into Bitmap; returns the part of the graph whose pixels may have changed.
    QRegion Render(const ChartBars& bars);
    /// Renders the chart on view into image without the pause mark: through frames for the
    /// per-sample chart if given, else whole.
    QRegion RenderUnmarked(QImage& image, const ChartBars& bars, evalq74::status::LoadGraphFrames* frames) const;
    /// Someone can see the chart: it is shown in a window that is on the screen.
    bool Seen() const;
    /// Sets or stops the column clock as ColumnClock says.
    void ArmColumnClock();

    PaintBox& graph_;
    PaintBox& scale_;
    QWidget& fluxTrimName_;
    QWidget& loadWatchName_;

    Clock clock_;
    std::unique_ptr<QTimer> columnClock_;
    /// The newest column number of the span on view when the column clock was set.
    std::uint64_t armedColumn_ = 0;

    std::array<quint16, evalq74::status::GraphHistoryLength> lwLine_{};
    std::array<quint8, evalq74::status::GraphHistoryLength> ftLine_{};
    quint32 timeStep_ = 0;
    evalq74::status::GraphSpans spans_;
    evalq74::status::GraphMarks marks_;
    std::unique_ptr<QImage> bitmap_;
    evalq74::status::LoadGraphFrames frames_;
    bool rendered_ = false;
    ChartBars renderedBars_;
    bool unshown_ = false;

    bool paused_ = false;
    evalq74::status::FrozenGraph frozen_;
    std::size_t spanChoice_ = 0;

    QMenu* viewMenu_ = nullptr;
    QAction* pauseItem_ = nullptr;
    std::array<QAction*, evalq74::status::GraphSpanChoicesMs.size()> spanItems_{};
    /// Shows the readout under the mouse; owned here so that it goes with the chart.
    std::unique_ptr<QObject> hoverFilter_;
    /// Context of the View items' connections, so that they end with the chart.
    std::unique_ptr<QObject> itemContext_;
};

} // namespace evalq74::app
