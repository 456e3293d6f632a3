// The window from the keyboard, as a user drives it: keys go to the focused widget, menus open
// by their access keys, the shortcuts reach their items, Escape stops the motor; the full-steps
// box and the sense-resistor box show what they hold.
#include "tests/files/window_fixture.h"
#include "tests/support/named_widgets.h"
#include "tests/status/live_window.h"

#include "app/form_controls.h"
#include "app/form_evalq74_main.h"
#include "app/load_chart.h"
#include "link/comm32.h"
#include "link/port_list.h"
#include "ui/float_spin_edit.h"
#include "tests/support/window_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace evalq74::test;

using namespace evalq74::link;
using namespace evalq74::sim;

namespace {

// The access key a caption marks with "&", as an upper-case letter; empty when it has none.
QString AccessKey(const QString& caption)
{
    // Qt turns "&File" into the sequence Alt+F, and the part after the last plus sign is the
    // letter. A caption without a mark gives an empty sequence, which must not be mistaken for a
    // key.
    const QKeySequence key = QKeySequence::mnemonic(caption);
    return key.isEmpty() ? QString() : key.toString().section(QLatin1Char('+'), -1).toUpper();
}

// Every access key that the controls under root show, with the control's name.
QList<std::pair<QString, QString>> AccessKeysUnder(const QWidget* root)
{
    QList<std::pair<QString, QString>> keys;
    // The search goes through all levels below root but leaves out root itself. Hidden and
    // disabled controls are included, so a key counts even while its control cannot be used.
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        QString caption;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            caption = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            caption = label->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            caption = group->title();
        // The caption stays empty for a widget that is no button, label or group box, so such a
        // widget drops out here.
        if (const QString key = AccessKey(caption); !key.isEmpty())
            keys.append({key, widget->objectName()});
    }
    return keys;
}

// Shows the window and makes it the active one, so its shortcuts and access keys work.
void Activate(QWidget* window)
{
    window->show();
    // Activation is only a request to the window system and may be granted later, hence the wait
    // on the next line. Keys sent earlier would find no active window.
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

// Presses a key as the keyboard does: into the active window (an open menu or list, a dialog,
// else the main window), whose focused widget gets it after the shortcuts had their turn.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // An open menu or list does not become the active window, so it has to be looked up first.
    // Otherwise a key meant for a menu would go to the window behind it.
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        qFatal("no active window to type into");
    // The key goes to the window and not to a chosen widget, so Qt itself decides between shortcut
    // and focused widget. The window handle exists once the window has been created, which is why
    // the tests call Activate first.
    QTest::keyClick(target->windowHandle(), key, modifiers);
}

// Types text character by character, as Press does.
void Type(const QString& text)
{
    for (const QChar ch : text) {
        // The target is looked up anew for each character, since a key may change the active
        // window. Unlike Press, this does not look for an open popup, so it cannot type into a
        // menu or list.
        QWidget* target = QApplication::activeWindow();
        if (!target)
            qFatal("no active window to type into");
        // Characters outside Latin-1 turn into 0 here, so the text must stay within that set.
        QTest::keyClick(target->windowHandle(), ch.toLatin1());
    }
}

// The first control of a tab that the Tab key would reach.
QWidget* FirstFocusable(QWidget* sheet)
{
    // The focus chain is a ring through the whole window. The walk therefore ends when it is back
    // at sheet, and widgets outside the sheet have to be passed over.
    for (QWidget* widget = sheet->nextInFocusChain(); widget != sheet; widget = widget->nextInFocusChain()) {
        // A widget with a focus proxy hands the focus on, so it is skipped and the proxy is found
        // on its own turn. Visibility is asked relative to the sheet, so it does not depend on the
        // window being shown.
        if (sheet->isAncestorOf(widget) && widget->isEnabled() && widget->isVisibleTo(sheet)
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            return widget;
    }
    // Nothing on the sheet takes the focus; the caller has to check for null before using the
    // result.
    return nullptr;
}

// How many Stop commands the board has received.
int StopCount(const PtyBoard& board)
{
    // The list is held in one variable so that both iterators below belong to the same container.
    // The command code is read from the datagram's second byte, index 1.
    const auto commands = board.ReceivedCommands();
    return int(std::count_if(commands.begin(), commands.end(), [](const CommandDatagram& d) { return d[1] == cmdStop; }));
}

} // namespace

