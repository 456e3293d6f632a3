// The load graph for reading: View > Pause and Span, the hover readout, File > Save graph image.
#include "app/form_evalq74_main.h"

#include "app/error_guard.h"
#include "app/form_controls.h"
#include "platform/tick_counter.h"
#include "status/graph_span_painter.h"
#include "ui/msg_box.h"
#include "ui/vek_roto_label.h"

#include <QAction>
#include <QActionGroup>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolTip>

using evalq74::Guarded;

namespace {

/// Shows the chart's readout for the column under the mouse and keeps it current while the
/// mouse moves over the chart.
class GraphHoverFilter : public QObject
{
public:
    explicit GraphHoverFilter(TFormEvalQ74Main& form)
        : QObject(form.PBGraph)
        , form_(form)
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
        const QString text = form_.ChartReadout(x);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(globalPos, text, form_.PBGraph);
    }

    TFormEvalQ74Main& form_;
};

constexpr std::array<const char*, GraphSpanChoicesMs.size()> kSpanItemNames{
    "ItemViewSpanEvery", "ItemViewSpan5s", "ItemViewSpan20s", "ItemViewSpan60s", "ItemViewSpan5min"};
constexpr std::array<const char*, GraphSpanChoicesMs.size()> kSpanCaptions{"Every sample", "5 s", "20 s", "60 s", "5 min"};

} // namespace

void TFormEvalQ74Main::createGraphViewItems()
{
    auto named = [](QAction* action, const char* name) {
        action->setObjectName(QString::fromLatin1(name));
        action->setMenuRole(QAction::NoRole);
        return action;
    };
    ItemFileSaveGraph = named(new QAction(QStringLiteral("Save &graph image..."), MenuFile), "ItemFileSaveGraph");
    MenuFile->insertAction(N2, ItemFileSaveGraph);

    MenuView = new QMenu(QStringLiteral("Vie&w"), MainMenu);
    MenuView->setObjectName(QStringLiteral("MenuView"));
    MainMenu->insertMenu(MenuInterface->menuAction(), MenuView);
    ItemViewPause = named(MenuView->addAction(QStringLiteral("&Pause")), "ItemViewPause");
    ItemViewPause->setCheckable(true);
    ItemViewPause->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ItemViewSpan = MenuView->addMenu(QStringLiteral("&Span"));
    ItemViewSpan->setObjectName(QStringLiteral("ItemViewSpan"));
    ItemViewSpan->menuAction()->setObjectName(QStringLiteral("ItemViewSpanItem"));
    auto* spanGroup = new QActionGroup(ItemViewSpan);
    for (std::size_t i = 0; i < SpanItems.size(); ++i) {
        SpanItems[i] = named(ItemViewSpan->addAction(QString::fromLatin1(kSpanCaptions[i])), kSpanItemNames[i]);
        SpanItems[i]->setCheckable(true);
        spanGroup->addAction(SpanItems[i]);
    }
    SpanItems[0]->setChecked(true);

    // Saving asks for a name in a modal dialog, so it waits for any command that talks to the
    // board; pausing and choosing a span only change the view and take effect at once.
    connect(ItemFileSaveGraph, &QAction::triggered, this, AsOperation(ItemFileSaveGraph, [this] { ItemFileSaveGraphClick(ItemFileSaveGraph); }));
    connect(ItemViewPause, &QAction::triggered, this, Guarded([this] { ItemViewPauseClick(ItemViewPause); }));
    for (QAction* item : SpanItems)
        connect(item, &QAction::triggered, this, Guarded([this, item] { ItemViewSpanClick(item); }));

    // Clicking the chart gives it the focus (it stays out of the Tab order), and Space there
    // pauses as the menu item does.
    PBGraph->setFocusPolicy(Qt::ClickFocus);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), PBGraph);
    space->setObjectName(QStringLiteral("GraphPauseKey"));
    space->setContext(Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, ItemViewPause, &QAction::trigger);
    PBGraph->setMouseTracking(true);
    PBGraph->installEventFilter(new GraphHoverFilter(*this));
}

GraphReadingView TFormEvalQ74Main::ShownGraph() const
{
    if (GraphPaused)
        return {FrozenChart.LoadWatchLine, FrozenChart.FluxTrimLine, FrozenChart.TimeStep, &FrozenChart.Spans,
                GraphSpanChoice};
    return {LWLine, FTLine, TimeStep, &Spans, GraphSpanChoice};
}

QRegion TFormEvalQ74Main::RenderGraphBitmap()
{
    const GraphReadingView shown = ShownGraph();
    const LoadGraphView view{shown.LoadWatchLine, shown.FluxTrimLine, shown.TimeStep, CurrentScale, CurrentMinIndex,
                             FTMin, FTMax};
    QRegion changed = Bitmap->rect();
    if (shown.SpanChoice == 0) {
        changed = GraphFrames.Render(*Bitmap, view);
    } else {
        RenderSpanGraph(*Bitmap, view, shown.Spans->Span(shown.SpanChoice));
        GraphFrames.Forget();
    }
    if (GraphPaused) {
        DrawGraphPausedMark(*Bitmap, PBGraph->font());
        GraphFrames.Forget();
        changed = Bitmap->rect();
    }
    GraphRendered = true;
    RenderedGraphBars = {CurrentScale, CurrentMinIndex, FTMin, FTMax};
    return changed;
}

QString TFormEvalQ74Main::ChartReadout(int x) const
{
    const std::optional<GraphReadout> readout = GraphReadoutAt(ShownGraph(), x, TickCountMs());
    return readout ? QString::fromStdString(GraphReadoutText(*readout)) : QString();
}

QImage TFormEvalQ74Main::GraphPicture()
{
    const QRect area = PBGraph->geometry() | PBScale->geometry() | LblFTLine->geometry() | LblLWLine->geometry();
    return centralWidget()->grab(area).toImage();
}

void TFormEvalQ74Main::ItemViewPauseClick(QObject*)
{
    GraphPaused = ItemViewPause->isChecked();
    if (GraphPaused) {
        FrozenChart.LoadWatchLine = LWLine;
        FrozenChart.FluxTrimLine = FTLine;
        FrozenChart.TimeStep = TimeStep;
        FrozenChart.Spans = Spans;
    }
    GraphRendered = false;
    PBGraph->update();
}

void TFormEvalQ74Main::ItemViewSpanClick(QObject* Sender)
{
    const auto chosen = std::find(SpanItems.begin(), SpanItems.end(), Sender);
    if (chosen == SpanItems.end())
        return;
    GraphSpanChoice = static_cast<std::size_t>(chosen - SpanItems.begin());
    GraphRendered = false;
    PBGraph->update();
}

void TFormEvalQ74Main::ItemFileSaveGraphClick(QObject*)
{
    if (!GraphImageDialog.Execute(this))
        return;
    if (!GraphPicture().save(GraphImageDialog.FileName, "PNG"))
        ShowMessageDialog(QStringLiteral("File write error!"), MessageKind::Error, MessageButtons{MessageButton::OK}, 0);
}
