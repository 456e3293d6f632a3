// The simulated motor as a tuning engineer measures it: the load value against speed, load,
// current, LWT, the filter and ramps, stalls, seeds, and the commands that change it while it runs.
#include "link/datagram.h"
#include "sim/board_engine.h"
#include "sim/motor_control.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace evalq74::link;
using namespace evalq74::sim;

namespace {

// Result of one sampling run. The spread is the standard deviation of the readings and flagged
// counts samples, not separate trips. The field lowest starts at 1023 so that the first reading
// under that replaces it.
struct Readings {
    double mean = 0.0;
    double spread = 0.0;
    int flagged = 0;
    int samples = 0;
    int lowest = 1023;
};

// A motor turning on the engine, set up for measuring: MRES 16, the current regulation off
// (FTMIN 0) unless set, no ramp unless set; one sample a millisecond.
struct Motor {
    BoardEngine engine;
    // Simulated time in milliseconds. Only Run moves it, so results do not depend on how fast the
    // test machine is.
    std::uint32_t now = 0;

    // These writes are only a starting point: a test writes the same parameter again after
    // construction to change it. The value 4 for parameter 140 is an exponent, 2^4 = 16 pulses to
    // a full step, which is why tests multiply full steps per second by 16.
    explicit Motor(double load = 0.3, int cs = 31, std::uint32_t seed = BoardEngine::DefaultSeed) : engine(0, seed)
    {
        SetLoad(load);
        Write(140, 4);
        Write(6, cs);
        Write(172, 0);
        Write(173, 0);
        Write(174, 0);
        Write(5, 0);
    }
    // Settings travel as command datagrams, the way a host sends them, and are handled at the
    // current simulated time. The clock stands still here, so several writes in a row share one
    // instant.
    void Write(std::uint8_t parameter, std::int32_t value)
    {
        engine.Handle(BuildCommandDatagram(1, cmdWriteParameter, parameter, 0, value), now);
    }
    // Only gives the order. The motor turns up to speed, and readings change, as Run lets time
    // pass.
    void Rotate(int pps) { engine.Handle(BuildCommandDatagram(1, cmdRotate, 0, 0, pps), now); }
    void SetLoad(double load)
    {
        // The conditions are read, changed and put back whole, so that a new load keeps the
        // others, such as a sense resistance set earlier.
        BoardConditions c = engine.Conditions();
        c.Load = load;
        engine.SetConditions(c);
    }
    void Run(std::uint32_t ms)
    {
        // Advance takes a point in time, not a duration, so the clock is moved first and then
        // handed over.
        now += ms;
        engine.Advance(now);
    }
    int LoadWatch() const { return engine.Parameter(206); }
    // Parameter 208 carries several flags (the tests below also look at 0x08 and 0x20), so the
    // stall bit has to be masked out.
    bool Flag() const { return (engine.Parameter(208) & 0x01) != 0; }
    // Steps the clock one millisecond before each reading, so the first sample lies 1 ms after the
    // call and the motor is ms later when it returns. The argument must be above zero, because the
    // sums are divided by it.
    Readings Sample(int ms)
    {
        Readings r;
        double sum = 0.0;
        double squares = 0.0;
        for (int i = 0; i < ms; ++i) {
            Run(1);
            const double lw = LoadWatch();
            sum += lw;
            squares += lw * lw;
            r.flagged += Flag() ? 1 : 0;
            r.lowest = std::min(r.lowest, LoadWatch());
        }
        r.samples = ms;
        r.mean = sum / ms;
        // Mean of the squares less the square of the mean: readings 10 and 14 give 296 / 2 - 12 *
        // 12 = 4, a spread of 2. With constant readings rounding can leave a tiny negative
        // difference, and without the clamp the square root would turn it into NaN.
        r.spread = std::sqrt(std::max(0.0, squares / ms - r.mean * r.mean));
        return r;
    }
    // Turning at pps for half a second to settle, then ms of samples.
    Readings Measure(int pps, int ms = 1000)
    {
        // The half second is left out of the readings but does pass on the clock: Measure(6400,
        // 100) moves the motor on by 600 ms. Without it the start from rest would pull the mean
        // down.
        Rotate(pps);
        Run(500);
        return Sample(ms);
    }
};

} // namespace