// Drives the main window with key events and checks the outcome in widgets, saved files or the
// commands a board received. Tests that need no board build a WindowFixture, and those that open a
// port or count Stop commands build a LiveWindow. Each test makes its own window, so none relies
// on what another left in it; the clipboard and the port inventory source are shared and are set
// or restored where used. Activate has to come before Press or Type, because both send keys to the
// active window.
class TstAppKeyboard : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test by name: the slot with the suffix _data runs first, then
    // the test runs once per row. Both names have to be changed together.
    void accessKeysUniquePerTab_data();
    void accessKeysUniquePerTab();
    void menuItemsHaveUniqueAccessKeys();
    void accessKeysOpenMenusAndChooseItems();
    void viewMenuPausesTheGraph();
    void portItemsChosenByNumber_data();
    void portItemsChosenByNumber();
    void spanItemsChosenByTheirKeys_data();
    void spanItemsChosenByTheirKeys();
    void shortcutsTriggerTheirItems_data();
    void shortcutsTriggerTheirItems();
    void exitShortcutClosesTheWindow();
    void escapeStopsTheMotorFromEveryTab_data();
    void escapeStopsTheMotorFromEveryTab();
    void escapeIsLeftToOpenListsMenusAndDialogs();
    void fullStepsTypedIntoTheFocusedBox_data();
    void fullStepsTypedIntoTheFocusedBox();
    void fullStepsPasteKeepsTheDigits_data();
    void fullStepsPasteKeepsTheDigits();
    void fullStepsEditingShortcuts_data();
    void fullStepsEditingShortcuts();
    void rsenseShowsTheStartAfterAStep_data();
    void rsenseShowsTheStartAfterAStep();
    void rsenseShowsTheStartAfterLoad();
};

// The letters are listed in alphabetical order because the test sorts what it finds. A letter used
// twice on a tab would appear twice in the found list and fail the comparison.
void TstAppKeyboard::accessKeysUniquePerTab_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("DRVCTRL") << "TabDrvCtrl1" << QStringList{"G", "S"};
    QTest::newRow("CHOPCONF") << "TabChopConf" << QStringList{"G", "S"};
    QTest::newRow("FTCONF") << "TabFtConf" << QStringList{"G", "S"};
    QTest::newRow("LWCSCONF") << "TabLwsConf" << QStringList{"G", "S"};
    QTest::newRow("DRVCONF") << "TabDrvConf" << QStringList{"G", "S"};
    QTest::newRow("DRVSTATUS") << "TabDrvStatus" << QStringList{"R"};
    QTest::newRow("Step/Dir") << "TabStepDir" << QStringList{"A", "D", "E", "P", "R", "S", "V"};
}

// An access key pressed on a tab reaches one control or menu only: no two controls of one tab
// and the menu bar share a key.
void TstAppKeyboard::accessKeysUniquePerTab()
{
    QFETCH(QString, tab);
    QFETCH(QStringList, keys);
    WindowFixture f;
    auto* sheet = f.control(tab);

    // The list serves two checks: first the tab's own letters against the table, then, with the
    // menu bar's entries added, the search for shared letters.
    QList<std::pair<QString, QString>> owners = AccessKeysUnder(sheet);
    QStringList tabKeys;
    for (const auto& [key, name] : owners)
        tabKeys << key;
    // The order in which child widgets are found follows the widget tree, not the alphabet, so
    // both sides are compared sorted.
    tabKeys.sort();
    QCOMPARE(tabKeys, keys);

    // The menus can be reached from whichever tab is on view, so their letters must differ from
    // those of the tab's controls as well.
    for (const QAction* menu : Widget<QMenuBar>(f.form, "MainMenu")->actions()) {
        QVERIFY2(!AccessKey(menu->text()).isEmpty(), qPrintable(menu->text()));
        owners.append({AccessKey(menu->text()), menu->text()});
    }
    // Starting the inner loop at i + 1 compares each pair once and no entry with itself. On
    // failure the message names both owners and the letter they share.
    for (qsizetype i = 0; i < owners.size(); ++i)
        for (qsizetype j = i + 1; j < owners.size(); ++j)
            QVERIFY2(owners[i].first != owners[j].first,
                     qPrintable(QStringLiteral("%1 and %2 share Alt+%3").arg(owners[i].second, owners[j].second, owners[i].first)));
}

