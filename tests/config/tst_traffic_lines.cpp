// The traffic's text lines: what each datagram's line says, and the polls folded a second a line.
#include "config/traffic_lines.h"

#include <QtTest>

using namespace evalq74::config;
using namespace evalq74::link;

// Registers TrafficEntry with Qt's meta-type system, which lets addColumn and QFETCH carry it
// through the data table of lineSays.
Q_DECLARE_METATYPE(TrafficEntry)

namespace {

// Entries are stamped Origin + atMs and the lines show time relative to it, so tick 101234 prints
// as 1234 ms. Being non-zero, it also keeps a real entry's tickMs from being 0, the value lineSays
// takes to mean that there is no entry.
constexpr std::uint32_t Origin = 100000;

TrafficEntry Request(std::uint32_t atMs, std::uint8_t command, std::uint8_t type, std::int32_t value, bool poll = false)
{
    return {Origin + atMs, TrafficDirection::Request, poll, BuildCommandDatagram(1, command, type, 0, value)};
}

// A reply carries the command and status (100 here) but no parameter number, so a parameter shown
// on its line has to come from the request added before it.
TrafficEntry Reply(std::uint32_t atMs, std::uint8_t command, std::int32_t value, bool poll = false)
{
    return {Origin + atMs, TrafficDirection::Reply, poll, BuildReplyDatagram(2, 1, 100, command, value)};
}

// Runs the entries through a fresh formatter in order. Finish is needed because a fold of polls
// may still be open after the last entry, and its line would otherwise be lost.
std::vector<std::string> LinesOf(const std::vector<TrafficEntry>& entries, bool showPolls)
{
    TrafficLines lines(Origin, showPolls);
    std::vector<std::string> out;
    for (const TrafficEntry& entry : entries)
        lines.Add(entry, out);
    lines.Finish(out);
    return out;
}

/// A poll pair every 2 ms from fromMs for count pairs, of parameter 206.
void AddPolls(std::vector<TrafficEntry>& entries, std::uint32_t fromMs, int count)
{
    // Requests fall 2 ms apart and each reply 1 ms after its request, so 500 pairs from 0 end with
    // a reply at 999 ms.
    for (int i = 0; i < count; ++i) {
        entries.push_back(Request(fromMs + 2 * std::uint32_t(i), cmdReadParameter, 206, 0, true));
        entries.push_back(Reply(fromMs + 2 * std::uint32_t(i) + 1, cmdReadParameter, 500, true));
    }
}

} // namespace

class TestTrafficLines : public QObject {
    Q_OBJECT

private slots:
    void wholeLine();
    void lineSays_data();
    void lineSays();
    void pollsFolded();
    void foldEndsWithItsSecond();
    void pollsShown();
};

// Pins the exact column widths and the raw bytes. The last byte is the sum of the first eight,
// modulo 256: 01 + 06 + A2 gives A9 for the request, and 02 + 01 + 64 + 06 + 02 gives 6F for the
// reply.
void TestTrafficLines::wholeLine()
{
    // The columns as a reader sees them: time, direction, command, parameter, value, checksum, bytes.
    const auto out = LinesOf({Request(1234, cmdReadParameter, 162, 0), Reply(1236, cmdReadParameter, 2)}, false);
    QCOMPARE(out.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(out[0]),
             QStringLiteral("      1234 ms  ->  ReadParameter   162 TBL           value 0           checksum ok             "
                            "01 06 A2 00 00 00 00 00 A9"));
    QCOMPARE(QString::fromStdString(out[1]),
             QStringLiteral("      1236 ms  <-  ReadParameter   162 TBL           value 2           checksum ok             "
                            "02 01 64 06 00 00 00 02 6F  status 100"));
}

void TestTrafficLines::lineSays_data()
{
    QTest::addColumn<TrafficEntry>("before");
    QTest::addColumn<TrafficEntry>("entry");
    QTest::addColumn<QStringList>("parts");

    const TrafficEntry none{};
    // The value travels as a 32-bit two's complement number, high byte first: -64 becomes FF FF FF
    // C0.
    QTest::newRow("write of a signed field") << none << Request(0, cmdWriteParameter, 174, -64)
                                             << QStringList{"WriteParameter", "174 LWT", "value -64", "FF FF FF C0"};
    QTest::newRow("a status parameter's name") << none << Request(0, cmdReadParameter, 208, 0)
                                               << QStringList{"208 status flags"};
    QTest::newRow("motion parameter") << none << Request(0, cmdWriteParameter, 4, 131000)
                                      << QStringList{"4 velocity", "value 131000"};
    // -1000 is FF FF FC 18. With the two leading 01 bytes the sum is 0x314, of which the checksum
    // keeps the low byte, 14.
    QTest::newRow("rotate backwards") << none << Request(0, cmdRotate, 0, -1000)
                                      << QStringList{"->  Rotate", "value -1000", "01 01 00 00 FF FF FC 18 14"};
    QTest::newRow("relative move") << none << Request(0, cmdMove, 1, 3200) << QStringList{"Move", "relative", "value 3200"};
    QTest::newRow("a command the tool never sends") << none << Request(0, 99, 0, 0) << QStringList{"command 99"};
    TrafficEntry bad = Reply(3, cmdReadParameter, 7);
    // Byte 8 is the checksum. Flipping some of its bits makes it differ from the right sum
    // whatever that sum is.
    bad.bytes[8] ^= 0x55;
    QTest::newRow("reply with a bad checksum") << Request(1, cmdReadParameter, 167, 0) << bad
                                               << QStringList{"<-", "167 TOFF", "value 7", "checksum BAD (sum"};
    QTest::newRow("reply to another command names no parameter")
        << Request(1, cmdReadParameter, 167, 0) << Reply(3, cmdStop, 0) << QStringList{"<-  Stop ", "value 0"};
    QTest::newRow("unknown parameter: its number") << none << Request(0, cmdReadParameter, 250, 0)
                                                   << QStringList{"ReadParameter   250 "};
}

