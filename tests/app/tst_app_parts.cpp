// The window's small parts: the error report and its guard, the file-dialog seam and filter
// conversion, the integer spin box rules and the feature page's address.
#include "app/app_resources.h"
#include "app/error_guard.h"
#include "app/file_dialogs.h"
#include "link/board_error.h"
#include "ui/int_spin_edit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

using namespace evalq74::link;
using namespace evalq74::ui;

// Tests free functions and single widgets without building the main window. The error reporter and
// the file dialog answerer are hooks shared by the whole program, so a test that sets one clears
// it again with an empty value. The test of the real message box depends on this, since it needs
// the reporter to be unset.
class TstAppParts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot with this name once, before the other tests.
    void initTestCase();

    void errorReportText_data();
    void errorReportText();
    void innermostMessage_data();
    void innermostMessage();
    void guardReportsAndStops_data();
    void guardReportsAndStops();
    void guardedConnectionKeepsEventLoopRunning();
    void realReportIsModalBoxWithTitleIconAndOk();
    void errorsWhileAReportIsOpenDoNotStack();

    void qtNameFilters_data();
    void qtNameFilters();
    void defaultExtension_data();
    void defaultExtension();
    void dialogAnsweredThroughSeam_data();
    void dialogAnsweredThroughSeam();

    void spinValueFromText_data();
    void spinValueFromText();
    void spinSetValueClamps_data();
    void spinSetValueClamps();
    void spinArrowsStepByOne_data();
    void spinArrowsStepByOne();
    void spinTextLeftInvalidBecomesMinimum();

    void featurePageAddress_data();
    void featurePageAddress();
};

void TstAppParts::initTestCase()
{
    // The message box test compares the window title with this name.
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
}

// A full stop is added only if the last character's code lies above that of '.', which is 46. So
// 'r' (114) and '2' (50) gain one, while '!' (33) and ')' (41) do not. An empty message has no
// last character and stays as it is.
void TstAppParts::errorReportText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in a letter: full stop added") << "Range check error" << "Range check error.";
    QTest::newRow("ends in '!': unchanged") << "The board does not respond!" << "The board does not respond!";
    QTest::newRow("ends in '.': unchanged") << "Done." << "Done.";
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("ends in a digit (code above '.')") << "Error 42" << "Error 42.";
    QTest::newRow("ends in '/' (47, just above)") << "a/" << "a/.";
    QTest::newRow("ends in '-' (45, just below)") << "a-" << "a-";
    QTest::newRow("ends in a blank (below)") << "trailing " << "trailing ";
    QTest::newRow("ends in ')' (below)") << "x (y)" << "x (y)";
    QTest::newRow("ends in a non-ASCII letter") << QStringLiteral("2µ") << QStringLiteral("2µ.");
}

void TstAppParts::errorReportText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(evalq74::app::ErrorReportText(message), shown);
}

// The depth is the number of wrappers around the innermost error; 0 means that it is thrown bare.
void TstAppParts::innermostMessage_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("plain error") << 0;
    QTest::newRow("one level nested") << 1;
    QTest::newRow("three levels nested") << 3;
}

void TstAppParts::innermostMessage()
{
    QFETCH(int, depth);
    // The lambda calls itself, so it needs a named std::function that it can capture by reference.
    // Depth 3 yields "outer 3" around "outer 2" around "outer 1" around "innermost".
    std::function<void(int)> raise = [&raise](int level) {
        if (level == 0)
            throw BoardError("innermost");
        try {
            raise(level - 1);
        } catch (...) {
            // This has to be called inside the catch block, because it stores the exception being
            // handled as the nested one.
            std::throw_with_nested(std::runtime_error("outer " + std::to_string(level)));
        }
    };
    try {
        raise(depth);
        QFAIL("nothing raised");
    } catch (const std::exception& error) {
        // The error is caught by reference, which keeps the nested part; a copy as std::exception
        // would lose it.
        QCOMPARE(evalq74::app::InnermostMessage(error), QStringLiteral("innermost"));
    }
}