// Checks the entries of each menu in the bar. A submenu is checked by its own entry only; the
// items inside it are not visited.
void TstAppKeyboard::menuItemsHaveUniqueAccessKeys()
{
    WindowFixture f;
    for (const QAction* bar : Widget<QMenuBar>(f.form, "MainMenu")->actions()) {
        // The list starts empty for each menu, since a letter only has to be unique among the
        // entries open at the same time. Two menus may use the same one.
        QStringList seen;
        for (const QAction* item : bar->menu()->actions()) {
            // A separator has no caption and would fail the check for a missing key.
            if (item->isSeparator())
                continue;
            const QString key = AccessKey(item->text());
            QVERIFY2(!key.isEmpty(), qPrintable(item->text()));
            QVERIFY2(!seen.contains(key), qPrintable(item->text()));
            seen << key;
        }
    }
}

// Alt+F opens File and its item's letter chooses it; Alt+I opens Interface.
void TstAppKeyboard::accessKeysOpenMenusAndChooseItems()
{
    WindowFixture f;
    Activate(f.form.get());
    Press(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(Widget<QMenu>(f.form, "MenuFile")->isVisible());
    // The open menu is now the popup that Press finds, so the plain letter is enough, without Alt.
    Press(Qt::Key_L);
    // The fixture records the title of the dialog asked for, which shows that the letter chose the
    // load item and not merely closed the menu.
    QTRY_COMPARE(f.asked, QStringList{"Load KVXQ74 configuration file"});
    QVERIFY(!Widget<QMenu>(f.form, "MenuFile")->isVisible());

    // File has closed by now. If it were still open, Press would send this key to it instead of to
    // the main window.
    Press(Qt::Key_I, Qt::AltModifier);
    QTRY_VERIFY(Widget<QMenu>(f.form, "MenuInterface")->isVisible());
    Press(Qt::Key_Escape);
    QTRY_VERIFY(!Widget<QMenu>(f.form, "MenuInterface")->isVisible());
}

// Alt+W opens View and P pauses the graph; Ctrl+P from a box that takes text resumes it.
void TstAppKeyboard::viewMenuPausesTheGraph()
{
    WindowFixture f;
    Activate(f.form.get());
    Press(Qt::Key_W, Qt::AltModifier);
    QTRY_VERIFY(Widget<QMenu>(f.form, "MenuView")->isVisible());
    Press(Qt::Key_P);
    QTRY_VERIFY(!Widget<QMenu>(f.form, "MenuView")->isVisible());
    // The item's check mark and the mark in the graph are checked together, so neither can change
    // without the other.
    QVERIFY(Action(f.form, "ItemViewPause")->isChecked() && GraphShowsPausedMark(f.form));

    Widget<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Widget<QWidget>(f.form, "TabLwsConf"));
    // The focus is put into a text box on purpose: the shortcut has to work there too and not be
    // swallowed as typing.
    Widget<TFloatSpinEdit>(f.form, "EditRSense")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!Action(f.form, "ItemViewPause")->isChecked() && !GraphShowsPausedMark(f.form));
    QVERIFY(f.errors.isEmpty());
}

// An empty name in the second column means that the port must fail to open. The names are the ones
// the test puts into its port inventory.
void TstAppKeyboard::portItemsChosenByNumber_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opened");
    QTest::newRow("Alt+I, O, 1: the first port, the board's") << int(Qt::Key_1) << "ttyACM0";
    QTest::newRow("Alt+I, O, 2: the second, not there") << int(Qt::Key_2) << "";
}

