/*
 * Checks the decisions of a status polling loop as plain function calls, with times and reply
 * bytes passed in as arguments, so no port, timer or real wait is involved. DecidePollTick says
 * what a tick does now, NextPollTickNeed says when the next tick is needed, and DecodePollReply
 * turns a reply into a value, lamps and the next parameter to ask for. The rows are tables fed to
 * one short body per test. Two tests go further: one checks the tick functions against each other,
 * and one feeds Next back in as the state to follow a whole sequence. The test class has no
 * fields, so the tests do not depend on each other's order.
 */
#include "status/polling_cycle.h"

#include <QTest>

#include <array>
#include <vector>

using namespace evalq74::status;

// QTest::addColumn and QFETCH carry the enum through Qt's meta-type system. The macro specialises
// a Qt template, so it stays at global scope and ahead of the first use.
Q_DECLARE_METATYPE(PollTickAction)

namespace {

// Positions count from 0. Byte 6 is the high half of a 16-bit word and byte 7 the low half, so
// Reply(0x03, 0xFF) carries 1023.
std::array<std::uint8_t, 9> Reply(std::uint8_t byte6, std::uint8_t byte7)
{
    // Bytes other than 6 and 7 are noise on purpose: nothing else of a reply may be looked at.
    return {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, byte6, byte7, 0x00};
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with its table by name: tick_data fills
// the rows for tick. Rename both together, or the test loses its rows.
class TestPollingCycle : public QObject {
    Q_OBJECT

private slots:
    void tick_data();
    void tick();
    void nextTickNeed_data();
    void nextTickNeed();
    void nextState_data();
    void nextState();
    void passOrder();
    void values_data();
    void values();
    void phaseLamps_data();
    void phaseLamps();
    void flagLamps_data();
    void flagLamps();
};

void TestPollingCycle::tick_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<bool>("ready");
    // Both times are unsigned 32-bit milliseconds, and only their difference matters.
    QTest::addColumn<uint>("stamp");
    QTest::addColumn<uint>("now");
    QTest::addColumn<PollTickAction>("action");

    QTest::newRow("off, link free") << false << true << 0u << 0u << PollTickAction::Nothing;
    QTest::newRow("off, overdue reply is left alone") << false << false << 0u << 10000u << PollTickAction::Nothing;
    QTest::newRow("on, link free") << true << true << 0u << 3u << PollTickAction::SendRequest;
    QTest::newRow("on, waiting 1 ms") << true << false << 1000u << 1001u << PollTickAction::Nothing;
    QTest::newRow("on, waiting exactly 500 ms") << true << false << 1000u << 1500u << PollTickAction::Nothing;
    // The limit is strict: 1500 - 1000 = 500 still waits, and 501 is the first difference that
    // gives up.
    QTest::newRow("on, waiting 501 ms gives up") << true << false << 1000u << 1501u << PollTickAction::GiveUp;
    // Unsigned subtraction carries over the wrap: 0xF5 - 0xFFFFFF00 is 0x1F5, which is 501.
    // Comparing the raw values instead would see now as earlier than the stamp.
    QTest::newRow("on, 501 ms across the 32-bit wrap") << true << false << 0xFFFFFF00u << 0xF5u
                                                       << PollTickAction::GiveUp;
    QTest::newRow("on, 100 ms across the wrap") << true << false << 0xFFFFFFD0u << 0x34u << PollTickAction::Nothing;
    // 1400 - 2000 wraps to 4294966696, far above 500, so a stamp ahead of the clock ends the wait
    // at once and cannot block the polling for long.
    QTest::newRow("on, stamp in the future by 600 ms") << true << false << 2000u << 1400u << PollTickAction::GiveUp;
}

void TestPollingCycle::tick()
{
    QFETCH(bool, tracking);
    QFETCH(bool, ready);
    QFETCH(uint, stamp);
    QFETCH(uint, now);
    QFETCH(PollTickAction, action);
    QCOMPARE(DecidePollTick(tracking, ready, stamp, now), action);
}

void TestPollingCycle::nextTickNeed_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("takenByTick");
    QTest::addColumn<uint>("stamp");
    QTest::addColumn<uint>("now");
    QTest::addColumn<bool>("everyPeriod");
    // Zero means that no single wake is asked for: either the tick runs every period or nothing is
    // due at all.
    QTest::addColumn<uint>("wakeIn");