// The number selects a branch of the switch in the test, and 3 falls to its default. The expected
// texts already include the full stop that the report adds.
void TstAppParts::guardReportsAndStops_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("report");
    QTest::newRow("board error") << 0 << "The board does not respond!";
    QTest::newRow("error ending in a letter") << 1 << "File not found.";
    QTest::newRow("nested: the innermost is shown") << 2 << "The board does not respond!";
    QTest::newRow("not a std::exception") << 3 << "Unknown error.";
}

void TstAppParts::guardReportsAndStops()
{
    QFETCH(int, kind);
    QFETCH(QString, report);
    QStringList reports;
    // The reporter refers to the local list, so it has to be removed before the test returns.
    evalq74::app::SetErrorReporter([&reports](const QString& text) { reports << text; });
    bool after = false;
    // Guarded wraps the handler and returns something callable; nothing runs until it is called
    // below.
    auto handler = evalq74::app::Guarded([kind, &after] {
        switch (kind) {
        case 0:
            throw BoardError(BoardNoResponseMessage);
        case 1:
            throw std::runtime_error("File not found");
        case 2:
            try {
                throw BoardError(BoardNoResponseMessage);
            } catch (...) {
                // The wrapper's own text must not be reported: only the board error inside it is
                // what the user should see.
                std::throw_with_nested(std::runtime_error("while reading DRVCTRL"));
            }
            break;
        default:
            // An int carries no message, so the guard has to fall back on a fixed text.
            throw 42;
        }
        after = true;
    });
    // An exception that got out of this call would fail the test, so reaching the next line
    // already shows that the guard held it back.
    handler();
    evalq74::app::SetErrorReporter({});
    QCOMPARE(reports, QStringList{report});
    // The flag is set only by the handler's last statement, so false means that the error ended
    // the handler where it was raised.
    QVERIFY(!after);
}

void TstAppParts::guardedConnectionKeepsEventLoopRunning()
{
    QStringList reports;
    evalq74::app::SetErrorReporter([&reports](const QString& text) { reports << text; });
    QPushButton button;
    int clicks = 0;
    // The handler throws on each click. An exception must not travel through Qt's event loop, so
    // the guard has to stop it inside the slot.
    connect(&button, &QPushButton::clicked, &button, evalq74::app::Guarded([&clicks] {
        ++clicks;
        throw BoardError("Out of range");
    }));
    // Events queued behind the failing handler still run.
    bool laterEventRan = false;
    // Both timers have zero delay and fire only once the event loop runs, in the wait below: first
    // the click that fails, then the flag.
    QTimer::singleShot(0, &button, [&button] { button.click(); });
    QTimer::singleShot(0, &button, [&laterEventRan] { laterEventRan = true; });
    QTRY_VERIFY(laterEventRan);
    // A second click shows that the failure did not break the connection; hence two clicks and two
    // reports.
    button.click();
    evalq74::app::SetErrorReporter({});
    QCOMPARE(clicks, 2);
    QCOMPARE(reports, (QStringList{"Out of range.", "Out of range."}));
}