// The Interface > Open items are numbered, and the number chooses the item.
void TstAppKeyboard::portItemsChosenByNumber()
{
    QFETCH(int, key);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LiveWindow live;
    TFormEvalQ74Main& form = live.Window;
    // The link gives the board's terminal the name ttyACM0 in a temporary folder. No file is made
    // for ttyACM1, so opening that one has to fail.
    QVERIFY(QFile::link(QString::fromStdString(live.Board.SlavePath()), dir.filePath("ttyACM0")));
    const std::string directory = QFile::encodeName(dir.path() + '/').toStdString();
    // The inventory names ttyACM1 first, yet key 1 is expected to open ttyACM0: the numbers follow
    // the order in the menu, not the order of this list. The lambda refers to directory, which
    // therefore has to outlive the source.
    SetPortInventorySource([&directory] { return PortInventory{{"ttyACM1", "ttyACM0"}, {}, directory}; });
    // A failed check returns from the test early, so a guard takes the source back on every way
    // out. It is declared after directory and so runs before that string is destroyed.
    const auto restore = qScopeGuard([] { SetPortInventorySource({}); });
    Activate(&form);

    // Each step waits for its menu to be visible, because the next key goes to whichever popup is
    // open at that moment.
    Press(Qt::Key_I, Qt::AltModifier);
    QTRY_VERIFY(Widget<QMenu>(form, "MenuInterface")->isVisible());
    Press(Qt::Key_O);
    QTRY_VERIFY(Widget<QMenu>(form, "ItemInterfaceOpen")->isVisible());
    Press(Qt::Key(key));
    QTRY_VERIFY(!Widget<QMenu>(form, "ItemInterfaceOpen")->isVisible());

    // For the port that is not there, one message has to name it, the port has to stay closed and
    // the board must not have received a command.
    if (opened.isEmpty()) {
        QCOMPARE(live.Dialogs.size(), std::size_t{1});
        QVERIFY(live.Dialogs.front().Text.startsWith("Could not open port!\nttyACM1"));
        QVERIFY(!PortOpen(form));
        QCOMPARE(live.Board.ReceivedCount(), std::size_t{0});
        return;
    }
    QVERIFY(PortOpen(form));
    QCOMPARE(form.windowTitle(), "KVXQ74-EVAL - V1.06 - " + opened);
    // Commands arriving at the board show that the opened port really leads to it, beyond what the
    // window title claims.
    QVERIFY(live.WaitForCommands(25));
    QVERIFY(live.Dialogs.empty());
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
}

// The number is the span's index among the menu's items, which is also what the view reports. "5
// min" answers to M because 5 already belongs to "5 s".
void TstAppKeyboard::spanItemsChosenByTheirKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("span");
    QTest::newRow("5 min") << int(Qt::Key_M) << 4;
    QTest::newRow("5 s") << int(Qt::Key_5) << 1;
    QTest::newRow("20 s") << int(Qt::Key_2) << 2;
    QTest::newRow("60 s") << int(Qt::Key_6) << 3;
    QTest::newRow("every sample, from another span") << int(Qt::Key_E) << 0;
}

// Alt+W opens View, S its Span menu, and the item's key chooses that span.
void TstAppKeyboard::spanItemsChosenByTheirKeys()
{
    QFETCH(int, key);
    QFETCH(int, span);
    WindowFixture f;
    // Start on another span than the one the key chooses.
    QAction* other = SpanItems(f.form)[span == 0 ? 2 : 0];
    // Span 0 starts from item 2 and the others start from item 0. Without a real change, a key
    // that did nothing would pass unnoticed.
    other->trigger();
    QVERIFY(other->isChecked());
    Activate(f.form.get());
    Press(Qt::Key_W, Qt::AltModifier);
    QTRY_VERIFY(Widget<QMenu>(f.form, "MenuView")->isVisible());
    // The submenu becomes the active popup, so the next key goes to it and not to View.
    Press(Qt::Key_S);
    QTRY_VERIFY(f.form->findChild<QMenu*>(QStringLiteral("ItemViewSpan"))->isVisible());
    Press(Qt::Key(key));
    QTRY_VERIFY(!Widget<QMenu>(f.form, "MenuView")->isVisible());
    // The view and the menu are checked separately: the graph has to use the new span, and the
    // matching item has to carry the check mark.
    QCOMPARE(SpanOnView(f.form), span);
    QVERIFY(SpanItems(f.form)[std::size_t(span)]->isChecked());
    // Choosing a span must not pause the graph.
    QVERIFY(!GraphShowsPausedMark(f.form));
    QVERIFY(f.errors.isEmpty());
}

// Each row holds the letter pressed with Ctrl, the object name of the menu item and the title of
// the dialog that the item asks for.
void TstAppKeyboard::shortcutsTriggerTheirItems_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << "ItemFileLoad" << "Load KVXQ74 configuration file";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << "ItemFileSave" << "Save KVXQ74 configuration";
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << "ItemFileExport" << "Export KVXQ74 configuration";
}

