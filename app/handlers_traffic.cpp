// View > Board traffic: the window listing the link's datagrams.
#include "app/form_evalq74_main.h"

#include "app/error_guard.h"
#include "app/load_chart.h"
#include "app/traffic_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using evalq74::app::Guarded;

void TFormEvalQ74Main::createTrafficItem()
{
    QMenu* view = Chart().ViewMenu();
    view->addSeparator()->setObjectName(QStringLiteral("N5"));
    itemViewTraffic_ = view->addAction(QStringLiteral("&Board traffic"));
    itemViewTraffic_->setObjectName(QStringLiteral("ItemViewTraffic"));
    itemViewTraffic_->setMenuRole(QAction::NoRole);
    connect(itemViewTraffic_, &QAction::triggered, this, Guarded([this] { ItemViewTrafficClick(itemViewTraffic_); }));
}

void TFormEvalQ74Main::ItemViewTrafficClick(QObject*)
{
    // Made when first asked for: until then the link has nobody to tell.
    if (traffic_ == nullptr)
        traffic_ = new evalq74::app::TrafficWindow(Link, this);
    traffic_->show();
    traffic_->raise();
    traffic_->activateWindow();
}
