// View > Board traffic: the window listing the link's datagrams.
#include "app/form_evalq74_main.h"

#include "app/error_guard.h"
#include "app/load_chart.h"
#include "app/traffic_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using evalq74::Guarded;

void TFormEvalQ74Main::createTrafficItem()
{
    QMenu* view = Chart().ViewMenu();
    view->addSeparator()->setObjectName(QStringLiteral("N5"));
    ItemViewTraffic = view->addAction(QStringLiteral("&Board traffic"));
    ItemViewTraffic->setObjectName(QStringLiteral("ItemViewTraffic"));
    ItemViewTraffic->setMenuRole(QAction::NoRole);
    connect(ItemViewTraffic, &QAction::triggered, this, Guarded([this] { ItemViewTrafficClick(ItemViewTraffic); }));
}

void TFormEvalQ74Main::ItemViewTrafficClick(QObject*)
{
    // Made when first asked for: until then the link has nobody to tell.
    if (Traffic == nullptr)
        Traffic = new evalq74::app::TrafficWindow(Link, this);
    Traffic->show();
    Traffic->raise();
    Traffic->activateWindow();
}