void TstAppKeyboard::shortcutsTriggerTheirItems()
{
    QFETCH(int, key);
    QFETCH(QString, item);
    QFETCH(QString, dialog);
    WindowFixture f;
    // The menu shows the key beside the item.
    QCOMPARE(f.form->findChild<QAction*>(item)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(key)));
    Activate(f.form.get());
    // From a tab whose focused control takes text, and from another tab.
    Widget<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Widget<QWidget>(f.form, "TabLwsConf"));
    // The focus goes into the box only after its tab is on view, since a control on a hidden page
    // cannot take it.
    Widget<TFloatSpinEdit>(f.form, "EditRSense")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(f.asked, QStringList{dialog});
    Widget<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Widget<QWidget>(f.form, "TabStepDir"));
    Widget<QComboBox>(f.form, "CbMotorFullSteps")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key(key), Qt::ControlModifier);
    // The title appears twice after two presses, so each press asked for the dialog exactly once.
    QCOMPARE(f.asked, (QStringList{dialog, dialog}));
    QVERIFY(f.errors.isEmpty());
}

void TstAppKeyboard::exitShortcutClosesTheWindow()
{
    WindowFixture f;
    QCOMPARE(Action(f.form, "ItemFileExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    Activate(f.form.get());
    Press(Qt::Key_Q, Qt::ControlModifier);
    // Closing hides the form but does not destroy it, so the chart can still be asked on the next
    // line whether it has given up its bitmap.
    QVERIFY(!f.form->isVisible());
    QVERIFY(!f.form->Chart().Bitmap());
}

// Each row pairs a tab index with the object name of the control to focus. A named control must
// lie on the tab in its row, otherwise it is hidden and the focus never reaches it.
void TstAppKeyboard::escapeStopsTheMotorFromEveryTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focused");
    // Empty: the tab's first control that takes the focus.
    for (int tab = 0; tab < 7; ++tab)
        QTest::newRow(qPrintable(QStringLiteral("tab %1").arg(tab))) << tab << QString();
    QTest::newRow("in the decimal box") << 3 << "EditRSense";
    QTest::newRow("in the full-steps box") << 6 << "CbMotorFullSteps";
    QTest::newRow("on the Stop button") << 6 << "BtnStepDirStop";
}

// Escape does what the Step/Dir tab's Stop does, whichever tab is on view.
void TstAppKeyboard::escapeStopsTheMotorFromEveryTab()
{
    QFETCH(int, tab);
    QFETCH(QString, focused);
    LiveWindow live;
    TFormEvalQ74Main& form = live.Window;
    Activate(&form);
    // No port open: the Stop button is disabled and Escape sends nothing.
    Press(Qt::Key_Escape);
    QVERIFY(live.Open());
    Widget<QPushButton>(form, "BtnStepDirEnable")->click();
    // The velocity is set before Run, and the speed label is then expected to read 37.500. That
    // reading matters later: the 0.000 after Escape only means something if the motor was shown
    // turning before.
    Widget<evalq74::ui::IntSpinEdit>(form, "EditStepDirVelocity")->SetValue(2000);
    Widget<QPushButton>(form, "BtnStepDirRun")->click();
    // The speed shown follows the velocity commanded last.
    const QString running = Widget<evalq74::app::StaticText>(form, "StaticMotorRPM")->text();
    QCOMPARE(running, QString("37.500"));
    // This also covers the Escape pressed before the port was open: neither that key, nor opening
    // the port, nor starting the motor has sent a Stop.
    QCOMPARE(StopCount(live.Board), 0);

    Widget<QTabWidget>(form, "PageControl")->setCurrentIndex(tab);
    QWidget* sheet = Widget<QTabWidget>(form, "PageControl")->currentWidget();
    // FirstFocusable may return null and a misspelt name finds nothing; the check below catches
    // both.
    QWidget* control = focused.isEmpty() ? FirstFocusable(sheet) : form.findChild<QWidget*>(focused);
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    // The focus may also rest on a widget that names the control as its focus proxy, as the line
    // edit of an editable QComboBox does.
    QTRY_VERIFY(QApplication::focusWidget() == control || QApplication::focusWidget()->focusProxy() == control);
    Press(Qt::Key_Escape);
    // Exactly one Stop is expected, also in the row where the focus is on the Stop button itself.
    QCOMPARE(StopCount(live.Board), 1);
    QCOMPARE(Widget<evalq74::app::StaticText>(form, "StaticMotorRPM")->text(), QString("0.000"));
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
}

// An open list, a menu or a dialog closes on Escape; the motor goes on turning.
void TstAppKeyboard::escapeIsLeftToOpenListsMenusAndDialogs()
{
    // The motor keeps running through the whole test, and the Stop count is compared after each
    // Escape. The order is list, menu, menu bar, dialog and finally the bare window, where Escape
    // has to work again.
    LiveWindow live;
    TFormEvalQ74Main& form = live.Window;
    Activate(&form);
    QVERIFY(live.Open());
    Widget<QPushButton>(form, "BtnStepDirEnable")->click();
    Widget<evalq74::ui::IntSpinEdit>(form, "EditStepDirVelocity")->SetValue(2000);
    Widget<QPushButton>(form, "BtnStepDirRun")->click();
    const QString running = Widget<evalq74::app::StaticText>(form, "StaticMotorRPM")->text();
    QCOMPARE(running, QString("37.500"));

    Widget<QTabWidget>(form, "PageControl")->setCurrentWidget(Widget<QWidget>(form, "TabChopConf"));
    Widget<QComboBox>(form, "CbChopConfTbl")->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), Widget<QComboBox>(form, "CbChopConfTbl"));
    // Alt+Down opens the list of a focused combo box.
    Press(Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    Press(Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(StopCount(live.Board), 0);

    Press(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(Widget<QMenu>(form, "MenuFile")->isVisible());
    Press(Qt::Key_Escape);
    QTRY_VERIFY(!Widget<QMenu>(form, "MenuFile")->isVisible());
    QCOMPARE(StopCount(live.Board), 0);
    // The menu bar still shows File chosen; the next Escape leaves it for the list again.
    QCOMPARE(QApplication::focusWidget(), Widget<QMenuBar>(form, "MainMenu"));
    Press(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), Widget<QComboBox>(form, "CbChopConfTbl"));
    QCOMPARE(StopCount(live.Board), 0);

    // The dialog is shown with show() and not exec(), which would block here in its own loop until
    // someone closed it.
    QDialog dialog(&form);
    dialog.setModal(true);
    dialog.show();
    // Press sends its key to the active window, so the dialog has to be active first; otherwise
    // Escape would reach the main window and stop the motor.
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    Press(Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(StopCount(live.Board), 0);
    // The speed label still reads what it did at the start, so no Escape so far has changed the
    // motion.
    QCOMPARE(Widget<evalq74::app::StaticText>(form, "StaticMotorRPM")->text(), running);

    // This last Escape proves that the key still stops the motor. Without it, a key that had gone
    // dead would satisfy all the zero counts above.
    Activate(&form);
    Press(Qt::Key_Escape);
    QCOMPARE(StopCount(live.Board), 1);
}

void TstAppKeyboard::fullStepsTypedIntoTheFocusedBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("rps");
    // 300 full steps, 256 microsteps, 51200 pps: 1 rps; so 60 steps give 5 rps.
    QTest::newRow("letter between digits") << "6a0" << "60" << "5.000";
    // Refused characters are dropped one at a time while the digits around them stay, so these
    // seven keys leave "60".
    QTest::newRow("sign, point and blank") << "6 a-.0" << "60" << "5.000";
    // Inline completion would show "600" and compute with "60".
    QTest::newRow("start of an item") << "60" << "60" << "5.000";
    // With the other values fixed, the speed is inversely proportional to the steps: 6 gives
    // 50.000, 60 gives 5.000 and 600 gives 0.500.
    QTest::newRow("one digit") << "6" << "6" << "50.000";
    QTest::newRow("a whole item") << "600" << "600" << "0.500";
}

// Keys typed into the focused box pass the key filter; what the box shows is what the speed
// is computed with and what File > Save writes.
void TstAppKeyboard::fullStepsTypedIntoTheFocusedBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, rps);
    QTemporaryDir dir;
    WindowFixture f;
    // The driver state is set directly, so the speed can be computed without a board. It is set
    // before typing because the label is read right afterwards.
    f.form->DriverState().MotorMicroSteps = 256;
    f.form->DriverState().ActualVelocity = 51200;
    Activate(f.form.get());
    Widget<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Widget<QWidget>(f.form, "TabStepDir"));
    QComboBox* box = Widget<QComboBox>(f.form, "CbMotorFullSteps");
    box->setFocus(Qt::TabFocusReason);
    // The box starts with text of its own, which would otherwise mix with the typed digits.
    box->lineEdit()->clear();

    Type(typed);
    QCOMPARE(box->lineEdit()->text(), shown);
    QCOMPARE(box->currentText(), shown);
    // Inline completion leaves the part it added selected, so a selection here would mean that the
    // box had completed the entry.
    QVERIFY(!box->lineEdit()->hasSelectedText());
    QCOMPARE(Widget<evalq74::app::StaticText>(f.form, "StaticMotorRPS")->text(), rps);

    // This is the file name the save dialog will be answered with, so it has to be set before
    // Ctrl+S.
    f.answer = dir.filePath("typed.Q74");
    Press(Qt::Key_S, Qt::ControlModifier);
    const QByteArray saved = ReadAll(*f.answer);
    // The line ends on both sides belong to the pattern: without the last one, "Fullsteps=60"
    // would also match a saved "Fullsteps=600".
    QVERIFY2(saved.contains("\r\nFullsteps=" + shown.toLatin1() + "\r\n"), saved.constData());
}

