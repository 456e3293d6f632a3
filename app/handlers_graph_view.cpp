// The load chart's menu items: View > Pause and Span, File > Save graph image.
#include "app/form_evalq74_main.h"

#include "app/error_guard.h"
#include "app/load_chart.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

using evalq74::Guarded;

void TFormEvalQ74Main::createGraphViewItems()
{
    ItemFileSaveGraph = new QAction(QStringLiteral("Save &graph image..."), MenuFile);
    ItemFileSaveGraph->setObjectName(QStringLiteral("ItemFileSaveGraph"));
    ItemFileSaveGraph->setMenuRole(QAction::NoRole);
    MenuFile->insertAction(N2, ItemFileSaveGraph);
    Chart().AddViewMenu(*MainMenu, MenuInterface->menuAction());

    // Saving asks for a name in a modal dialog, so it waits for any command that talks to the
    // board; pausing and choosing a span only change the view and take effect at once.
    connect(ItemFileSaveGraph, &QAction::triggered, this, AsOperation(ItemFileSaveGraph, [this] { ItemFileSaveGraphClick(ItemFileSaveGraph); }));
    QAction* pause = Chart().PauseItem();
    connect(pause, &QAction::triggered, this, Guarded([this, pause] { ItemViewPauseClick(pause); }));
    for (QAction* item : Chart().SpanItems())
        connect(item, &QAction::triggered, this, Guarded([this, item] { ItemViewSpanClick(item); }));
}

void TFormEvalQ74Main::ItemViewPauseClick(QObject*)
{
    Chart().FollowPauseItem();
}

void TFormEvalQ74Main::ItemViewSpanClick(QObject* Sender)
{
    Chart().ChooseSpanItem(Sender);
}

void TFormEvalQ74Main::ItemFileSaveGraphClick(QObject*)
{
    if (!GraphImageDialog.Execute(this))
        return;
    if (!Chart().Picture().save(GraphImageDialog.FileName, "PNG"))
        ShowMessageDialog(QStringLiteral("File write error!"), MessageKind::Error, MessageButtons{MessageButton::OK}, 0);
}
