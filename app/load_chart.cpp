#include "app/load_chart.h"

#include "app/form_controls.h"
#include "platform/tick_counter.h"
#include "status/graph_span_painter.h"

#include <QAction>
#include <QActionGroup>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QShortcut>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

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
            Show(help->pos().x(), help->globalPos());
            return true;
        }
        case QEvent::MouseMove:
            if (QToolTip::isVisible()) {
                const auto* move = static_cast<QMouseEvent*>(event);
                Show(move->position().toPoint().x(), move->globalPosition().toPoint());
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
    void Show(int x, QPoint globalPos)
    {
        const QString text = chart_.Readout(x, TickCountMs());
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
constexpr std::array<const char*, GraphSpanChoicesMs.size()> kSpanCaptions{"Every sample", "5 s", "20 s", "60 s", "5 min"};

} // namespace

LoadChart::LoadChart(TPaintBox& graph, TPaintBox& scale, QWidget& fluxTrimName, QWidget& loadWatchName)
    : graph_(graph)
    , scale_(scale)
    , fluxTrimName_(fluxTrimName)
    , loadWatchName_(loadWatchName)
{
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
        spanItems_[i] = named(spanMenu->addAction(QString::fromLatin1(kSpanCaptions[i])), kSpanItemNames[i]);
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
}

void LoadChart::CreateBitmap()
{
    bitmap_ = std::make_unique<QImage>(graph_.size(), QImage::Format_RGB32);
    bitmap_->fill(Qt::white);
}

void LoadChart::FreeBitmap()
{
    bitmap_.reset();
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

void LoadChart::ShowUnshownSamples(const ChartBars& bars)
{
    if (!unshown_)
        return;
    unshown_ = false;
    // Rendered here, not in the paint, so that only the rows the new samples changed are
    // repainted and copied to the screen. A window nobody sees renders when it shows again.
    const QWindow* shownIn = graph_.window()->windowHandle();
    if (bitmap_ && graph_.isVisible() && shownIn && shownIn->isExposed())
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
    PaintGraphScale(painter, scale_.height(), scale_.palette().color(scale_.backgroundRole()));
}

void LoadChart::FollowPauseItem()
{
    paused_ = pauseItem_->isChecked();
    if (paused_) {
        frozen_.LoadWatchLine = lwLine_;
        frozen_.FluxTrimLine = ftLine_;
        frozen_.TimeStep = timeStep_;
        frozen_.Spans = spans_;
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
    graph_.update();
}

QString LoadChart::Readout(int x, quint32 nowMs) const
{
    const std::optional<GraphReadout> readout = GraphReadoutAt(Shown(), x, nowMs);
    return readout ? QString::fromStdString(GraphReadoutText(*readout)) : QString();
}

QImage LoadChart::Picture()
{
    const QRect area = graph_.geometry() | scale_.geometry() | fluxTrimName_.geometry() | loadWatchName_.geometry();
    return graph_.parentWidget()->grab(area).toImage();
}

GraphReadingView LoadChart::Shown() const
{
    if (paused_)
        return {frozen_.LoadWatchLine, frozen_.FluxTrimLine, frozen_.TimeStep, &frozen_.Spans, spanChoice_};
    return {lwLine_, ftLine_, timeStep_, &spans_, spanChoice_};
}

QRegion LoadChart::Render(const ChartBars& bars)
{
    const GraphReadingView shown = Shown();
    const LoadGraphView view{shown.LoadWatchLine, shown.FluxTrimLine, shown.TimeStep, bars.CurrentScale,
                             bars.CurrentMinIndex, bars.FTMin, bars.FTMax};
    QRegion changed = bitmap_->rect();
    if (shown.SpanChoice == 0) {
        changed = frames_.Render(*bitmap_, view);
    } else {
        RenderSpanGraph(*bitmap_, view, shown.Spans->Span(shown.SpanChoice));
        frames_.Forget();
    }
    if (paused_) {
        DrawGraphPausedMark(*bitmap_, graph_.font());
        frames_.Forget();
        changed = bitmap_->rect();
    }
    rendered_ = true;
    renderedBars_ = bars;
    return changed;
}

} // namespace evalq74::app