void TstAppKeyboard::fullStepsPasteKeepsTheDigits_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Key and modifiers are stored as plain int and turned back into the Qt types when the key is
    // pressed.
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
}

void TstAppKeyboard::fullStepsPasteKeepsTheDigits()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    WindowFixture f;
    Activate(f.form.get());
    Widget<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Widget<QWidget>(f.form, "TabStepDir"));
    QComboBox* box = Widget<QComboBox>(f.form, "CbMotorFullSteps");
    box->setFocus(Qt::TabFocusReason);
    box->lineEdit()->setText(QStringLiteral("1"));
    // With the cursor behind the "1", the paste of "6a-.0 steps" may add only 6 and 0. That gives
    // "160" and moves the cursor from 1 to 3, just behind the pasted digits.
    box->lineEdit()->setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("6a-.0 steps"));

    Press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(box->currentText(), QStringLiteral("160"));
    QCOMPARE(box->lineEdit()->cursorPosition(), 3);
}

void TstAppKeyboard::fullStepsEditingShortcuts_data()
{
    // Keys pressed into the box holding "300" with the cursor at its end: a name from the
    // table below, else characters typed one by one.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Ctrl+A, Backspace") << QStringList{"Ctrl+A", "Backspace"} << "";
    QTest::newRow("Ctrl+A, 6, 0") << QStringList{"Ctrl+A", "60"} << "60";
    // The letter is refused and the 6 is accepted, so "6" is all that remains of the selected
    // "300".
    QTest::newRow("Ctrl+A, letter, 6") << QStringList{"Ctrl+A", "a6"} << "6";
    QTest::newRow("Shift+Home, 6") << QStringList{"Shift+Home", "6"} << "6";
    QTest::newRow("Shift+Left, Backspace") << QStringList{"Shift+Left", "Backspace"} << "30";
    QTest::newRow("Home, 1") << QStringList{"Home", "1"} << "1300";
    // Removing the 3 leaves "00": the box keeps leading zeros as text and does not turn them into
    // a number.
    QTest::newRow("Home, Delete") << QStringList{"Home", "Delete"} << "00";
    QTest::newRow("Home, End, 9") << QStringList{"Home", "End", "9"} << "3009";
    QTest::newRow("Ctrl+A, Ctrl+C, End, Ctrl+V") << QStringList{"Ctrl+A", "Ctrl+C", "End", "Ctrl+V"} << "300300";
    // Cutting empties the box and each paste puts "300" back at the cursor, hence "300300".
    QTest::newRow("Ctrl+A, Ctrl+X, Ctrl+V twice") << QStringList{"Ctrl+A", "Ctrl+X", "Ctrl+V", "Ctrl+V"} << "300300";
    QTest::newRow("Backspace, Ctrl+Z") << QStringList{"Backspace", "Ctrl+Z"} << "300";
}