// Lets the enum be a column of test data for addColumn and QFETCH. It has to stand outside any
// namespace and before its first use as a column.
Q_DECLARE_METATYPE(ControlCommand::Kind)

class TestMotorModel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these private slots. A slot ending in _data is not a test
    // itself: it fills the table, and the slot of the same name then runs once for each row.
    void speedBandHasBothEnds_data();
    void speedBandHasBothEnds();
    void readingFallsWithLoad_data();
    void readingFallsWithLoad();
    void moreCurrentRaisesReading_data();
    void moreCurrentRaisesReading();
    void lwtMovesTheTripLoad_data();
    void lwtMovesTheTripLoad();
    void lwtWindowSeparatesNormalFromStall();
    void filterNarrowsTheSpread_data();
    void filterNarrowsTheSpread();
    void filterLagsALoadStep();
    void rampLowersTheReading();
    void stallHoldsUntilLoadFallsBack();
    void regulationKeepsWorking();
    void sameSeedSameReadings();
    void controlCommandsParse_data();
    void controlCommandsParse();
    void controlCommandChangesMotorWithinOneRegulationStep_data();
    void controlCommandChangesMotorWithinOneRegulationStep();
    void loadRampMovesEvenly();
    void scenarioParses_data();
    void scenarioParses();
};

void TestMotorModel::speedBandHasBothEnds_data()
{
    QTest::addColumn<bool>("filter");
    QTest::newRow("SFILT off") << false;
    QTest::newRow("SFILT on") << true;
}

void TestMotorModel::speedBandHasBothEnds()
{
    QFETCH(bool, filter);
    // Full steps per second; at MRES 16 the generator runs 16 times as many pulses.
    const std::vector<int> speeds{5, 20, 50, 100, 200, 400, 800, 1200, 1600, 1900};
    std::vector<double> means;
    for (const int fs : speeds) {
        // A new motor for each speed keeps filter contents, noise position and any stall of one
        // speed out of the next. The pulse rates run from 5 * 16 = 80 to 1900 * 16 = 30400.
        Motor m(0.3);
        m.Write(173, filter ? 1 : 0);
        means.push_back(m.Measure(fs * 16).mean);
    }
    const auto peak = std::max_element(means.begin(), means.end());
    // Rises to a top inside the band, falls after it, and both ends read under half of it.
    QVERIFY(peak != means.begin() && peak != means.end() - 1);
    // The end of the range is peak + 1 so that the step up to the top itself is checked too. The
    // falling half starts at the same element, so the two ranges together cover each neighbouring
    // pair.
    QVERIFY(std::is_sorted(means.begin(), peak + 1));
    QVERIFY(std::is_sorted(peak, means.end(), std::greater<>()));
    QVERIFY2(means.front() < *peak / 2 && means.back() < *peak / 2,
             qPrintable(QString("ends %1 and %2, top %3").arg(means.front()).arg(means.back()).arg(*peak)));
    // A motor that does not turn has to read exactly zero, whatever its load.
    Motor standing(0.3);
    QCOMPARE(standing.Measure(0).mean, 0.0);
}

void TestMotorModel::readingFallsWithLoad_data()
{
    QTest::addColumn<int>("pps");
    QTest::addColumn<bool>("filter");
    QTest::newRow("inside the band") << 6400 << false;
    QTest::newRow("inside the band, filtered") << 6400 << true;
    QTest::newRow("near the low end") << 800 << true;
    QTest::newRow("near the top") << 22400 << false;
}

