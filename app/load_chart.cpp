#include "app/load_chart.h"

#include "app/error_guard.h"
#include "app/form_controls.h"
#include "files/export_file.h"
#include "platform/file_name.h"
#include "platform/file_write.h"
#include "platform/tick_counter.h"
#include "ui/msg_box.h"
#include "status/graph_span_painter.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QDateTime>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QShortcut>
#include <QStringList>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

using namespace evalq74::status;
using namespace evalq74::platform;

namespace evalq74::app {

namespace {

/// Shows the chart's readout for the column under the mouse and keeps it current while the
/// mouse moves over the chart.
class GraphHoverFilter : public QObject
{
public:
    GraphHoverFilter(const LoadChart& chart, QWidget& graph)
        : chart_(chart)
        , graph_(graph)
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            Show(help->pos(), help->globalPos());
            return true;
        }
        case QEvent::MouseMove:
            if (QToolTip::isVisible()) {
                const auto* move = static_cast<QMouseEvent*>(event);
                Show(move->position().toPoint(), move->globalPosition().toPoint());
            }
            break;
        case QEvent::Leave:
            QToolTip::hideText();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Show(QPoint at, QPoint globalPos)
    {
        const QString text = chart_.ToolTip(at, chart_.Now());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(globalPos, text, &graph_);
    }

    const LoadChart& chart_;
    QWidget& graph_;
};

constexpr std::array<const char*, GraphSpanChoicesMs.size()> kSpanItemNames{
    "ItemViewSpanEvery", "ItemViewSpan5s", "ItemViewSpan20s", "ItemViewSpan60s", "ItemViewSpan5min"};
/// Where the access key's "&" goes into each of GraphSpanNames: "&Every sample", "&5 s", "&20 s",
/// "&60 s", "5 &min" (none is View's P or S).
constexpr std::array<std::size_t, GraphSpanChoicesMs.size()> kSpanAccessKeyAt{0, 0, 0, 0, 2};

} // namespace

LoadChart::LoadChart(PaintBox& graph, PaintBox& scale, QWidget& fluxTrimName, QWidget& loadWatchName)
    : graph_(graph)
    , scale_(scale)
    , fluxTrimName_(fluxTrimName)
    , loadWatchName_(loadWatchName)
    , clock_(TickCountMs)
    , columnClock_(std::make_unique<QTimer>())
{
    // The names and the scale say what the lines show; the chart's own tooltip follows the pointer.
    loadWatchName_.setToolTip(QString::fromStdString(GraphPartText(GraphPart::LoadWatchLine, {})));
    fluxTrimName_.setToolTip(QString::fromStdString(GraphPartText(GraphPart::FluxTrimLine, {})));
    scale_.setToolTip(QStringLiteral("The scale: fluxTrim in red, loadWatch in blue, each number at the height where the chart draws its value"));
    columnClock_->setSingleShot(true);
    // A boundary is a moment, not a rate: a coarse timer may wake before it and find nothing to move.
    columnClock_->setTimerType(Qt::PreciseTimer);
    QObject::connect(columnClock_.get(), &QTimer::timeout, columnClock_.get(), [this] { FollowClock(); });
}

void LoadChart::SetClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(TickCountMs);
}

LoadChart::~LoadChart() = default;

