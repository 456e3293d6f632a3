// Replies that come late or unasked for, and noise on the line: the real window on the
// simulated board behind a pseudo-terminal (replies in pieces, corrupt or with garbage behind
// them are tst_faults_reply_framing's). Each ends as the link's rules say (a reply is whatever
// 9 bytes come next; the purge before a send drops the rest), nothing hangs, and the next
// operation after the board recovers works.
#include "tests/faults/fault_support.h"
#include "tests/support/named_widgets.h"

#include "app/file_dialogs.h"
#include "app/form_controls.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace evalq74::test;

using namespace faults;
using namespace evalq74::link;
using namespace evalq74::sim;
using namespace evalq74::config;

Q_DECLARE_METATYPE(BoardFaults)

class TestFaultsReplies : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void lateReply_data();
    void lateReply();
    void lateReplyTakenByTheNextRequest();
    void noiseOnTheLine_data();
    void noiseOnTheLine();
    void extraReplyInAGet();
};

void TestFaultsReplies::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}

void TestFaultsReplies::lateReply_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("800 ms: within the 1200 ms wait") << 800;
    QTest::newRow("1300 ms: after the wait gave up") << 1300;
}

void TestFaultsReplies::lateReply()
{
    QFETCH(int, delayMs);

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    PinAll(live.Board, Before);
    QVERIFY(OpenAndSettle(live));
    PinRegister(live.Board, RegisterId::ChopConf, After);
    const QString fluxTrim = Widget<evalq74::app::StaticText>(w, "StaticDrvStatusFT")->text();

    // Only the Get's first request is answered late. Past the wait, that reply carries a TBL
    // of its own, which the board holds only for that request: taken for any later one, it
    // would show.
    const ParameterField &tbl = FieldsOf(RegisterId::ChopConf)[0];
    const bool pastTheWait = delayMs >= int(BoardLink::ReplyTimeoutMs);
    int lateValue = FieldValue(tbl, After);
    while (lateValue == FieldValue(tbl, After) || lateValue == FieldValue(tbl, Before))
        lateValue = tbl.minimum + (lateValue - tbl.minimum + 1) % (tbl.maximum - tbl.minimum + 1);
    if (pastTheWait)
        live.Board.SetParameter(tbl.parameter, lateValue);
    BoardFaults late;
    late.ReplyDelayMs = static_cast<std::uint32_t>(delayMs);
    live.Board.ArmFaults(late);
    QTimer recover;
    recover.setInterval(1);
    connect(&recover, &QTimer::timeout, &recover, [&] {
        if (live.Board.ReceivedCount() > 0) {
            live.Board.SetFaults({});
            live.Board.SetParameter(tbl.parameter, FieldValue(tbl, After));
            recover.stop();
        }
    });
    recover.start();
    QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);

    if (!pastTheWait) {
        QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
        QVERIFY2(RegisterMismatches(w, RegisterId::ChopConf, After).isEmpty(),
                 qPrintable(Joined(RegisterMismatches(w, RegisterId::ChopConf, After))));
        QVERIFY(live.PollingRuns());
    } else {
        QCOMPARE(live.Errors, QStringList{NoResponse});
        QCOMPARE(UserCommands(live.Board.ReceivedCommands()).size(), std::size_t{1});
        QCOMPARE(ShownValue(w, tbl), FieldValue(tbl, Before));
        // The late bytes are taken when they come (the Get below finds the line free) and
        // change no display.
        const std::size_t replies = live.Board.RepliesSent();
        QVERIFY(LiveWindow::WaitUntil([&] { return live.Board.RepliesSent() > replies; }, 3000));
        LiveWindow::Run(50);
        QCOMPARE(ShownValue(w, tbl), FieldValue(tbl, Before));
        QCOMPARE(Widget<evalq74::app::StaticText>(w, "StaticDrvStatusFT")->text(), fluxTrim);
        QTRY_VERIFY(PollingStopped(w));

        live.Errors.clear();
        QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);
        QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
        QVERIFY2(RegisterMismatches(w, RegisterId::ChopConf, After).isEmpty(),
                 qPrintable(Joined(RegisterMismatches(w, RegisterId::ChopConf, After))));
    }
    live.Board.SetParameter(180, 41);
    live.Board.SetParameter(206, 777);
    QVERIFY(PollingShows(live, 41, 777));
    QVERIFY(live.Errors.isEmpty());
}

