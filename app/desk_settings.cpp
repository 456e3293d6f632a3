/*
 * Carries the user's remembered choices into the window at start and writes later changes back.
 * The settings are read once on construction into desk_; Restore, which needs the finished menus
 * and port list, applies them and then connects the handlers that store changes. Each choice is
 * stored as it is made, while the window's place and the dialogs' folders wait for WindowClosing.
 * Of desk_ only the last port is updated afterwards, because the menu marking and the opening at
 * start read it from there.
 */
#include "app/desk_settings.h"

#include "app/error_guard.h"
#include "app/file_commands.h"
#include "app/file_dialogs.h"
#include "app/form_evalq74_main.h"
#include "app/load_chart.h"
#include "app/port_life.h"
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

// Each file dialog by the key its folder is stored under.
std::array<std::pair<const char*, FileDialog*>, 5> dialogs(TFormEvalQ74Main& window)
{
    // The keys are used both to look up folders in Restore and to store them in WindowClosing, so
    // a renamed key loses the folder remembered under the old one.
    return {{{"configurationSave", &window.Files.SaveDialog},
             {"configurationLoad", &window.Files.OpenDialog},
             {"export", &window.Files.ExportDialog},
             {"log", &window.Files.LogDialog},
             {"graphImage", &window.GraphImageDialog}}};
}

// A remembered place is taken only where the whole frame stands on one screen's free area.
bool onAScreen(const QRect& frame)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        return screen->availableGeometry().contains(frame);
    });
}

} // namespace

DeskSettings::DeskSettings(TFormEvalQ74Main& window) : QObject(&window), window_(window), desk_(UserSettings::Read()) {}

void DeskSettings::Restore()
{
    for (const auto& [key, dialog] : dialogs(window_))
        dialog->Folder = desk_.Folders.value(QLatin1String(key));

    if (desk_.SpanMs) {
        // Items and GraphSpanChoicesMs are paired by index, so their orders must agree. A
        // remembered span that matches no choice leaves the chart as it is. setChecked does not
        // emit triggered, hence the direct call to ChooseSpanItem.
        const auto& items = window_.Chart().SpanItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (GraphSpanChoicesMs[i] == *desk_.SpanMs) {
                items[i]->setChecked(true);
                window_.Chart().ChooseSpanItem(items[i]);
            }
    }
    for (std::size_t i = 0; i < window_.Chart().SpanItems().size(); ++i)
        connect(window_.Chart().SpanItems()[i], &QAction::triggered, this,
                [this, i] { store({{QLatin1String(settings_keys::SpanMs), GraphSpanChoicesMs[i]}}); });

    QAction* reopen = window_.Ports->ReopenItem();
    // Set before toggled is connected below, so that restoring the value does not write it
    // straight back.
    if (reopen && desk_.ReopenReturningBoard)
        reopen->setChecked(*desk_.ReopenReturningBoard);
    if (reopen)
        connect(reopen, &QAction::toggled, this,
                [this](bool on) { store({{QLatin1String(settings_keys::ReopenReturningBoard), on}}); });

    openLastPortItem_ = window_.MenuInterface->addAction(QStringLiteral("Open the last port at &start"));
    openLastPortItem_->setObjectName(QStringLiteral("ItemInterfaceOpenLast"));
    openLastPortItem_->setMenuRole(QAction::NoRole);
    openLastPortItem_->setCheckable(true);
    openLastPortItem_->setChecked(desk_.OpenLastPortAtStart);
    connect(openLastPortItem_, &QAction::toggled, this,
            [this](bool on) { store({{QLatin1String(settings_keys::OpenLastPortAtStart), on}}); });

    // After the port life's own refresh of the list, which is connected first.
    connect(window_.ItemInterfaceOpen, &QMenu::aboutToShow, this, Guarded([this] { markLastPort(); }));
    markLastPort();

    // The remembered position is tested with the present frame size: a frame 1200 wide remembered
    // at x = 1000 does not fit a 1920 wide screen, as it would end at 2200, and the window stays
    // where it is.
    if (desk_.WindowPlace && onAScreen(QRect(*desk_.WindowPlace, window_.frameGeometry().size())))
        window_.move(*desk_.WindowPlace);

    // Once the event loop runs, as a command of its own.
    if (desk_.OpenLastPortAtStart)
        QTimer::singleShot(0, this, [this] { openLastPort(); });
}

void DeskSettings::PortOpened(const QString& devicePath)
{
    // Must precede markLastPort, which compares the items with desk_.LastPort.
    desk_.LastPort = devicePath;
    markLastPort();
    store({{QLatin1String(settings_keys::LastPort), devicePath}});
}

void DeskSettings::WindowClosing()
{
    // pos() includes the window frame, as move() expects, so the place does not drift by the title
    // bar's height from run to run.
    QMap<QString, QVariant> values{{QLatin1String(settings_keys::WindowX), window_.pos().x()},
                                   {QLatin1String(settings_keys::WindowY), window_.pos().y()}};
    for (const auto& [key, dialog] : dialogs(window_))
        if (!dialog->Folder.isEmpty())
            values.insert(QLatin1String(settings_keys::FolderGroup) + u'/' + QLatin1String(key), dialog->Folder);
    store(values);
}

void DeskSettings::markLastPort()
{
    for (QAction* item : window_.ItemInterfaceOpen->actions()) {
        QFont font = item->font();
        // Set on every item, so the previous last port loses its bold font when another takes
        // over.
        font.setBold(desk_.LastPort && item->data().toString() == *desk_.LastPort);
        item->setFont(font);
    }
}

void DeskSettings::openLastPort()
{
    if (!desk_.LastPort || window_.ItemInterfaceClose->isEnabled())
        return;
    // A port that is not there now is no error: the board may simply be unplugged.
    for (QAction* item : window_.ItemInterfaceOpen->actions())
        if (item->data().toString() == *desk_.LastPort && item->isEnabled()) {
            // Triggering the item takes the same route as choosing it in the menu. The return
            // keeps a second item with the same path from being triggered too.
            item->trigger();
            return;
        }
}

void DeskSettings::store(const QMap<QString, QVariant>& values)
{
    // A settings file that cannot be written changes nothing the program does.
    (void)UserSettings::Write(values);
}

} // namespace evalq74::app