void TstAppKeyboard::fullStepsEditingShortcuts()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    // A row's entry that is missing from this map is typed as text, letter by letter. A new key
    // name used in the rows has to be added here too.
    const QMap<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named{
        {"Ctrl+A", {Qt::Key_A, Qt::ControlModifier}},   {"Ctrl+C", {Qt::Key_C, Qt::ControlModifier}},
        {"Ctrl+X", {Qt::Key_X, Qt::ControlModifier}},   {"Ctrl+V", {Qt::Key_V, Qt::ControlModifier}},
        {"Ctrl+Z", {Qt::Key_Z, Qt::ControlModifier}},   {"Backspace", {Qt::Key_Backspace, Qt::NoModifier}},
        {"Delete", {Qt::Key_Delete, Qt::NoModifier}},   {"Home", {Qt::Key_Home, Qt::NoModifier}},
        {"End", {Qt::Key_End, Qt::NoModifier}},         {"Shift+Home", {Qt::Key_Home, Qt::ShiftModifier}},
        {"Shift+Left", {Qt::Key_Left, Qt::ShiftModifier}},
    };
    WindowFixture f;
    Activate(f.form.get());
    Widget<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Widget<QWidget>(f.form, "TabStepDir"));
    QComboBox* box = Widget<QComboBox>(f.form, "CbMotorFullSteps");
    box->setFocus(Qt::TabFocusReason);
    box->lineEdit()->setText(QStringLiteral("300"));
    box->lineEdit()->setCursorPosition(3);
    // The clipboard is shared by the whole program, so text left by the paste test could otherwise
    // turn up here.
    QApplication::clipboard()->clear();

    for (const QString& key : keys) {
        if (named.contains(key))
            Press(named[key].first, named[key].second);
        else
            Type(key);
    }
    QCOMPARE(box->currentText(), shown);
}