void TstAppParts::realReportIsModalBoxWithTitleIconAndOk()
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
    // The box blocks in its own loop; inspect it from there and press OK.
    QTimer::singleShot(0, [&] {
        // The box is created inside the guard and no pointer to it is handed out, so it has to be
        // searched for among the top-level windows.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = box->standardButtons();
                modal = box->isModal();
                // The values are copied out first, because this click closes the box and lets the
                // guarded call below return.
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    // The timer had to be started before this line, since the call blocks until the box is closed.
    // No reporter is set, so the real box appears.
    evalq74::app::Guarded([] { throw BoardError("Invalid floating point operation"); })();
    QCOMPARE(title, QStringLiteral("KVXQ74 Eval"));
    QCOMPARE(text, QStringLiteral("Invalid floating point operation."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(modal);
}

void TstAppParts::errorsWhileAReportIsOpenDoNotStack()
{
    QStringList reports;
    // While the first report is open, a ticking handler keeps failing.
    evalq74::app::SetErrorReporter([&reports](const QString& text) {
        // The reporter fails a hundred times more while it is itself still running. Were those
        // errors reported, each would call the reporter again and the nesting would not end.
        reports << text;
        for (int tick = 0; tick < 100; ++tick)
            evalq74::app::Guarded([] { throw BoardError("Tick failed"); })();
    });
    evalq74::app::Guarded([] { throw BoardError(BoardNoResponseMessage); })();
    // Once it is closed, the next error is reported again.
    evalq74::app::Guarded([] { throw BoardError("Later"); })();
    evalq74::app::SetErrorReporter({});
    // Two entries remain: the hundred nested errors were dropped, not kept for later, and the
    // guard reports again once the first report has returned.
    QCOMPARE(reports, (QStringList{"The board does not respond!", "Later."}));
}

// The filter alternates between text and pattern, split at '|'. Patterns separated by ';' become
// separated by blanks, "*.*" becomes "*" so that names without a dot match too, and the pattern is
// added to the text only where the text lacks it.
void TstAppParts::qtNameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("configuration") << "KVXQ74 configuration files (*.Q74)|*.Q74|All files (*.*)|*.*"
                                   << QStringList{"KVXQ74 configuration files (*.Q74)", "All files (*)"};
    QTest::newRow("export") << "C files (*.c)|*.c|All files (*.*)|*.*" << QStringList{"C files (*.c)", "All files (*)"};
    QTest::newRow("text without its patterns") << "Logs|*.log" << QStringList{"Logs (*.log)"};
    QTest::newRow("several patterns") << "Sources|*.c;*.h" << QStringList{"Sources (*.c *.h)"};
    QTest::newRow("odd piece without pattern is left out") << "Logs|*.log|Dangling" << QStringList{"Logs (*.log)"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TstAppParts::qtNameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(evalq74::app::QtNameFilters(filter), expected);
}

// The extension is added only if the last part of the path has none, with or without a leading dot
// in the setting. In "/tmp/v1.2/board" the dot belongs to a folder, so ".Q74" is still added.
void TstAppParts::defaultExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    QTest::newRow("added") << "/tmp/board" << "Q74" << "/tmp/board.Q74";
    QTest::newRow("leading dot of the extension") << "/tmp/run" << ".log" << "/tmp/run.log";
    QTest::newRow("own extension kept") << "/tmp/regs.h" << "c" << "/tmp/regs.h";
    QTest::newRow("dot in a folder is no extension") << "/tmp/v1.2/board" << "Q74" << "/tmp/v1.2/board.Q74";
    QTest::newRow("no default extension") << "/tmp/board" << "" << "/tmp/board";
    QTest::newRow("empty name stays empty") << "" << "Q74" << "";
}

void TstAppParts::defaultExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QCOMPARE(evalq74::app::WithDefaultExtension(name, extension), expected);
}

void TstAppParts::dialogAnsweredThroughSeam_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("OK: extension added") << true << "/tmp/settings" << true << "/tmp/settings.Q74";
    // An accepted dialog without a name gives nothing to save to, so it has to report false and
    // leave the earlier name alone.
    QTest::newRow("OK with an empty name counts as cancel") << true << "" << false << "/tmp/previous.Q74";
    QTest::newRow("Cancel keeps the previous name") << false << "" << false << "/tmp/previous.Q74";
}

