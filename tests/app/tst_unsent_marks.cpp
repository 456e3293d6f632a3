// The marks of unsent edits through the window on the simulated board: the opening's reads, a
// change by keys, Get, Set, and a file loaded with no port open.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "config/parameter_map.h"
#include "ui/int_spin_edit.h"
#include "status/readable_colour.h"
#include "tests/support/named_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace evalq74::test;

using namespace evalq74::config;

namespace {

QTabWidget &pages(TFormEvalQ74Main &window) { return *window.findChild<QTabWidget *>(QStringLiteral("PageControl")); }

// The register controls whose mark shows.
QStringList markedControls(TFormEvalQ74Main &window)
{
    QStringList marked;
    for (const QWidget *mark : window.findChildren<QWidget *>())
        if (mark->objectName().startsWith(u"UnsentMark") && !mark->isHidden())
            marked << mark->objectName().mid(10);
    marked.sort();
    return marked;
}

// The tabs in the mark's colour.
QStringList markedTabs(TFormEvalQ74Main &window)
{
    QStringList marked;
    const QTabBar *bar = pages(window).tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabTextColor(i).isValid())
            marked << bar->tabText(i);
    return marked;
}

QStringList everyRegisterControl()
{
    QStringList all;
    for (const auto &field : ParameterMap)
        all << QString::fromLatin1(field.control.data(), qsizetype(field.control.size()));
    all.sort();
    return all;
}

} // namespace

class TestUnsentMarks : public QObject
{
    Q_OBJECT
private slots:
    void init() { evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog &) { return answer; }); }
    void cleanup() { evalq74::app::SetFileDialogAnswerer({}); }
    void getChangeSetLoad();

private:
    std::optional<QString> answer;
};

void TestUnsentMarks::getChangeSetLoad()
{
    LiveWindow live;
    TFormEvalQ74Main &window = live.Window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(markedControls(window), QStringList());
    QVERIFY(live.Open());
    QCOMPARE(markedControls(window), QStringList());
    QCOMPARE(markedTabs(window), QStringList());

    // A change by keys marks the control and its tab; going back to the board's value clears both.
    pages(window).setCurrentWidget(Widget<QWidget>(window, "TabChopConf"));
    Widget<QComboBox>(window, "CbChopConfCSync")->setFocus();
    QTest::keyClick(Widget<QComboBox>(window, "CbChopConfCSync"), Qt::Key_Down);
    QCOMPARE(Widget<QComboBox>(window, "CbChopConfCSync")->currentIndex(), 1);
    QCOMPARE(markedControls(window), QStringList{"CbChopConfCSync"});
    QCOMPARE(markedTabs(window), QStringList{"CHOPCONF"});
    QTest::keyClick(Widget<QComboBox>(window, "CbChopConfCSync"), Qt::Key_Up);
    QCOMPARE(markedControls(window), QStringList());
    QCOMPARE(markedTabs(window), QStringList());

    // Typed into a spin box: marked while it differs; Get brings the board's value back.
    const int boardHyst = Widget<evalq74::ui::IntSpinEdit>(window, "EditChopConfHyst")->Value();
    QVERIFY(boardHyst != 42);
    auto *hystEdit = Widget<evalq74::ui::IntSpinEdit>(window, "EditChopConfHyst")->findChild<QLineEdit *>();
    Widget<evalq74::ui::IntSpinEdit>(window, "EditChopConfHyst")->setFocus();
    QTest::keyClick(hystEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(hystEdit, QStringLiteral("42"));
    QCOMPARE(markedControls(window), QStringList{"EditChopConfHyst"});
    QTest::keyClick(Widget<QComboBox>(window, "CbChopConfCSync"), Qt::Key_Down);
    QCOMPARE(markedControls(window), (QStringList{"CbChopConfCSync", "EditChopConfHyst"}));
    Widget<QPushButton>(window, "BtnChopConfGet")->click();
    QCOMPARE(Widget<evalq74::ui::IntSpinEdit>(window, "EditChopConfHyst")->Value(), boardHyst);
    QCOMPARE(markedControls(window), QStringList());
    QCOMPARE(markedTabs(window), QStringList());

    // Set sends the edit: no mark, and a Get after it finds the same value.
    QTest::keyClick(Widget<QComboBox>(window, "CbChopConfCSync"), Qt::Key_Down);
    pages(window).setCurrentWidget(Widget<QWidget>(window, "TabDrvConf"));
    Widget<QComboBox>(window, "CbDrvConfSLPH")->setFocus();
    QTest::keyClick(Widget<QComboBox>(window, "CbDrvConfSLPH"), Qt::Key_Down);
    QCOMPARE(markedTabs(window), (QStringList{"CHOPCONF", "DRVCONF"}));
    Widget<QPushButton>(window, "BtnChopConfSet")->click();
    QCOMPARE(markedControls(window), QStringList{"CbDrvConfSLPH"});
    QCOMPARE(markedTabs(window), QStringList{"DRVCONF"});
    Widget<QPushButton>(window, "BtnChopConfGet")->click();
    QCOMPARE(Widget<QComboBox>(window, "CbChopConfCSync")->currentIndex(), 1);
    QCOMPARE(markedTabs(window), QStringList{"DRVCONF"});

    // A file loaded with no port open: every loaded control and every register tab is marked,
    // even where the value equals the board's; the next opening's reads clear them all.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    answer = dir.filePath(QStringLiteral("board.Q74"));
    Action(window, "ItemFileSave")->trigger();
    QVERIFY(QFile::exists(*answer));
    Action(window, "ItemInterfaceClose")->trigger();
    QVERIFY(!Action(window, "ItemInterfaceClose")->isEnabled());
    Action(window, "ItemFileLoad")->trigger();
    QCOMPARE(markedControls(window), everyRegisterControl());
    QCOMPARE(markedTabs(window), (QStringList{"DRVCTRL", "CHOPCONF", "FTCONF", "LWCSCONF", "DRVCONF"}));
    QVERIFY(live.Open());
    QCOMPARE(markedControls(window), QStringList());
    QCOMPARE(markedTabs(window), QStringList());

    // Loaded with the port open, the file goes to the board at once: nothing stays marked.
    Action(window, "ItemFileLoad")->trigger();
    QCOMPARE(markedControls(window), QStringList());

    // On a dark theme the tab's mark stays readable.
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(50, 50, 50));
    window.setPalette(dark);
    QTest::keyClick(Widget<QComboBox>(window, "CbDrvConfSLPH"), Qt::Key_Up);
    const QColor tabMark = pages(window).tabBar()->tabTextColor(pages(window).indexOf(Widget<QWidget>(window, "TabDrvConf")));
    QVERIFY(tabMark.isValid());
    QVERIFY2(evalq74::status::ContrastRatio(tabMark, QColor(50, 50, 50)) >= evalq74::status::MinimumContrast, qPrintable(tabMark.name()));
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join(u'\n')));
}

QTEST_MAIN(TestUnsentMarks)
#include "tst_unsent_marks.moc"