    // Off: nothing to do until the polling is resumed, whatever the link holds.
    QTest::newRow("off, link free") << false << true << false << 0u << 0u << false << 0u;
    QTest::newRow("off, replies taken by the tick") << false << false << true << 0u << 10u << false << 0u;
    QTest::newRow("off, overdue reply is left alone") << false << false << false << 0u << 10000u << false << 0u;
    // The next tick sends, or looks for the reply itself.
    QTest::newRow("on, link free") << true << true << false << 0u << 3u << true << 0u;
    QTest::newRow("on, awaited reply taken by the tick") << true << false << true << 1000u << 1001u << true << 0u;
    QTest::newRow("on, overdue reply taken by the tick") << true << false << true << 1000u << 9000u << true << 0u;
    // Awaited, and the reply wakes the tick itself: only the give-up tick is needed.
    QTest::newRow("awaited, just sent") << true << false << false << 1000u << 1000u << false << 501u;
    QTest::newRow("awaited 1 ms") << true << false << false << 1000u << 1001u << false << 500u;
    QTest::newRow("awaited 499 ms") << true << false << false << 1000u << 1499u << false << 2u;
    QTest::newRow("awaited exactly 500 ms") << true << false << false << 1000u << 1500u << false << 1u;
    QTest::newRow("awaited 501 ms, overdue") << true << false << false << 1000u << 1501u << false << 1u;
    QTest::newRow("long overdue") << true << false << false << 1000u << 90000u << false << 1u;
    // 0x34 - 0xFFFFFFD0 is 100, which leaves 401 ms to the give-up.
    QTest::newRow("100 ms across the 32-bit wrap") << true << false << false << 0xFFFFFFD0u << 0x34u << false << 401u;
    QTest::newRow("501 ms across the wrap") << true << false << false << 0xFFFFFF00u << 0xF5u << false << 1u;
    QTest::newRow("stamp in the future by 600 ms") << true << false << false << 2000u << 1400u << false << 1u;
}

void TestPollingCycle::nextTickNeed()
{
    QFETCH(bool, tracking);
    QFETCH(bool, ready);
    QFETCH(bool, takenByTick);
    QFETCH(uint, stamp);
    QFETCH(uint, now);
    QFETCH(bool, everyPeriod);
    QFETCH(uint, wakeIn);
    const PollTickNeed need = NextPollTickNeed(tracking, ready, takenByTick, stamp, now);
    QCOMPARE(need.EveryPeriod, everyPeriod);
    QCOMPARE(uint(need.WakeInMs), wakeIn);
    // A tick that wakes after a rest is the first one that gives up, not one before or after.
    if (!everyPeriod && wakeIn > 1) {
        QCOMPARE(DecidePollTick(tracking, ready, stamp, now + wakeIn - 1), PollTickAction::Nothing);
        QCOMPARE(DecidePollTick(tracking, ready, stamp, now + wakeIn), PollTickAction::GiveUp);
    }
}

void TestPollingCycle::nextState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("onView");
    QTest::addColumn<int>("next");

    QTest::newRow("180 -> 206") << 180 << false << 206;
    QTest::newRow("180 -> 206 on view") << 180 << true << 206;
    QTest::newRow("206 -> 180 other tab") << 206 << false << 180;
    // The view flag decides the branch at 206: 182 starts the longer pass through 208 and 207,
    // while 180 skips it.
    QTest::newRow("206 -> 182 on view") << 206 << true << 182;
    QTest::newRow("182 -> 208 even after leaving the tab") << 182 << false << 208;
    QTest::newRow("208 -> 207") << 208 << false << 207;
    QTest::newRow("207 -> 180") << 207 << true << 180;
    // Handled must still come back as 4, so an unknown state is reported as it was while Next
    // returns to a known one.
    QTest::newRow("unknown state restarts the pass") << 4 << true << 180;
}

void TestPollingCycle::nextState()
{
    QFETCH(int, state);
    QFETCH(bool, onView);
    QFETCH(int, next);
    const auto reply = Reply(0x12, 0x34);
    const PollReplyEffect effect = DecodePollReply(static_cast<std::uint8_t>(state), reply, onView);
    QCOMPARE(int(effect.Handled), state);
    QCOMPARE(int(effect.Next), next);
}

void TestPollingCycle::passOrder()
{
    // Twelve replies with the tab switched to DRVSTATUS after the third and away after the
    // seventh: the switch shows at the next 206, and leaving lets the running pass end at 180.
    std::vector<int> asked;
    std::uint8_t state = ParamFluxTrim;
    const auto reply = Reply(0, 0);
    for (int n = 0; n < 12; ++n) {
        asked.push_back(state);
        // The flag is true for replies 3 to 6, counted from 0. Reply 3 answers a 206, so 182
        // follows; reply 8 is the next 206, with the flag false again, so 180 follows.
        const bool onView = n >= 3 && n < 7;
        state = DecodePollReply(state, reply, onView).Next;
    }
    QCOMPARE(asked, (std::vector<int>{180, 206, 180, 206, 182, 208, 207, 180, 206, 180, 206, 180}));
}

