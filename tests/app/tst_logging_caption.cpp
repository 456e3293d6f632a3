// Logging shows: while a load log is written the caption ends with its name and File > Stop
// file logging names it, with a port open or none, until the log stops.
#include "tests/status/live_window.h"
#include "app/file_dialogs.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace evalq74::test;

class TestLoggingCaption : public QObject
{
    Q_OBJECT

private slots:
    void init() { evalq74::app::SetFileDialogAnswerer([this](const evalq74::app::FileDialog&) { return answer; }); }
    void cleanup() { evalq74::app::SetFileDialogAnswerer({}); }
    void captionNamesTheLog_data();
    void captionNamesTheLog();
    void failedStartShowsNothing();

private:
    std::optional<QString> answer;
};

void TestLoggingCaption::captionNamesTheLog_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("stopItem");
    QTest::addColumn<bool>("withPort");
    QTest::newRow("no port") << "run.log" << "St&op file logging to run.log" << false;
    QTest::newRow("port open, its caption kept") << "run 2.txt" << "St&op file logging to run 2.txt" << true;
    QTest::newRow("an & in the name is no access key") << "a&b.log" << "St&op file logging to a&&b.log" << false;
}

void TestLoggingCaption::captionNamesTheLog()
{
    QFETCH(QString, file);
    QFETCH(QString, stopItem);
    QFETCH(bool, withPort);
    LiveWindow live;
    TFormEvalQ74Main& window = live.Window;
    window.show();
    if (withPort)
        QVERIFY(live.Open());
    const QString before = window.windowTitle();
    QTemporaryDir dir;
    answer = dir.filePath(file);

    Action(window, "ItemFileStartLogging")->trigger();
    QVERIFY(Action(window, "ItemFileStopLogging")->isEnabled());
    QCOMPARE(window.windowTitle(), before + " - logging to " + file);
    QCOMPARE(Action(window, "ItemFileStopLogging")->text(), stopItem);
    // The port's caption, renewed every 250 ms, keeps the log's name at its end.
    QTest::qWait(600);
    QVERIFY2(window.windowTitle().endsWith(" - logging to " + file), qPrintable(window.windowTitle()));
    if (withPort)
        QVERIFY(window.windowTitle().contains(QString::fromStdString(live.Board.SlavePath()).section(u'/', -1)));

    Action(window, "ItemFileStopLogging")->trigger();
    QCOMPARE(window.windowTitle(), before);
    QCOMPARE(Action(window, "ItemFileStopLogging")->text(), QStringLiteral("St&op file logging"));
    QVERIFY(!Action(window, "ItemFileStopLogging")->isEnabled());
    QVERIFY(live.Errors.isEmpty());
}

void TestLoggingCaption::failedStartShowsNothing()
{
    // A log that cannot be created stays off, and the window says nothing of one.
    LiveWindow live;
    TFormEvalQ74Main& window = live.Window;
    window.show();
    QTemporaryDir dir;
    answer = dir.filePath("no-such-folder/run.log");
    Action(window, "ItemFileStartLogging")->trigger();
    QCOMPARE(window.windowTitle(), QString::fromLatin1(TFormEvalQ74Main::DesignCaption));
    QCOMPARE(Action(window, "ItemFileStopLogging")->text(), QStringLiteral("St&op file logging"));
    QVERIFY(!Action(window, "ItemFileStopLogging")->isEnabled());
}

QTEST_MAIN(TestLoggingCaption)
#include "tst_logging_caption.moc"