void TestTrafficLines::lineSays()
{
    QFETCH(TrafficEntry, before);
    QFETCH(TrafficEntry, entry);
    QFETCH(QStringList, parts);
    std::vector<TrafficEntry> entries;
    // An entry with tickMs 0 stands for no preceding traffic. Otherwise the earlier request is
    // added first, to give the reply its context, and the parts are looked for in the last line
    // alone.
    if (before.tickMs != 0)
        entries.push_back(before);
    entries.push_back(entry);
    const auto out = LinesOf(entries, false);
    // None of the rows is marked as a poll, so nothing is folded and each entry must give a line
    // of its own.
    QCOMPARE(out.size(), entries.size());
    const QString line = QString::fromStdString(out.back());
    for (const QString& part : parts)
        QVERIFY2(line.contains(part), qPrintable(line + "\nlacks: " + part));
    if (!line.contains(QLatin1String("BAD")))
        QVERIFY(line.contains(QLatin1String("checksum ok")));
}

void TestTrafficLines::pollsFolded()
{
    // 2.2 s of polling with a user's read in the middle: one line a poll second, the read's own
    // lines between, and the fold after the read starting anew.
    std::vector<TrafficEntry> entries;
    // The last reply comes at 999 ms. The next request, at 1000, is a full second after the fold's
    // first entry and so opens a new fold.
    AddPolls(entries, 0, 500);      // 0..999 ms: one second
    AddPolls(entries, 1000, 200);   // 1000..1399
    // An entry that is not a poll closes the open fold early, at 1399 ms, so that the lines stay
    // in time order.
    entries.push_back(Request(1400, cmdReadParameter, 162, 0));
    entries.push_back(Reply(1402, cmdReadParameter, 1));
    AddPolls(entries, 1404, 400);   // 1404..2203: ends its second at 2404, so one fold
    TrafficEntry bad = Reply(2300, cmdReadParameter, 3, true);
    // The right checksum is 02 + 01 + 64 + 06 + 03 = 70, so 0 is wrong. At 2300 ms the reply is
    // 896 ms into the fold that began at 1404 and is still counted there.
    bad.bytes[8] = 0;
    entries.push_back(bad);
    const auto out = LinesOf(entries, false);
    // Two folds, the read's request and reply, and the fold begun after them.
    QCOMPARE(out.size(), std::size_t{5});
    QCOMPARE(QString::fromStdString(out[0]),
             QStringLiteral("         0 ms  <>  polls: 500 requests, 500 replies to 999 ms, checksums ok"));
    QCOMPARE(QString::fromStdString(out[1]),
             QStringLiteral("      1000 ms  <>  polls: 200 requests, 200 replies to 1399 ms, checksums ok"));
    QVERIFY(QString::fromStdString(out[2]).contains("->  ReadParameter   162 TBL"));
    QVERIFY(QString::fromStdString(out[3]).contains("<-  ReadParameter   162 TBL"));
    // The 401 replies are the 400 of the pairs plus the bad one, which also sets the end time.
    QCOMPARE(QString::fromStdString(out[4]),
             QStringLiteral("      1404 ms  <>  polls: 400 requests, 401 replies to 2300 ms, 1 with a BAD checksum"));
}

// With no further entries coming in, Flush is what ends a fold once its second is over.
void TestTrafficLines::foldEndsWithItsSecond()
{
    TrafficLines lines(Origin, false);
    std::vector<std::string> out;
    lines.Add(Request(10, cmdReadParameter, 180, 0, true), out);
    lines.Add(Reply(11, cmdReadParameter, 40, true), out);
    // The second counts from the fold's first entry at 10 ms: at 1009 only 999 ms have passed, and
    // at 1010 the full 1000 have. The line still ends at 11 ms, the time of the last poll and not
    // of the flush.
    lines.Flush(Origin + 1009, out);
    QVERIFY(out.empty());
    lines.Flush(Origin + 1010, out);
    QCOMPARE(out.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(out[0]),
             QStringLiteral("        10 ms  <>  polls: 1 requests, 1 replies to 11 ms, checksums ok"));
    // Nothing more to end.
    lines.Flush(Origin + 5000, out);
    lines.Finish(out);
    QCOMPARE(out.size(), std::size_t{1});
}

// With showPolls set nothing is folded, so three pairs give six lines, and a poll reply gets its
// parameter's name just as an ordinary reply does.
void TestTrafficLines::pollsShown()
{
    std::vector<TrafficEntry> entries;
    AddPolls(entries, 0, 3);
    const auto out = LinesOf(entries, true);
    QCOMPARE(out.size(), std::size_t{6});
    QVERIFY(QString::fromStdString(out[0]).contains("->  ReadParameter   206 loadWatch"));
    QVERIFY(QString::fromStdString(out[1]).contains("<-  ReadParameter   206 loadWatch"));
    QVERIFY(QString::fromStdString(out[1]).contains("value 500"));
}

QTEST_APPLESS_MAIN(TestTrafficLines)
#include "tst_traffic_lines.moc"
