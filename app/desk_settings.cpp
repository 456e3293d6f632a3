/*
 * Carries the user's remembered choices into the window at start and writes changes back as they
 * happen. The constructor reads the settings into desk_, Restore applies them and connects the
 * handlers that store later changes, and WindowClosing saves what is only known at the end.
 * Restore has to run before PortOpened or the closing, since it fills the dialogs' folders. Failed
 * writes are ignored throughout.
 */
#include "app/desk_settings.h"

#include "app/error_guard.h"
#include "app/file_dialogs.h"
#include "status/graph_span.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <utility>

using namespace evalq74::status;

namespace evalq74::app {

namespace {

// A remembered place is taken only where the whole frame stands on one screen's free area.
bool onAScreen(const QRect& frame)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        return screen->availableGeometry().contains(frame);
    });
}

} // namespace

// The base class is initialised before the members, so items.Window is read before items is moved
// from.
DeskSettings::DeskSettings(DeskItems items)
    : QObject(items.Window)
    , items_(std::move(items))
    , desk_(UserSettings::Read())
{
}

void DeskSettings::Restore(QAction* reopen)
{
    for (const auto& [key, dialog] : items_.Dialogs)
        dialog->Folder = desk_.Folders.value(QLatin1String(key));

    const auto& spans = items_.SpanItems;
    // A stored span that matches none of the choices changes nothing. setChecked does not emit
    // triggered, so the chart is told through ChooseSpan.
    if (desk_.SpanMs) {
        for (std::size_t i = 0; i < spans.size(); ++i)
            if (GraphSpanChoicesMs[i] == *desk_.SpanMs) {
                spans[i]->setChecked(true);
                items_.ChooseSpan(spans[i]);
            }
    }
    // Items and GraphSpanChoicesMs are matched by index, so both must keep the same order and the
    // choices must be at least as many as the items.
    for (std::size_t i = 0; i < spans.size(); ++i)
        connect(spans[i], &QAction::triggered, this,
                [this, i] { store({{QLatin1String(settings_keys::SpanMs), GraphSpanChoicesMs[i]}}); });

    // Set before the connection below, so that restoring the value does not write it back.
    if (reopen && desk_.ReopenReturningBoard)
        reopen->setChecked(*desk_.ReopenReturningBoard);
    if (reopen)
        connect(reopen, &QAction::toggled, this,
                [this](bool on) { store({{QLatin1String(settings_keys::ReopenReturningBoard), on}}); });

    openLastPortItem_ = items_.InterfaceMenu->addAction(QStringLiteral("Open the last port at &start"));
    openLastPortItem_->setObjectName(QStringLiteral("ItemInterfaceOpenLast"));
    openLastPortItem_->setMenuRole(QAction::NoRole);
    openLastPortItem_->setCheckable(true);
    openLastPortItem_->setChecked(desk_.OpenLastPortAtStart);
    connect(openLastPortItem_, &QAction::toggled, this,
            [this](bool on) { store({{QLatin1String(settings_keys::OpenLastPortAtStart), on}}); });

    // After the port life's own refresh of the list, which is connected first.
    connect(items_.OpenMenu, &QMenu::aboutToShow, this, Guarded([this] { markLastPort(); }));
    markLastPort();

    // The stored place is the frame's corner, as pos() gives and move() takes it, so it is joined
    // with the frame's size rather than the client area's.
    if (desk_.WindowPlace && onAScreen(QRect(*desk_.WindowPlace, items_.Window->frameGeometry().size())))
        items_.Window->move(*desk_.WindowPlace);

    // Once the event loop runs, as a command of its own.
    if (desk_.OpenLastPortAtStart)
        QTimer::singleShot(0, this, [this] { openLastPort(); });
}

void DeskSettings::PortOpened(const QString& devicePath)
{
    // Memory is updated first, because markLastPort reads desk_ and not the file.
    desk_.LastPort = devicePath;
    markLastPort();
    store({{QLatin1String(settings_keys::LastPort), devicePath}});
}

void DeskSettings::WindowClosing()
{
    QMap<QString, QVariant> values{{QLatin1String(settings_keys::WindowX), items_.Window->pos().x()},
                                   {QLatin1String(settings_keys::WindowY), items_.Window->pos().y()}};
    for (const auto& [key, dialog] : items_.Dialogs)
        if (!dialog->Folder.isEmpty())
            values.insert(QLatin1String(settings_keys::FolderGroup) + u'/' + QLatin1String(key), dialog->Folder);
    store(values);
}

void DeskSettings::markLastPort()
{
    for (QAction* item : items_.OpenMenu->actions()) {
        QFont font = item->font();
        // Set both ways, so the item that was bold before loses its mark when another port becomes
        // the last.
        font.setBold(desk_.LastPort && item->data().toString() == *desk_.LastPort);
        item->setFont(font);
    }
}

void DeskSettings::openLastPort()
{
    // This runs from the event loop, after Restore has returned; an enabled Close item by then
    // ends the attempt.
    if (!desk_.LastPort || items_.CloseItem->isEnabled())
        return;
    // A port that is not there now is no error: the board may simply be unplugged.
    for (QAction* item : items_.OpenMenu->actions())
        if (item->data().toString() == *desk_.LastPort && item->isEnabled()) {
            // Goes through the menu item, so the port opens by the same handlers as a user's
            // choice. Only the first match is triggered.
            item->trigger();
            return;
        }
}

// Writes to the settings only and leaves desk_ as it was; a caller that needs the new value in
// memory sets it itself, as PortOpened does.
void DeskSettings::store(const QMap<QString, QVariant>& values)
{
    // A settings file that cannot be written changes nothing the program does.
    (void)UserSettings::Write(values);
}

} // namespace evalq74::app