void TestMotorModel::readingFallsWithLoad()
{
    QFETCH(int, pps);
    QFETCH(bool, filter);
    // Starts above the 1023 that Readings takes as its ceiling, so the first load has something to
    // fall below. After that each mean must be strictly lower than the one before, up to load 1.0,
    // which is still under the pull-out.
    double previous = 1024.0;
    for (const double load : {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}) {
        Motor m(load);
        m.Write(173, filter ? 1 : 0);
        const Readings r = m.Measure(pps);
        QVERIFY2(r.mean < previous, qPrintable(QString("load %1 reads %2").arg(load).arg(r.mean)));
        previous = r.mean;
    }
    // Past the pull-out torque of full current the motor stalls: bottom, flag.
    Motor past(1.2);
    past.Write(173, filter ? 1 : 0);
    const Readings r = past.Measure(pps);
    QCOMPARE(r.mean, 0.0);
    // Every single sample has to carry the flag; one missed millisecond fails the test.
    QCOMPARE(r.flagged, r.samples);
    QVERIFY(past.engine.Stalled());
}

void TestMotorModel::moreCurrentRaisesReading_data()
{
    QTest::addColumn<int>("lessCs");
    QTest::addColumn<int>("lessVsense");
    QTest::addColumn<double>("lessOhms");
    QTest::addColumn<int>("moreCs");
    QTest::addColumn<int>("moreVsense");
    QTest::addColumn<double>("moreOhms");
    QTest::newRow("higher CS") << 16 << 0 << 0.165 << 24 << 0 << 0.165;
    // For this parameter the value 1 gives the lower current, so the 1 stands in the "less"
    // columns and the 0 in the "more" ones. Each row changes one property and keeps the other two
    // equal.
    QTest::newRow("VSENSE 1/18 VDD over 1/36 VDD") << 31 << 1 << 0.165 << 31 << 0 << 0.165;
    QTest::newRow("smaller sense resistor") << 20 << 0 << 0.22 << 20 << 0 << 0.11;
}

void TestMotorModel::moreCurrentRaisesReading()
{
    QFETCH(int, lessCs);
    QFETCH(int, lessVsense);
    QFETCH(double, lessOhms);
    QFETCH(int, moreCs);
    QFETCH(int, moreVsense);
    QFETCH(double, moreOhms);
    auto reading = [](int cs, int vsense, double ohms) {
        Motor m(0.2, cs);
        m.Write(179, vsense);
        // The sense resistor belongs to the board and is no parameter a host can write, so it goes
        // in through the conditions, while CS and VSENSE go in as writes.
        BoardConditions c = m.engine.Conditions();
        c.SenseOhms = ohms;
        m.engine.SetConditions(c);
        return m.Measure(6400).mean;
    };
    const double less = reading(lessCs, lessVsense, lessOhms);
    const double more = reading(moreCs, moreVsense, moreOhms);
    // The margin of 50 asks for a clear rise, so a small difference left by noise in the two means
    // does not pass.
    QVERIFY2(more > less + 50, qPrintable(QString("%1 against %2").arg(more).arg(less)));
}

void TestMotorModel::lwtMovesTheTripLoad_data()
{
    QTest::addColumn<bool>("filter");
    QTest::newRow("SFILT off") << false;
    QTest::newRow("SFILT on") << true;
}

void TestMotorModel::lwtMovesTheTripLoad()
{
    QFETCH(bool, filter);
    // The lowest load (in steps of 0.02) at which the flag shows in a second of samples.
    auto tripLoad = [filter](int lwt) {
        // The loads run from 0 to 60 * 0.02 = 1.2, just far enough to get past the pull-out. Each
        // one gets a new motor, since a stalled one would keep its flag at the next load.
        for (int i = 0; i <= 60; ++i) {
            Motor m(i * 0.02);
            m.Write(173, filter ? 1 : 0);
            m.Write(174, lwt);
            if (m.Measure(6400).flagged > 0)
                return i * 0.02;
        }
        // Stands for "no load tried here tripped it" and compares as higher than any of them.
        return 99.0;
    };
    // Below the lowest possible result, because a motor may trip at load 0 already.
    double previous = -1.0;
    for (const int lwt : {-64, -48, -32, -16, 0, 16}) {
        const double trip = tripLoad(lwt);
        // A higher LWT raises the reading, so it takes more load to trip the flag.
        QVERIFY2(trip > previous, qPrintable(QString("LWT %1 trips at load %2").arg(lwt).arg(trip)));
        previous = trip;
    }
    // At the bottom of LWT even a normal load trips it; at the top only a stall past the
    // pull-out (1.15 at full current) does.
    QVERIFY(tripLoad(-64) <= 0.3);
    // With steps of 0.02, load 1.14 is still under the pull-out of 1.15 and 1.16 is the first one
    // above it.
    QVERIFY(tripLoad(63) > motor::PullOut);
}