void TstAppKeyboard::rsenseShowsTheStartAfterAStep_data()
{
    QTest::addColumn<bool>("byArrowButton");
    QTest::newRow("Up key") << false;
    QTest::newRow("up arrow button") << true;
}

// The box is narrower than its twelve decimals: after a step it shows "0.175...", not "...000000".
void TstAppKeyboard::rsenseShowsTheStartAfterAStep()
{
    QFETCH(bool, byArrowButton);
    WindowFixture f;
    Activate(f.form.get());
    Widget<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Widget<QWidget>(f.form, "TabLwsConf"));
    TFloatSpinEdit* box = Widget<TFloatSpinEdit>(f.form, "EditRSense");
    // The start has to be in view before the step as well, so the check at the end tests that the
    // step kept it there.
    QCOMPARE(box->cursorPosition(), 0);
    box->setFocus(Qt::TabFocusReason);
    // The arrow button and the Up key are two ways to the same step, and both have to leave the
    // same text and cursor.
    if (byArrowButton)
        QTest::mouseClick(box->Button()->UpButton(), Qt::LeftButton);
    else
        Press(Qt::Key_Up);
    QCOMPARE(box->text(), QStringLiteral("0.175000000000"));
    // A line edit scrolls to keep its cursor visible, so cursor position 0 means that the
    // beginning of the number is on view.
    QCOMPARE(box->cursorPosition(), 0);
}

void TstAppKeyboard::rsenseShowsTheStartAfterLoad()
{
    QTemporaryDir dir;
    WindowFixture f;
    // The same path is used to write the file and to answer the load dialog, so Ctrl+O reads
    // exactly what is written on the next line.
    f.answer = dir.filePath("rsense.Q74");
    WriteAll(*f.answer, "[Special]\r\nRsense=0.22\r\n");
    Activate(f.form.get());
    Widget<QTabWidget>(f.form, "PageControl")->setCurrentWidget(Widget<QWidget>(f.form, "TabLwsConf"));
    Press(Qt::Key_O, Qt::ControlModifier);
    // The file says 0.22 and the box fills it up to twelve decimals. Writing such a long text
    // would normally leave the cursor at its end, so the position is checked next.
    QCOMPARE(Widget<TFloatSpinEdit>(f.form, "EditRSense")->text(), QStringLiteral("0.220000000000"));
    QCOMPARE(Widget<TFloatSpinEdit>(f.form, "EditRSense")->cursorPosition(), 0);
}

// Creates the application object and runs the slots. The include below is needed because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstAppKeyboard)
#include "tst_app_keyboard.moc"

