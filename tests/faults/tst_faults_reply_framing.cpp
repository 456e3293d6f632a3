// Replies that come in pieces, with garbage behind them or corrupt: the real window on the
// simulated board behind a pseudo-terminal. A Get still takes the register whole (a reply is
// whatever 9 bytes come next; the purge before a send drops the rest), the polling shows what
// comes, and once the line is clean again the polling and the next Get are right.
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

class TestFaultsReplyFraming : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void lineQuirks_data();
    void lineQuirks();
};

void TestFaultsReplyFraming::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}

void TestFaultsReplyFraming::lineQuirks_data()
{
    QTest::addColumn<BoardFaults>("faults");
    QTest::addColumn<bool>("pollsInBound");

    auto split = [](std::uint32_t first, std::uint32_t gapMs) {
        BoardFaults f;
        f.SplitAfterBytes = first;
        f.SplitGapMs = gapMs;
        return f;
    };
    auto extra = [](std::uint32_t bytes) {
        BoardFaults f;
        f.ExtraBytes = bytes;
        return f;
    };
    BoardFaults corrupt;
    corrupt.CorruptReplies = true;
    BoardFaults everything = split(5, 100);
    everything.ExtraBytes = 4;
    everything.CorruptReplies = true;

    QTest::newRow("split 1 + 8, 20 ms apart") << split(1, 20) << true;
    QTest::newRow("split 5 + 4, 150 ms apart") << split(5, 150) << true;
    QTest::newRow("split 8 + 1, 400 ms apart") << split(8, 400) << true;
    QTest::newRow("4 garbage bytes behind each reply") << extra(4) << true;
    QTest::newRow("a reply's worth behind each: 18 bytes waiting") << extra(9) << true;
    QTest::newRow("40 garbage bytes behind each reply") << extra(40) << true;
    QTest::newRow("wrong reply address and checksum") << corrupt << true;
    QTest::newRow("corrupt, split and garbage behind") << everything << true;
    // A poll gives up after 500 ms and asks again: pieces of old replies then frame new ones
    // wrongly, which the polling shows as it comes; a Get's 1200 ms still covers the gap.
    QTest::newRow("split 5 + 4, 700 ms apart: past the poll's give-up") << split(5, 700) << false;
}

void TestFaultsReplyFraming::lineQuirks()
{
    QFETCH(BoardFaults, faults);
    QFETCH(bool, pollsInBound);

    LiveWindow live;
    TFormEvalQ74Main &w = live.Window;
    PinAll(live.Board, Before);
    QVERIFY(OpenAndSettle(live));
    PinRegister(live.Board, RegisterId::FtConf, After);
    live.Board.SetParameter(180, 23);
    live.Board.SetParameter(206, 345);
    live.Board.ArmFaults(faults);

    QTest::mouseClick(Widget<QPushButton>(w, "BtnFtConfGet"), Qt::LeftButton);
    QVERIFY2(live.Errors.isEmpty(), qPrintable(live.Errors.join('\n')));
    QVERIFY2(RegisterMismatches(w, RegisterId::FtConf, After).isEmpty(),
             qPrintable(Joined(RegisterMismatches(w, RegisterId::FtConf, After))));
    QCOMPARE(UserCommands(live.Board.ReceivedCommands()).size(), FieldsOf(RegisterId::FtConf).size());
    QVERIFY(live.PollingRuns());

    if (pollsInBound) {
        QVERIFY(PollingShows(live, 23, 345));
    } else {
        const std::size_t requests = live.Board.ReceivedCount();
        LiveWindow::Run(2000);
        QVERIFY(live.Board.ReceivedCount() > requests);
    }
    QVERIFY(live.Errors.isEmpty());
    QVERIFY(live.Dialogs.empty());

    // A clean line again: the polling and the next Get are right.
    live.Board.SetFaults({});
    live.Board.SetParameter(180, 24);
    live.Board.SetParameter(206, 346);
    QVERIFY(PollingShows(live, 24, 346));
    PinRegister(live.Board, RegisterId::FtConf, Before);
    QTest::mouseClick(Widget<QPushButton>(w, "BtnFtConfGet"), Qt::LeftButton);
    QVERIFY(live.Errors.isEmpty());
    QVERIFY2(RegisterMismatches(w, RegisterId::FtConf, Before).isEmpty(),
             qPrintable(Joined(RegisterMismatches(w, RegisterId::FtConf, Before))));
}

QTEST_MAIN(TestFaultsReplyFraming)
#include "tst_faults_reply_framing.moc"