void TestMotorModel::lwtWindowSeparatesNormalFromStall()
{
    // Inside the band, regulation off: load 0.3 never flags and load 1.0 always does for LWT
    // -42..-7 (bench_motor_model prints the same); one step outside, one of them fails.
    auto flagged = [](double load, int lwt) {
        Motor m(load);
        m.Write(174, lwt);
        // Five seconds of samples, so that a rare noisy reading that crosses the threshold has a
        // chance to show.
        return m.Measure(6400, 5000);
    };
    // Both edges of the window and one value inside it.
    for (const int lwt : {-42, -25, -7}) {
        QCOMPARE(flagged(0.3, lwt).flagged, 0);
        const Readings stall = flagged(1.0, lwt);
        QCOMPARE(stall.flagged, stall.samples);
    }
    // Outside the window a single sample decides: below it the normal load flags at least once in
    // 5000, and above it the full load misses the flag at least once.
    QVERIFY(flagged(0.3, -44).flagged > 0);
    const Readings high = flagged(1.0, -5);
    QVERIFY(high.flagged < high.samples);
}

void TestMotorModel::filterNarrowsTheSpread_data()
{
    QTest::addColumn<int>("pps");
    QTest::newRow("low end") << 800;
    QTest::newRow("inside the band") << 6400;
    QTest::newRow("near the top") << 22400;
}

void TestMotorModel::filterNarrowsTheSpread()
{
    QFETCH(int, pps);
    Motor off(0.3);
    Motor on(0.3);
    on.Write(173, 1);
    // Both motors start from the default seed and get the same orders, so parameter 173 is the
    // only difference between them.
    const Readings raw = off.Measure(pps, 2000);
    const Readings filtered = on.Measure(pps, 2000);
    QVERIFY2(filtered.spread < raw.spread / 2,
             qPrintable(QString("spread %1 filtered, %2 not").arg(filtered.spread).arg(raw.spread)));
    // The filter may smooth the readings but not shift them: the means have to agree within 5
    // counts.
    QVERIFY(std::abs(filtered.mean - raw.mean) < 5.0);
    // Unfiltered, the noise grows toward low speed.
    if (pps != 800) {
        // The row at 800 pps is left out because it would compare a run with its own repeat, and
        // no spread is more than 1.5 times itself.
        Motor slow(0.3);
        QVERIFY(slow.Measure(800, 2000).spread > raw.spread * 1.5);
    }
}

void TestMotorModel::filterLagsALoadStep()
{
    // At 50 full steps per second a full step takes 20 ms: the filtered reading trails a load step.
    auto afterStep = [](bool filter) {
        Motor m(0.1);
        m.Write(173, filter ? 1 : 0);
        const double before = m.Measure(800).mean;
        m.SetLoad(0.7);
        // 800 pps is 50 full steps per second, so 5 ms is a quarter of a full step, too short for
        // the filter to follow. The 200 ms further down are ten full steps, enough for it to catch
        // up.
        m.Run(5);
        const double soon = m.LoadWatch();
        m.Run(200);
        const double settled = m.Sample(500).mean;
        // The share of the whole change that shows after 5 ms. From 600 before to 400 settled, a
        // reading of 420 gives 180 / 200 = 0.9. The load rises, so both differences are positive.
        return (before - soon) / (before - settled);
    };
    QVERIFY(afterStep(false) > 0.8);
    QVERIFY(afterStep(true) < 0.5);
}