void TstAppParts::dialogAnsweredThroughSeam()
{
    QFETCH(bool, answer);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, fileName);
    evalq74::app::FileDialog dialog(evalq74::app::FileDialog::Kind::Save, QStringLiteral("Save KVXQ74 configuration"),
                       QStringLiteral("KVXQ74 configuration files (*.Q74)|*.Q74"), QStringLiteral("Q74"), {});
    // A name is set beforehand so that the test can see whether a cancelled dialog leaves it
    // untouched.
    dialog.FileName = QStringLiteral("/tmp/previous.Q74");
    QString seenTitle;
    // The answerer takes the place of the dialog on screen: no value means Cancel, and a string is
    // the name typed before OK.
    evalq74::app::SetFileDialogAnswerer([&](const evalq74::app::FileDialog& asked) -> std::optional<QString> {
        seenTitle = asked.Title;
        if (!answer)
            return std::nullopt;
        return typed;
    });
    const bool result = dialog.Execute();
    evalq74::app::SetFileDialogAnswerer({});
    // The answerer received the dialog itself, so a test can tell from the title which one was
    // asked.
    QCOMPARE(seenTitle, dialog.Title);
    QCOMPARE(result, accepted);
    QCOMPARE(dialog.FileName, fileName);
}

// Text that is not a complete 32-bit integer reads as the minimum: 2147483648 is one above the
// largest int and gives 0 here. A valid number outside the range is returned unchanged.
void TstAppParts::spinValueFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("value");
    QTest::newRow("whole number") << "42" << 0 << 42;
    QTest::newRow("negative") << "-17" << -64 << -17;
    QTest::newRow("leading plus") << "+5" << 0 << 5;
    QTest::newRow("empty reads as minimum") << "" << -64 << -64;
    QTest::newRow("lone minus reads as minimum") << "-" << -64 << -64;
    QTest::newRow("letters read as minimum") << "abc" << 3 << 3;
    QTest::newRow("decimal reads as minimum") << "1.5" << 0 << 0;
    QTest::newRow("beyond 32 bits reads as minimum") << "2147483648" << 0 << 0;
    QTest::newRow("32-bit extreme") << "-2147483648" << std::numeric_limits<int>::min() << std::numeric_limits<int>::min();
    QTest::newRow("out of range is not clamped on reading") << "99" << 0 << 99;
}

void TstAppParts::spinValueFromText()
{
    QFETCH(QString, text);
    QFETCH(int, minimum);
    QFETCH(int, value);
    QCOMPARE(IntSpinEdit::ValueFromText(text, minimum), value);
    // The box reads its own text the same way.
    IntSpinEdit box(minimum, minimum == std::numeric_limits<int>::min() ? 0 : 63);
    // The box ends at 63 in the row with "99", so reading 99 back shows that the box does not
    // clamp what is typed either.
    box.SetText(text);
    QCOMPARE(box.Value(), value);
}

// The value is passed as 64 bits, so a number too big for int can be handed over and cut to the
// nearest limit: 10'000'000'000 becomes 131000 in a range of -131000 to 131000.
void TstAppParts::spinSetValueClamps_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<qint64>("set");
    QTest::addColumn<QString>("text");
    QTest::newRow("inside") << 0 << 63 << qint64(17) << "17";
    QTest::newRow("above the maximum") << 0 << 63 << qint64(64) << "63";
    QTest::newRow("below the minimum") << -64 << 63 << qint64(-65) << "-64";
    QTest::newRow("64-bit value clamped") << -131000 << 131000 << qint64(10'000'000'000) << "131000";
    QTest::newRow("full 32-bit range") << std::numeric_limits<int>::min() << std::numeric_limits<int>::max()
                                       << qint64(std::numeric_limits<int>::min()) << "-2147483648";
}

void TstAppParts::spinSetValueClamps()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(qint64, set);
    QFETCH(QString, text);
    IntSpinEdit box(minimum, maximum);
    box.SetValue(set);
    QCOMPARE(box.text(), text);
    // The text is read back as a number, so both ways of asking the box have to agree after
    // clamping.
    QCOMPARE(box.Value(), text.toInt());
}

// The test uses a box from 0 to 15, so the rows starting at 15 and 0 press against its limits. The
// value has to stay there and not wrap to the other end.
void TstAppParts::spinArrowsStepByOne_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("up") << 5 << int(Qt::Key_Up) << 6;
    QTest::newRow("down") << 5 << int(Qt::Key_Down) << 4;
    QTest::newRow("up at the maximum stays") << 15 << int(Qt::Key_Up) << 15;
    QTest::newRow("down at the minimum stays") << 0 << int(Qt::Key_Down) << 0;
}