void TestPollingCycle::values_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("byte6");
    QTest::addColumn<int>("byte7");
    QTest::addColumn<int>("value");

    // Byte 6 is set to show that it is dropped: the whole word 0x011F would be 287, not 31.
    QTest::newRow("fluxTrim is byte 7 alone") << 180 << 0x01 << 0x1F << 31;
    QTest::newRow("fluxTrim 255") << 180 << 0x00 << 0xFF << 255;
    QTest::newRow("loadWatch is byte 6 high") << 206 << 0x03 << 0xFF << 1023;
    // The value is not cut to ten bits; the full word comes through.
    QTest::newRow("loadWatch above 1023") << 206 << 0xFF << 0xFF << 65535;
    QTest::newRow("microstep whole word") << 182 << 0x03 << 0x00 << 768;
    QTest::newRow("flags byte") << 208 << 0x07 << 0x50 << 0x50;
    // Here too byte 6 must not count, or the result would be 257.
    QTest::newRow("pin byte") << 207 << 0x01 << 0x01 << 1;
}

void TestPollingCycle::values()
{
    QFETCH(int, state);
    QFETCH(int, byte6);
    QFETCH(int, byte7);
    QFETCH(int, value);
    const auto reply = Reply(static_cast<std::uint8_t>(byte6), static_cast<std::uint8_t>(byte7));
    QCOMPARE(int(DecodePollReply(static_cast<std::uint8_t>(state), reply, false).Value), value);
}

void TestPollingCycle::phaseLamps_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("uRed");
    QTest::addColumn<bool>("vRed");

    // Bit 9 alone lights U. V is lit when bits 9 and 8 differ, so 0x0200 lights both and 0x0300
    // only U.
    QTest::newRow("0x0200") << 0x0200 << true << true;
    QTest::newRow("0x0300") << 0x0300 << true << false;
    QTest::newRow("0x0100") << 0x0100 << false << true;
    QTest::newRow("0x0000") << 0x0000 << false << false;
    QTest::newRow("low byte ignored") << 0x00FF << false << false;
    QTest::newRow("higher bits ignored") << 0xFC00 << false << false;
}

void TestPollingCycle::phaseLamps()
{
    QFETCH(int, word);
    QFETCH(bool, uRed);
    QFETCH(bool, vRed);
    // The casts split the word into its two bytes, the second keeping just the low eight bits. The
    // Value check below proves that the decoder joins them again in the same order.
    const auto reply = Reply(static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word));
    const PollReplyEffect effect = DecodePollReply(ParamMicroStep, reply, true);
    QCOMPARE(effect.PhaseURed, uRed);
    QCOMPARE(effect.PhaseVRed, vRed);
    QCOMPARE(int(effect.Value), word);
}

void TestPollingCycle::flagLamps_data()
{
    QTest::addColumn<int>("byte7");
    // The lamps are listed from the highest used bit down: 7, 5, 3, 2, 1, 0. Bits 6 and 4 have no
    // lamp, so list positions are not bit numbers.
    QTest::addColumn<QList<bool>>("lit");
    QTest::addColumn<bool>("pin");

    QTest::newRow("0x50: unused bits 6 and 4 only") << 0x50 << QList<bool>{false, false, false, false, false, false}
                                                    << false;
    QTest::newRow("0xAF: every used bit") << 0xAF << QList<bool>{true, true, true, true, true, true} << true;
    QTest::newRow("0x80 stand still") << 0x80 << QList<bool>{true, false, false, false, false, false} << false;
    QTest::newRow("0x20 open load") << 0x20 << QList<bool>{false, true, false, false, false, false} << false;
    QTest::newRow("0x08 short to ground") << 0x08 << QList<bool>{false, false, true, false, false, false} << false;
    QTest::newRow("0x04 pre-warning") << 0x04 << QList<bool>{false, false, false, true, false, false} << false;
    QTest::newRow("0x02 over-temperature") << 0x02 << QList<bool>{false, false, false, false, true, false}
                                           << false;
    QTest::newRow("0x01 loadWatch flag and pin") << 0x01 << QList<bool>{false, false, false, false, false, true}
                                                 << true;
}

void TestPollingCycle::flagLamps()
{
    QFETCH(int, byte7);
    QFETCH(QList<bool>, lit);
    QFETCH(bool, pin);
    const auto reply = Reply(0xFF, static_cast<std::uint8_t>(byte7));
    const PollReplyEffect flags = DecodePollReply(ParamStatusFlags, reply, true);
    // Comparing whole lists also fixes the number of lamps at six and their order.
    QCOMPARE(QList<bool>(flags.Flags.begin(), flags.Flags.end()), lit);
    // The same byte is decoded again under another parameter, where bit 0 alone sets the pin: 0x01
    // and 0xAF set it, 0x80 does not.
    QCOMPARE(DecodePollReply(ParamLwTestPin, reply, true).LwTestPin, pin);
}

// Builds a main without a GUI application, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPollingCycle)
#include "tst_polling_cycle.moc"