void TestMotorModel::rampLowersTheReading()
{
    // Steady at 6400 pps against passing 6400 pps on a ramp of 20000 pps/s (1250 full steps/s^2).
    Motor steady(0.3);
    const double level = steady.Measure(6400, 200).mean;
    Motor ramping(0.3);
    ramping.Write(5, 20000);
    ramping.Rotate(12800);
    // From rest at 20000 pps/s, 300 ms bring the motor to 6000 pps and the 40 ms of samples to
    // 6800. The samples thus centre on 6400 pps, the speed of the steady motor, and only the
    // acceleration differs.
    ramping.Run(300);
    const Readings passing = ramping.Sample(40);
    // Guards the comparison: if the ramp took another course, the samples would be taken at some
    // other speed and say nothing about the cost of accelerating.
    QVERIFY(ramping.engine.Velocity() > 5000 && ramping.engine.Velocity() < 8000);
    QVERIFY2(passing.mean < level - 100, qPrintable(QString("%1 ramping, %2 steady").arg(passing.mean).arg(level)));
    // Once at speed the cost of the ramp is gone.
    ramping.Run(1000);
    // The ramp to 12800 pps lasts 640 ms, so it is long over by now.
    QVERIFY(ramping.Sample(200).mean > passing.mean + 100);

    // A ramp far too steep for a weak current stalls the motor on the way.
    Motor weak(0.3, 12);
    weak.Write(5, 400000);
    weak.Rotate(12800);
    // At 400000 pps/s the target would be reached after 32 ms, so at 20 ms the ramp is still under
    // way and the stall happens during it.
    weak.Run(20);
    QVERIFY(weak.engine.Stalled());
    QVERIFY(weak.Flag());
}

void TestMotorModel::stallHoldsUntilLoadFallsBack()
{
    Motor m(0.5);
    m.Measure(6400, 100);
    QVERIFY(!m.engine.Stalled());
    // The three loads that follow trace the hysteresis: 1.3 stalls the motor, 1.1 would not have
    // stalled it but does not free it either, and 0.8 lets it run again.
    m.SetLoad(1.3); // past the pull-out of full current
    const Readings stalled = m.Sample(200);
    QCOMPARE(stalled.mean, 0.0);
    QCOMPARE(stalled.flagged, stalled.samples);
    m.SetLoad(1.1); // under the pull-out, but the rotor has not caught up
    QCOMPARE(m.Sample(200).mean, 0.0);
    m.SetLoad(0.8);
    m.Run(10);
    QVERIFY(!m.engine.Stalled());
    // Checks the lowest sample and not the mean, so one reading at the bottom would fail it. The
    // 10 ms before it keep the recovery itself out of the samples.
    QVERIFY(m.Sample(100).lowest > 200);

    // A jam stalls it at any load until released.
    m.SetLoad(0.1);
    // The parsed command is used unchecked because the text is a fixed, valid one. For a text that
    // fails to parse, command is empty and must not be dereferenced.
    ApplyControlCommand(m.engine, *ParseControlCommand("stall").command);
    QCOMPARE(m.Sample(100).flagged, 100);
    ApplyControlCommand(m.engine, *ParseControlCommand("release").command);
    m.Run(10);
    QVERIFY(m.Sample(100).lowest > 500);
}

void TestMotorModel::regulationKeepsWorking()
{
    // With FTMIN on, a light load lowers the current to the minimum, a heavier one raises it,
    // and the reading stays off the bottom either way.
    struct Settled {
        int current;
        int flagged;
    };
    auto settle = [](double load, int lwt) {
        Motor m(load, 24);
        m.Write(172, 2);
        m.Write(170, 2);
        m.Write(174, lwt);
        const Readings r = m.Measure(3200, 2000);
        // The current is read once, after 2.5 s of running, when the regulation has settled;
        // flagged covers the last two seconds of that.
        return Settled{m.engine.Parameter(180), r.flagged};
    };
    const Settled light = settle(0.05, 0);
    const Settled heavy = settle(0.5, 0);
    // The minimum is half of the CS of 24 the motor was set up with, so this number has to change
    // along with that CS.
    QCOMPARE(light.current, 12);
    QVERIFY(heavy.current > light.current);
    QCOMPARE(heavy.flagged, 0);
    // A higher LWT raises the reading the regulation sees, so it settles at less current.
    QVERIFY(settle(0.5, 8).current < heavy.current);
}