void LoadChart::AddViewMenu(QMenuBar& bar, QAction* before)
{
    auto named = [](QAction* action, const char* name) {
        action->setObjectName(QString::fromLatin1(name));
        action->setMenuRole(QAction::NoRole);
        return action;
    };
    viewMenu_ = new QMenu(QStringLiteral("Vie&w"), &bar);
    viewMenu_->setObjectName(QStringLiteral("MenuView"));
    bar.insertMenu(before, viewMenu_);
    pauseItem_ = named(viewMenu_->addAction(QStringLiteral("&Pause")), "ItemViewPause");
    pauseItem_->setCheckable(true);
    QMenu* spanMenu = viewMenu_->addMenu(QStringLiteral("&Span"));
    spanMenu->setObjectName(QStringLiteral("ItemViewSpan"));
    spanMenu->menuAction()->setObjectName(QStringLiteral("ItemViewSpanItem"));
    auto* spanGroup = new QActionGroup(spanMenu);
    for (std::size_t i = 0; i < spanItems_.size(); ++i) {
        std::string caption(GraphSpanNames[i]);
        caption.insert(kSpanAccessKeyAt[i], 1, '&');
        spanItems_[i] = named(spanMenu->addAction(QString::fromStdString(caption)), kSpanItemNames[i]);
        spanItems_[i]->setCheckable(true);
        spanGroup->addAction(spanItems_[i]);
    }
    spanItems_[0]->setChecked(true);

    // Clicking the chart gives it the focus (it stays out of the Tab order), and Space there
    // pauses as the menu item does.
    graph_.setFocusPolicy(Qt::ClickFocus);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), &graph_);
    space->setObjectName(QStringLiteral("GraphPauseKey"));
    space->setContext(Qt::WidgetShortcut);
    QObject::connect(space, &QShortcut::activated, pauseItem_, &QAction::trigger);
    graph_.setMouseTracking(true);
    hoverFilter_ = std::make_unique<GraphHoverFilter>(*this, graph_);
    graph_.installEventFilter(hoverFilter_.get());

    itemContext_ = std::make_unique<QObject>();
    QObject::connect(pauseItem_, &QAction::triggered, itemContext_.get(), evalq74::app::Guarded([this] { FollowPauseItem(); }));
    for (QAction* item : spanItems_)
        QObject::connect(item, &QAction::triggered, itemContext_.get(), evalq74::app::Guarded([this, item] { ChooseSpanItem(item); }));
}