void TestFaultsReplies::lateReplyTakenByTheNextRequest()
{
    // A reply later than the failed wait and the next operation's 500 ms suspend arrives while
    // the next request waits, ahead of that request's own reply: it is taken as its reply, and
    // the purge before the following send drops the real one, so only that one field is off.
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    PinAll(live.Board, Before);
    QVERIFY(OpenAndSettle(live));
    PinRegister(live.Board, RegisterId::FtConf, After);
    const ParameterField &tbl = FieldsOf(RegisterId::ChopConf)[0];
    const ParameterField &ftimin = FieldsOf(RegisterId::FtConf)[0];
    const int stale = 1 - FieldValue(ftimin, After);
    live.Board.SetParameter(tbl.parameter, stale);

    BoardFaults late;
    late.ReplyDelayMs = 2500;
    live.Board.ArmFaults(late);
    QTimer recover;
    recover.setInterval(1);
    connect(&recover, &QTimer::timeout, &recover, [&] {
        if (live.Board.ReceivedCount() > 0) {
            live.Board.SetFaults({});
            recover.stop();
        }
    });
    recover.start();
    QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);
    QCOMPARE(live.Errors, QStringList{NoResponse});
    live.Errors.clear();

    QTest::mouseClick(Widget<QPushButton>(w, "BtnFtConfGet"), Qt::LeftButton);
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
    QCOMPARE(ShownValue(w, ftimin), stale);
    const QStringList wrong = RegisterMismatches(w, RegisterId::FtConf, After);
    QCOMPARE(wrong.size(), 1);
    QVERIFY2(wrong.front().startsWith("FTIMIN"), qPrintable(wrong.front()));

    // Nothing is left over: the same Get again reads every field right.
    QTest::mouseClick(Widget<QPushButton>(w, "BtnFtConfGet"), Qt::LeftButton);
    QVERIFY(live.Errors.isEmpty());
    QVERIFY2(RegisterMismatches(w, RegisterId::FtConf, After).isEmpty(),
             qPrintable(Joined(RegisterMismatches(w, RegisterId::FtConf, After))));
}

void TestFaultsReplies::noiseOnTheLine_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("4 bytes") << 4;
    QTest::newRow("8 bytes: one short of a reply") << 8;
    QTest::newRow("9 bytes: a whole reply nobody asked for") << 9;
    QTest::newRow("13 bytes: a reply and a piece") << 13;
    QTest::newRow("64 KiB: a babbling line") << 65536;
}

void TestFaultsReplies::noiseOnTheLine()
{
    QFETCH(int, bytes);

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    PinAll(live.Board, Before);
    QVERIFY(OpenAndSettle(live));
    PinRegister(live.Board, RegisterId::ChopConf, After);

    // Bytes no request asked for, while the polling runs.
    std::vector<std::uint8_t> noise;
    for (int i = 0; i < bytes; ++i)
        noise.push_back(static_cast<std::uint8_t>(0x5A ^ (i * 0x47)));
    live.Board.Inject(noise);
    if (bytes > 1000) {
        // While the line babbles, an operation still ends (with whatever it read) and the
        // polling goes on; once the babble is gone the board's values come through again.
        QTest::mouseClick(Widget<QPushButton>(w, "BtnDrvConfGet"), Qt::LeftButton);
        QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
        live.Board.SetParameter(180, 43);
        live.Board.SetParameter(206, 1001);
        QVERIFY(PollingShows(live, 43, 1001));
    }
    LiveWindow::Run(100);

    QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
    QVERIFY2(RegisterMismatches(w, RegisterId::ChopConf, After).isEmpty(),
             qPrintable(Joined(RegisterMismatches(w, RegisterId::ChopConf, After))));
    live.Board.SetParameter(180, 42);
    live.Board.SetParameter(206, 1000);
    QVERIFY(PollingShows(live, 42, 1000));
    QVERIFY(live.Errors.isEmpty());
    QVERIFY(live.Dialogs.empty());
}

void TestFaultsReplies::extraReplyInAGet()
{
    // One reply more than asked for, in the middle of a Get (as a board repeating itself): the
    // Get ends without error, taking it for the reply of whichever request waits when it comes
    // (or dropping it with the purge before the next send), and the next Get is right again.
    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    PinAll(live.Board, Before);
    QVERIFY(OpenAndSettle(live));
    PinRegister(live.Board, RegisterId::ChopConf, After);

    const ReplyDatagram extra = BuildReplyDatagram(BoardEngine::ReplyAddress, 1, BoardEngine::StatusOk,
                                                   cmdReadParameter, 2);
    // Replies come 20 ms late during this Get, so the 1 ms check below surely runs between its
    // exchanges even on a loaded machine; a prompt board can finish all seven before it fires.
    BoardFaults slow;
    slow.ReplyDelayMs = 20;
    live.Board.ArmFaults(slow);
    bool injected = false;
    QTimer repeat;
    repeat.setInterval(1);
    connect(&repeat, &QTimer::timeout, &repeat, [&] {
        // The third request is only sent once the second field's reply has been taken.
        if (!injected && live.Board.ReceivedCount() >= 3) {
            live.Board.Inject({extra.begin(), extra.end()});
            injected = true;
            repeat.stop();
        }
    });
    repeat.start();
    QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);
    live.Board.SetFaults({});
    QVERIFY(injected);
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
    // The first two fields were answered before the extra reply was sent.
    const auto fields = FieldsOf(RegisterId::ChopConf);
    QCOMPARE(ShownValue(w, fields[0]), FieldValue(fields[0], After));
    QCOMPARE(ShownValue(w, fields[1]), FieldValue(fields[1], After));

    LiveWindow::Run(100);
    QTest::mouseClick(Widget<QPushButton>(w, "BtnChopConfGet"), Qt::LeftButton);
    QVERIFY(live.Errors.isEmpty());
    QVERIFY2(RegisterMismatches(w, RegisterId::ChopConf, After).isEmpty(),
             qPrintable(Joined(RegisterMismatches(w, RegisterId::ChopConf, After))));
    live.Board.SetParameter(180, 44);
    live.Board.SetParameter(206, 404);
    QVERIFY(PollingShows(live, 44, 404));
}

QTEST_MAIN(TestFaultsReplies)
#include "tst_faults_replies.moc"