void TestMotorModel::sameSeedSameReadings()
{
    auto run = [](std::uint32_t seed) {
        Motor m(0.3, 31, seed);
        m.Rotate(3200);
        std::vector<int> readings;
        // Recorded from the very start, without settling time, so the runs are compared from their
        // first noisy reading on.
        for (int i = 0; i < 500; ++i) {
            m.Run(1);
            readings.push_back(m.LoadWatch());
        }
        return readings;
    };
    QCOMPARE(run(7), run(7));
    QVERIFY(run(7) != run(8));
    // Reseeding starts the same noise again.
    Motor m(0.3, 31, 7);
    // Comes before any time has passed, and the order and the 1 ms after it match the start of
    // run, so the two first readings can be compared directly.
    m.engine.Reseed(7);
    m.Rotate(3200);
    m.Run(1);
    QCOMPARE(m.LoadWatch(), run(7).front());
}

void TestMotorModel::controlCommandsParse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<ControlCommand::Kind>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("error");

    using K = ControlCommand::Kind;
    // Only a ramp uses to and seconds, and only the switches use on; the other rows expect these
    // at zero and false.
    QTest::newRow("load") << "load 0.8" << K::Load << 0.8 << 0.0 << 0.0 << false << "";
    QTest::newRow("load with blanks and CR") << "  load\t1.5 \r" << K::Load << 1.5 << 0.0 << 0.0 << false << "";
    QTest::newRow("ramp in seconds") << "load ramp 0.2 1.0 5s" << K::LoadRamp << 0.2 << 1.0 << 5.0 << false << "";
    QTest::newRow("ramp down in ms") << "load ramp 1 0 250ms" << K::LoadRamp << 1.0 << 0.0 << 0.25 << false << "";
    QTest::newRow("ramp in plain seconds") << "load ramp 0 2 3" << K::LoadRamp << 0.0 << 2.0 << 3.0 << false << "";
    QTest::newRow("ambient") << "ambient -20" << K::Ambient << -20.0 << 0.0 << 0.0 << false << "";
    QTest::newRow("open-load on") << "open-load on" << K::OpenLoad << 0.0 << 0.0 << 0.0 << true << "";
    QTest::newRow("short-to-ground off") << "short-to-ground off" << K::ShortToGround << 0.0 << 0.0 << 0.0 << false << "";
    QTest::newRow("stall") << "stall" << K::Stall << 0.0 << 0.0 << 0.0 << false << "";
    QTest::newRow("release") << "release" << K::Release << 0.0 << 0.0 << 0.0 << false << "";

    // From here on the lines are refused. The test stops after the error text for them, so K::Load
    // and the zeros only fill the columns.
    QTest::newRow("unknown") << "frobnicate 3" << K::Load << 0.0 << 0.0 << 0.0 << false
                             << "unknown command \"frobnicate\" (load, load ramp, ambient, open-load, short-to-ground, stall, release)";
    QTest::newRow("load too high") << "load 2.01" << K::Load << 0.0 << 0.0 << 0.0 << false
                                   << "load needs a number from 0 to 2 (fraction of full-current torque), not \"2.01\"";
    // NaN compares false with both limits, so a check that only asks "below 0 or above 2" would
    // let it through.
    QTest::newRow("load nan") << "load nan" << K::Load << 0.0 << 0.0 << 0.0 << false
                              << "load needs a number from 0 to 2 (fraction of full-current torque), not \"nan\"";
    QTest::newRow("load without a value") << "load" << K::Load << 0.0 << 0.0 << 0.0 << false
                                          << "load takes F, or ramp F1 F2 TIME";
    QTest::newRow("ramp short of its time") << "load ramp 0.2 1.0" << K::Load << 0.0 << 0.0 << 0.0 << false
                                            << "load takes F, or ramp F1 F2 TIME";
    QTest::newRow("ramp to a bad load") << "load ramp 0.2 x 5s" << K::Load << 0.0 << 0.0 << 0.0 << false
                                        << "load ramp needs a number from 0 to 2 (fraction of full-current torque) at each end, not \"x\"";
    QTest::newRow("ramp of a negative time") << "load ramp 0.2 1 -5s" << K::Load << 0.0 << 0.0 << 0.0 << false
                                             << "load ramp needs a time from 0 to 86400 s (as 5, 5s or 500ms), not \"-5s\"";
    // The text begins like "5m" but is neither seconds nor milliseconds, so the whole unit has to
    // be matched and not just its first letter.
    QTest::newRow("ramp in minutes") << "load ramp 0.2 1 5min" << K::Load << 0.0 << 0.0 << 0.0 << false
                                     << "load ramp needs a time from 0 to 86400 s (as 5, 5s or 500ms), not \"5min\"";
    QTest::newRow("ambient too hot") << "ambient 301" << K::Load << 0.0 << 0.0 << 0.0 << false
                                     << "ambient needs a temperature from -60 to 300 (degrees Celsius), not \"301\"";
    QTest::newRow("open-load yes") << "open-load yes" << K::Load << 0.0 << 0.0 << 0.0 << false
                                   << "open-load takes on or off";
    QTest::newRow("stall with an argument") << "stall now" << K::Load << 0.0 << 0.0 << 0.0 << false
                                            << "stall takes nothing after it";
}