void LoadChart::SaveGraphImage()
{
    if (!GraphImageDialog.Execute(graph_.window()))
        return;
    // Encoded first, so the file is written whole by the one safe writer or left as it was.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::error_code error = std::make_error_code(std::errc::io_error);
    if (Picture().save(&buffer, "PNG"))
        error = evalq74::platform::WriteFileWhole(evalq74::platform::FileNameBytes(GraphImageDialog.FileName.toStdU16String()),
                                                  std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    if (error)
        ShowMessageDialog(evalq74::files::FileWriteErrorText(GraphImageDialog.FileName, error), MessageKind::Error,
                          MessageButtons{MessageButton::OK}, 0);
}

void LoadChart::CreateBitmap()
{
    bitmap_ = std::make_unique<QImage>(graph_.size(), QImage::Format_RGB32);
    bitmap_->fill(Qt::white);
}

void LoadChart::FreeBitmap()
{
    bitmap_.reset();
    columnClock_->stop();
}

bool LoadChart::AddSample(quint32 nowMs, quint16 loadWatch, quint8 fluxTrim)
{
    AppendGraphSample(lwLine_, ftLine_, timeStep_, loadWatch, fluxTrim);
    spans_.Add(nowMs, loadWatch, fluxTrim);
    // A paused chart keeps what it shows.
    if (paused_)
        return false;
    rendered_ = false;
    unshown_ = true;
    return true;
}

void LoadChart::AddMark(quint32 nowMs, const QString& text)
{
    marks_.Add(text.toStdString(), spans_, nowMs);
    // A paused chart keeps what it shows; else the mark shows with the next render.
    if (!paused_) {
        rendered_ = false;
        graph_.update();
    }
}

void LoadChart::ShowUnshownSamples(const ChartBars& bars)
{
    if (!unshown_)
        return;
    unshown_ = false;
    // Rendered here, not in the paint, so that only the rows the new samples changed are
    // repainted and copied to the screen. A window nobody sees renders when it shows again.
    if (Seen())
        graph_.update(Render(bars));
    else
        graph_.update();
}

void LoadChart::PaintGraph(const ChartBars& bars)
{
    if (!bitmap_)
        return;
    // A paint with no new sample and the same bars (an expose) shows the chart already rendered.
    if (!rendered_ || bars != renderedBars_) {
        // What this paint does not cover of what changed is shown by the next one.
        const QRegion uncovered = Render(bars) - graph_.PaintingRegion();
        if (!uncovered.isEmpty())
            graph_.update(uncovered);
    }
    QPainter painter(&graph_);
    painter.drawImage(0, 0, *bitmap_);
}

void LoadChart::PaintScale()
{
    QPainter painter(&scale_);
    painter.setFont(scale_.font());
    PaintGraphScale(painter, scale_.height(), scale_.palette().color(scale_.backgroundRole()), graph_.height(),
                    graph_.y() - scale_.y());
}

void LoadChart::FollowPauseItem()
{
    paused_ = pauseItem_->isChecked();
    if (paused_) {
        // The spans freeze as they stand now, the gap since the last sample included.
        spans_.AdvanceTo(clock_());
        columnClock_->stop();
        frozen_.LoadWatchLine = lwLine_;
        frozen_.FluxTrimLine = ftLine_;
        frozen_.TimeStep = timeStep_;
        frozen_.Spans = spans_;
        frozen_.Marks = marks_;
    }
    rendered_ = false;
    graph_.update();
}

void LoadChart::ChooseSpanItem(const QObject* item)
{
    const auto chosen = std::find(spanItems_.begin(), spanItems_.end(), item);
    if (chosen == spanItems_.end())
        return;
    spanChoice_ = static_cast<std::size_t>(chosen - spanItems_.begin());
    rendered_ = false;
    // The next render sets the clock for the span now on view.
    columnClock_->stop();
    graph_.update();
}

void LoadChart::FollowClock()
{
    if (spanChoice_ == 0 || paused_ || !bitmap_)
        return;
    if (!Seen()) {
        // Nobody sees the chart: the clock rests until a paint renders it at the present.
        rendered_ = false;
        graph_.update();
        return;
    }
    const GraphSpanHistory& span = spans_.Span(spanChoice_);
    const std::uint64_t before = span.NewestColumnNumber();
    spans_.AdvanceTo(clock_());
    // A column a sample opened already is on the screen; a paint to come renders anyway.
    if (rendered_ && span.NewestColumnNumber() != before)
        graph_.update(Render(renderedBars_));
    else if (!rendered_)
        graph_.update();
    ArmColumnClock();
}

QString LoadChart::Readout(int x, quint32 nowMs) const
{
    const std::optional<GraphReadout> readout = GraphReadoutAt(Shown(), x, nowMs);
    return readout ? QString::fromStdString(GraphReadoutText(*readout)) : QString();
}

QString LoadChart::ToolTip(QPoint at, quint32 nowMs) const
{
    const GraphBarSettings bars{renderedBars_.CurrentScale, renderedBars_.CurrentMinIndex, renderedBars_.FTMin, renderedBars_.FTMax};
    QStringList lines;
    for (const GraphPart part : GraphPartsAt(Shown(), bars, at.x(), at.y(), graph_.height()))
        lines << QString::fromStdString(GraphPartText(part, bars));
    const QString readout = Readout(at.x(), nowMs);
    if (!readout.isEmpty())
        lines << readout;
    return lines.join(u'\n');
}

QImage LoadChart::Picture()
{
    const QRect area = graph_.geometry() | scale_.geometry() | fluxTrimName_.geometry() | loadWatchName_.geometry();
    // The grab paints the chart, so the one drawn over it below shows the same moment.
    const QImage shot = graph_.parentWidget()->grab(area).toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QFontMetrics metrics(graph_.font());
    const int strip = metrics.height() + 6;
    QImage picture(shot.width(), shot.height() + qRound(strip * ratio), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(graph_.parentWidget()->palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.drawImage(0, 0, shot);
    // The chart once more without the pause mark: a picture is kept for what it shows.
    if (bitmap_) {
        QImage chart(bitmap_->size(), QImage::Format_RGB32);
        RenderUnmarked(chart, renderedBars_, nullptr);
        painter.drawImage(graph_.geometry().topLeft() - area.topLeft(), chart);
    }
    painter.setFont(graph_.font());
    painter.setPen(graph_.parentWidget()->palette().color(QPalette::WindowText));
    painter.drawText(QRect(3, area.height(), area.width() - 6, strip), Qt::AlignLeft | Qt::AlignVCenter, PictureCaption());
    return picture;
}

QString LoadChart::PictureCaption() const
{
    const GraphReadingView shown = Shown();
    // The newest column that has a readout: the right edge of a span, the newest sample's
    // column of the per-sample chart.
    const int newestX = shown.SpanChoice == 0 ? static_cast<int>(shown.TimeStep) - 1 : GraphWidth - 1;
    std::optional<CalendarTime> newest;
    if (const std::optional<GraphReadout> readout = GraphReadoutAt(shown, newestX, clock_())) {
        const QDateTime at = QDateTime::currentDateTime().addMSecs(-static_cast<qint64>(readout->AgeMs));
        const QDate date = at.date();
        const QTime time = at.time();
        newest = CalendarTime{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
    }
    return QString::fromStdString(GraphPictureCaption(shown.SpanChoice, newest));
}
GraphReadingView LoadChart::Shown() const
{
    if (paused_)
        return {frozen_.LoadWatchLine, frozen_.FluxTrimLine, frozen_.TimeStep, &frozen_.Spans, spanChoice_, &frozen_.Marks};
    return {lwLine_, ftLine_, timeStep_, &spans_, spanChoice_, &marks_};
}

QRegion LoadChart::Render(const ChartBars& bars)
{
    // A live span chart stands at the present, whether samples came or not.
    if (spanChoice_ != 0 && !paused_)
        spans_.AdvanceTo(clock_());
    QRegion changed = RenderUnmarked(*bitmap_, bars, &frames_);
    if (paused_) {
        DrawGraphPausedMark(*bitmap_, graph_.font());
        frames_.Forget();
        changed = bitmap_->rect();
    }
    rendered_ = true;
    renderedBars_ = bars;
    ArmColumnClock();
    return changed;
}

QRegion LoadChart::RenderUnmarked(QImage& image, const ChartBars& bars, LoadGraphFrames* frames) const
{
    const GraphReadingView shown = Shown();
    const std::vector<int> marks = GraphMarkColumns(shown);
    const LoadGraphView view{shown.LoadWatchLine, shown.FluxTrimLine, shown.TimeStep, bars.CurrentScale,
                             bars.CurrentMinIndex, bars.FTMin, bars.FTMax, marks};
    if (shown.SpanChoice == 0 && frames)
        return frames->Render(image, view);
    if (shown.SpanChoice == 0)
        RenderLoadGraph(image, view);
    else
        RenderSpanGraph(image, view, shown.Spans->Span(shown.SpanChoice));
    if (frames)
        frames->Forget();
    return image.rect();
}

bool LoadChart::Seen() const
{
    const QWindow* shownIn = graph_.window()->windowHandle();
    return bitmap_ && graph_.isVisible() && shownIn && shownIn->isExposed();
}

void LoadChart::ArmColumnClock()
{
    std::optional<std::uint64_t> wait;
    if (spanChoice_ != 0 && !paused_ && Seen())
        wait = spans_.Span(spanChoice_).MsToNextColumn(clock_());
    if (!wait) {
        columnClock_->stop();
        return;
    }
    // Samples render far more often than columns open; each keeps the boundary already set.
    const std::uint64_t column = spans_.Span(spanChoice_).NewestColumnNumber();
    if (columnClock_->isActive() && column == armedColumn_)
        return;
    armedColumn_ = column;
    columnClock_->start(static_cast<int>(std::min<std::uint64_t>(*wait, std::numeric_limits<int>::max())));
}

} // namespace evalq74::app