void TstAppParts::spinArrowsStepByOne()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    IntSpinEdit box(0, 15);
    box.SetValue(start);
    // The key is sent straight to the box, so it needs neither to be shown nor to have the focus.
    QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(box.Value(), expected);
    QCOMPARE(box.text(), QString::number(expected));
}

void TstAppParts::spinTextLeftInvalidBecomesMinimum()
{
    // Every box starts at 0, also one whose range starts below it.
    IntSpinEdit box(-64, 63);
    QCOMPARE(box.Value(), 0);
    box.SetValue(20);
    // Emptying the text makes the box read as its minimum at once, before the edit has ended; the
    // earlier 20 is gone.
    box.SetText(QString());
    QCOMPARE(box.Value(), -64);
    // Ending the edit shows what the box reads, rather than reviving the old value.
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.text(), QStringLiteral("-64"));
    QCOMPARE(box.Value(), -64);
    // Setting the value it already holds still rewrites stale text.
    box.SetText(QStringLiteral("-"));
    // The text "-" already reads as -64, so the value does not change here. A box that skipped
    // equal values would go on showing the lone minus.
    box.SetValue(-64);
    QCOMPARE(box.text(), QStringLiteral("-64"));
}

// "installed" and "source" are marks, not addresses: the real paths depend on a temporary folder
// and are filled in by the test. The rows give the order of choice: setting, installed page,
// source tree page, then an empty address.
void TstAppParts::featurePageAddress_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<bool>("installedPage");
    QTest::addColumn<bool>("sourcePage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("setting wins") << "https://example.org/feature" << true << true << "https://example.org/feature";
    QTest::newRow("installed page first") << "" << true << true << "installed";
    QTest::newRow("source tree page as fallback") << "" << false << true << "source";
    QTest::newRow("no page anywhere") << "" << false << false << "";
}

void TstAppParts::featurePageAddress()
{
    QFETCH(QString, configured);
    QFETCH(bool, installedPage);
    QFETCH(bool, sourcePage);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    // The folders exist in each row, so only the presence of the page file decides the result.
    QVERIFY(dir.mkpath(QStringLiteral("prefix/bin")));
    QVERIFY(dir.mkpath(QStringLiteral("prefix/share/evalq74/feature")));
    QVERIFY(dir.mkpath(QStringLiteral("src/packaging/feature")));
    const QString installed = dir.filePath(QStringLiteral("prefix/share/evalq74/feature/index.html"));
    const QString source = dir.filePath(QStringLiteral("src/packaging/feature/index.html"));
    auto touch = [](const QString& path) {
        QFile file(path);
        // Writing some bytes and checking the count makes sure that the page really exists before
        // the lookup is judged.
        return file.open(QIODevice::WriteOnly) && file.write("<html></html>") > 0;
    };
    if (installedPage)
        QVERIFY(touch(installed));
    if (sourcePage)
        QVERIFY(touch(source));

    // The function gets the program's folder, prefix/bin, and the source folder. The installed
    // page is expected under share, beside bin.
    const QString address = evalq74::app::FeaturePageAddressFor(configured, dir.filePath(QStringLiteral("prefix/bin")),
                                                            dir.filePath(QStringLiteral("src")));
    // The expected path is resolved through symbolic links, because the temporary folder itself
    // may be reached through one and the texts would then differ.
    if (expected == u"installed")
        QCOMPARE(address, QUrl::fromLocalFile(QFileInfo(installed).canonicalFilePath()).toString());
    else if (expected == u"source")
        QCOMPARE(address, QUrl::fromLocalFile(QFileInfo(source).canonicalFilePath()).toString());
    else
        QCOMPARE(address, expected);
}

// Creates the application object that the widgets need and then runs the slots.
QTEST_MAIN(TstAppParts)
#include "tst_app_parts.moc"