void TestMotorModel::controlCommandsParse()
{
    QFETCH(QString, line);
    QFETCH(ControlCommand::Kind, kind);
    QFETCH(double, value);
    QFETCH(double, to);
    QFETCH(double, seconds);
    QFETCH(bool, on);
    QFETCH(QString, error);
    // The view handed to the parser does not own its characters, so the bytes need a name that
    // outlives the call.
    const QByteArray bytes = line.toUtf8();
    const ControlParse parsed = ParseControlCommand(std::string_view(bytes.constData(), bytes.size()));
    QCOMPARE(QString::fromStdString(parsed.error), error);
    // A parse gives either a command or an error, never both and never neither.
    QCOMPARE(parsed.command.has_value(), error.isEmpty());
    if (!parsed.command)
        return;
    QCOMPARE(parsed.command->kind, kind);
    QCOMPARE(parsed.command->value, value);
    QCOMPARE(parsed.command->to, to);
    QCOMPARE(parsed.command->seconds, seconds);
    QCOMPARE(parsed.command->on, on);
}

void TestMotorModel::controlCommandChangesMotorWithinOneRegulationStep_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("flagMask");
    QTest::newRow("a load past the pull-out stalls") << "load 1.3" << 0x01;
    QTest::newRow("a jam stalls") << "stall" << 0x01;
    QTest::newRow("an open coil shows") << "open-load on" << 0x20;
    QTest::newRow("a short trips") << "short-to-ground on" << 0x08;
}

void TestMotorModel::controlCommandChangesMotorWithinOneRegulationStep()
{
    QFETCH(QString, command);
    QFETCH(int, flagMask);
    Motor m(0.3);
    m.Measure(6400, 100);
    // The flag must be clear beforehand, or finding it set later would prove nothing about the
    // command.
    QCOMPARE(m.engine.Parameter(208) & flagMask, 0);
    // The settings as a host reads them. A control command acts on the motor and its surroundings,
    // so these values have to be the same before and after it.
    const auto registers = [&] {
        std::vector<std::int32_t> values;
        for (const std::uint8_t p : {160, 140, 167, 170, 172, 173, 174, 6, 179})
            values.push_back(m.engine.Parameter(p));
        return values;
    };
    const auto before = registers();
    const QByteArray line = command.toUtf8();
    const auto parsed = ParseControlCommand(std::string_view(line.constData(), line.size()));
    QVERIFY(parsed.command);
    ApplyControlCommand(m.engine, *parsed.command);
    m.Run(2); // one regulation period
    QCOMPARE(m.engine.Parameter(208) & flagMask, flagMask);
    QCOMPARE(registers(), before);
}

void TestMotorModel::loadRampMovesEvenly()
{
    Motor m(0.1);
    m.Measure(6400, 100);
    ApplyControlCommand(m.engine, *ParseControlCommand("load ramp 0.2 1.0 4s").command);
    // The ramp takes hold at once: the load jumps from 0.1 to the ramp's start before any time
    // passes.
    QCOMPARE(m.engine.LoadNow(), 0.2);
    m.Run(1000);
    // One of four seconds: 0.2 + 0.8 * 1 / 4 = 0.4.
    QVERIFY(std::abs(m.engine.LoadNow() - 0.4) < 1e-6);
    const double early = m.Sample(100).mean;
    m.Run(1900);
    // Sampling took 100 ms as well, so this is 1000 + 100 + 1900 = 3000 ms into the ramp: 0.2 +
    // 0.8 * 3 / 4 = 0.8.
    QVERIFY(std::abs(m.engine.LoadNow() - 0.8) < 0.01);
    QVERIFY(m.Sample(100).mean < early - 200);
    m.Run(2000);
    // 5.1 s after the start, the load stays at the ramp's end and does not run past it.
    QCOMPARE(m.engine.LoadNow(), 1.0);
    // Another condition leaves a ramp running; a new load ends it.
    ApplyControlCommand(m.engine, *ParseControlCommand("load ramp 1.0 0.0 10s").command);
    m.Run(2500);
    ApplyControlCommand(m.engine, *ParseControlCommand("ambient 40").command);
    m.Run(2500);
    // Halfway through the 10 s. Had the ambient command stopped the ramp, the load would still be
    // at 0.75.
    QVERIFY(std::abs(m.engine.LoadNow() - 0.5) < 0.01);
    QCOMPARE(m.engine.Conditions().AmbientCelsius, 40.0);
    ApplyControlCommand(m.engine, *ParseControlCommand("load 0.6").command);
    m.Run(5000);
    // By now the old ramp would have brought the load down to 0, so 0.6 shows that it has ended.
    QCOMPARE(m.engine.LoadNow(), 0.6);
}

void TestMotorModel::scenarioParses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("error");
    // Times are turned into seconds whatever their unit, and two steps may share the same time, in
    // which case they keep the order of their lines.
    QTest::newRow("steps, comments, blanks") << "# normal, then stalled\n0 load 0.3\n\n2.5s  load ramp 0.3 1.0 5s\n8000ms stall\n8000ms release"
                                             << QList<double>{0.0, 2.5, 8.0, 8.0}
                                             << QStringList{"load 0.3", "load ramp 0.3 1.0 5s", "stall", "release"} << "";
    QTest::newRow("empty") << "" << QList<double>{} << QStringList{} << "";
    QTest::newRow("CR LF lines") << "1s stall\r\n2s release\r\n" << QList<double>{1.0, 2.0} << QStringList{"stall", "release"} << "";
    // The first line is good, yet no steps are expected: one bad line discards the whole scenario.
    QTest::newRow("time going back") << "5s stall\n4s release" << QList<double>{} << QStringList{}
                                     << "line 2: its time 4s is earlier than the line before";
    QTest::newRow("no time") << "\nstall" << QList<double>{} << QStringList{}
                             << "line 2: needs a time (as 5, 5s or 500ms) before its command, not \"stall\"";
    QTest::newRow("time alone") << "3s" << QList<double>{} << QStringList{} << "line 1: a time without a command";
    QTest::newRow("bad command") << "0 load 0.3\n1s load lots" << QList<double>{} << QStringList{}
                                 << "line 2: load needs a number from 0 to 2 (fraction of full-current torque), not \"lots\"";
}

void TestMotorModel::scenarioParses()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, times);
    QFETCH(QStringList, commands);
    QFETCH(QString, error);
    const QByteArray bytes = text.toUtf8();
    const ScenarioParse parsed = ParseScenario(std::string_view(bytes.constData(), bytes.size()));
    QCOMPARE(QString::fromStdString(parsed.error), error);
    // Has to come before the loop: a failed QCOMPARE leaves the function, so the loop never
    // indexes past the end of the parsed steps.
    QCOMPARE(qsizetype(parsed.steps.size()), times.size());
    for (qsizetype i = 0; i < times.size(); ++i) {
        QCOMPARE(parsed.steps[i].atSeconds, times[i]);
        QCOMPARE(QString::fromStdString(parsed.steps[i].text), commands[i]);
    }
}

// Runs the tests under a QCoreApplication, so they need no display. The moc file is included after
// it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestMotorModel)
#include "tst_motor_model.moc"
