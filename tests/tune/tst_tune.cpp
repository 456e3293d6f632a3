// The tuning bench's logic on small tables: sweep ranges, a point's statistics, the threshold
// finder, run files written and read back, and the sweep engine's exchanges driven by a table
// of replies with time passed in.
#include "config/parameter_map.h"
#include "link/datagram.h"
#include "tune/point_record.h"
#include "tune/run_file.h"
#include "tune/sweep_engine.h"
#include "tune/sweep_plan.h"
#include "tune/threshold_finder.h"

#include <QTest>

#include <cmath>
#include <map>
#include <vector>

using namespace evalq74::tune;
using namespace evalq74::config;

namespace {

using Values = std::vector<std::int32_t>;

// Looks a register field up by the name of its control on the form and returns its place in
// ParameterMap, the index that Run::registers and plan.field use as well. An unknown name ends the
// program through qFatal, which does not return, so no value is needed after the loop.
std::size_t FieldIndex(std::string_view control)
{
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        if (ParameterMap[i].control == control)
            return i;
    qFatal("no field %s", std::string(control).c_str());
}

// These three are set during static initialisation, before main, so ParameterMap must already hold
// its entries by then. If one of the control names is renamed in the map, the whole test program
// ends at its start and not in a single test.
const std::size_t Lwt = FieldIndex("EditLWSConfLWT");
const std::size_t Cs = FieldIndex("EditLWSConfCurrentScale");
const std::size_t VSense = FieldIndex("CbDrvConfVSense");

// An LWT sweep's run at 2000 pps with CS 16, each point's flag rate from rates (by LWT).
Run LwtRun(const std::map<std::int32_t, double>& rates, std::int32_t velocity = 2000, int cs = 16)
{
    // What is not set here keeps the defaults of Run. The run file tests count on that:
    // malformedRunFiles never sets a sense resistor and yet looks for "# Rsense=0.165" in the
    // text.
    Run run;
    run.started = "2027-01-03T02:40:00Z";
    run.registers[Cs] = cs;
    run.plan.kind = SweepKind::Field;
    run.plan.field = Lwt;
    run.plan.velocity = velocity;
    // The map hands out its keys in ascending order, so plan.values and points grow together, one
    // point for each value, from the lowest LWT up.
    for (const auto& [lwt, rate] : rates) {
        run.plan.values.push_back(lwt);
        PointRecord point;
        point.velocity = velocity;
        point.field = "LWThreshold";
        point.value = lwt;
        point.samples = 500;
        point.flagRate = rate;
        run.points.push_back(point);
    }
    return run;
}

// Rates from a compact picture: one character per LWT from first, '0' none, '1' all, '.' some.
std::map<std::int32_t, double> Rates(std::int32_t first, const char* picture)
{
    // With first = -10, the picture "00.1" gives -10 and -9 the rate 0, -8 the rate 0.4 and -7 the
    // rate 1. The 0.4 stands for a point that is neither clear of the flag nor flagged throughout,
    // so it must count for neither run of a threshold search.
    std::map<std::int32_t, double> rates;
    for (std::int32_t i = 0; picture[i] != '\0'; ++i)
        rates[first + i] = picture[i] == '0' ? 0.0 : picture[i] == '1' ? 1.0 : 0.4;
    return rates;
}

} // namespace

// Lets QTest carry a whole list of values in one column of a data table, for addColumn and QFETCH.
Q_DECLARE_METATYPE(Values)

class TestTune : public QObject {
    Q_OBJECT
private slots:
    void velocityPoints_data();
    void velocityPoints();
    void fieldSteps_data();
    void fieldSteps();
    void fieldKeysMatchWithoutCase();
    void statisticsOfAPoint_data();
    void statisticsOfAPoint();
    void currentFromFluxTrim();
    void thresholdWindow_data();
    void thresholdWindow();
    void thresholdNamesTheRegulationsLowerBound_data();
    void thresholdNamesTheRegulationsLowerBound();
    void thresholdRefusesRunsThatDiffer_data();
    void thresholdRefusesRunsThatDiffer();
    void runFileReadsBackEqual();
    void malformedRunFiles_data();
    void malformedRunFiles();
    void engineExchangesOfAFieldSweep();
    void engineKeepTurning_data();
    void engineKeepTurning();
    void engineEndsSafely_data();
    void engineEndsSafely();
    void engineRecordsWholePairs();
};

// The text is FROM:TO:POINTS, with both ends included. "0:10:4" has three gaps of 10/3, so the
// inner points 3.33 and 6.67 become 3 and 7. "0:2:4" is refused because 0..2 holds three whole
// velocities, and a fourth point would repeat one.
void TestTune::velocityPoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Values>("values"); // empty: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("eleven points") << "1000:11000:11" << Values{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000} << "";
    QTest::newRow("rounded to whole pps") << "0:10:4" << Values{0, 3, 7, 10} << "";
    QTest::newRow("downwards") << "100:-100:3" << Values{100, 0, -100} << "";
    QTest::newRow("one point") << "500:500:1" << Values{500} << "";
    QTest::newRow("one point, two ends") << "500:600:1" << Values{} << "one point cannot go";
    QTest::newRow("no points") << "0:10:0" << Values{} << "POINTS must be 1 or more";
    QTest::newRow("more points than velocities") << "0:2:4" << Values{} << "4 points do not fit";
    QTest::newRow("past the box") << "0:131001:3" << Values{} << "velocity 131001 is outside -131000..131000";
    QTest::newRow("two parts") << "0:10" << Values{} << "is not FROM:TO:POINTS";
    QTest::newRow("no number") << "0:1e3:3" << Values{} << "of whole numbers";
    QTest::newRow("blank inside") << "0: 10:3" << Values{} << "of whole numbers";
    QTest::newRow("four parts") << "0:10:3:4" << Values{} << "of whole numbers";
}

void TestTune::velocityPoints()
{
    QFETCH(QString, text);
    QFETCH(Values, values);
    QFETCH(QString, error);
    // The limit counts in both directions: 131000 allows -131000..131000, which is why 131001 is
    // one too many.
    const auto result = ParseVelocityPoints(text.toStdString(), 131000);
    // An empty list in the table means that the text must be refused. A refusal is compared by a
    // part of its message, so the wording around that part may change without touching the table.
    if (values.empty()) {
        QVERIFY(std::holds_alternative<RangeError>(result));
        QVERIFY2(QString::fromStdString(std::get<RangeError>(result).message).contains(error),
                 std::get<RangeError>(result).message.c_str());
    } else {
        QVERIFY(std::holds_alternative<Values>(result));
        QCOMPARE(std::get<Values>(result), values);
    }
}

// The text is FROM:TO:STEP. STEP is a distance and stays positive; the order of the ends gives the
// direction. "20:-20:15" runs 20, 5, -10 and ends there, since -25 would pass TO. An end off the
// grid is left out, not added: "-20:5:10" ends at 0.
void TestTune::fieldSteps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("error");
    QTest::newRow("both ends on the grid") << "-20:20:10" << Values{-20, -10, 0, 10, 20} << "";
    QTest::newRow("end off the grid") << "-20:5:10" << Values{-20, -10, 0} << "";
    QTest::newRow("downwards") << "20:-20:15" << Values{20, 5, -10} << "";
    QTest::newRow("a single value") << "7:7:1" << Values{7} << "";
    QTest::newRow("the field's ends") << "-64:63:127" << Values{-64, 63} << "";
    QTest::newRow("step 0") << "0:10:0" << Values{} << "STEP must be 1 or more";
    QTest::newRow("negative step") << "0:10:-2" << Values{} << "STEP must be 1 or more";
    QTest::newRow("below the field") << "-65:0:5" << Values{} << "value -65 is outside the field's range -64..63";
    QTest::newRow("above the field") << "0:64:5" << Values{} << "value 64 is outside";
}

void TestTune::fieldSteps()
{
    QFETCH(QString, text);
    QFETCH(Values, values);
    QFETCH(QString, error);
    // The bounds -64 and 63 are both valid values. The row with step 127 reaches one from the
    // other in a single step, so a bound taken as exclusive would show there.
    const auto result = ParseFieldSteps(text.toStdString(), -64, 63);
    if (values.empty()) {
        QVERIFY(std::holds_alternative<RangeError>(result));
        QVERIFY2(QString::fromStdString(std::get<RangeError>(result).message).contains(error),
                 std::get<RangeError>(result).message.c_str());
    } else {
        QCOMPARE(std::get<Values>(result), values);
    }
}

void TestTune::fieldKeysMatchWithoutCase()
{
    QCOMPARE(FieldOfKey("lwthreshold"), std::optional<std::size_t>(Lwt));
    QCOMPARE(FieldOfKey("LWThreshold"), std::optional<std::size_t>(Lwt));
    QCOMPARE(FieldOfKey("cs"), std::optional<std::size_t>(Cs));
    QCOMPARE(KeyOfField(VSense), std::string_view("VSense"));
    // Keys of the file that are no register field, and near misses.
    for (const char* key : {"Rsense", "Velocity", "LWThresh", "", "LWThreshold "})
        QVERIFY2(!FieldOfKey(key), key);
    // The way from index to key and back must return the same index for every field. Two fields
    // whose keys differed in case alone would fail here, because the lookup can give only one of
    // them.
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        QCOMPARE(FieldOfKey(KeyOfField(i)), std::optional<std::size_t>(i));
}

void TestTune::statisticsOfAPoint_data()
{
    QTest::addColumn<Values>("loadWatch");
    QTest::addColumn<Values>("flags");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<double>("flagRate");
    // The sum is 40 over 8 samples, mean 5. The squared distances add up to 9+1+1+1+0+0+4+16 = 32
    // and are divided by 7, one less than the sample count. One set flag in eight gives 0.125.
    QTest::newRow("textbook spread") << Values{2, 4, 4, 4, 5, 5, 7, 9} << Values{0, 0, 0, 1, 0, 0, 0, 0} << 5.0
                                     << std::sqrt(32.0 / 7.0) << 2 << 9 << 0.125;
    // Dividing by the count less one would divide by zero for a single sample, so its spread has
    // to come out as 0.
    QTest::newRow("one sample has no spread") << Values{300} << Values{1} << 300.0 << 0.0 << 300 << 300 << 1.0;
    QTest::newRow("constant") << Values{512, 512, 512} << Values{1, 1, 1} << 512.0 << 0.0 << 512 << 512 << 1.0;
    // Large values close together: a sum of squares would lose the spread.
    QTest::newRow("large and close") << Values{65533, 65535, 65534} << Values{0, 0, 0} << 65534.0 << 1.0 << 65533 << 65535 << 0.0;
}

void TestTune::statisticsOfAPoint()
{
    QFETCH(Values, loadWatch);
    QFETCH(Values, flags);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(double, flagRate);
    // Samples go in one at a time and Record turns them into a row of the run file, together with
    // the velocity, field and value that the caller names.
    PointStatistics stats;
    for (std::size_t i = 0; i < loadWatch.size(); ++i) {
        stats.AddLoadWatch(static_cast<std::uint32_t>(loadWatch[i]));
        stats.AddFlag(flags[i] != 0);
    }
    // Two fluxTrim samples, whatever the number of loadWatch samples: 10 and 13 must give 11.5, so
    // the mean has to be taken over their own count.
    stats.AddFluxTrim(10);
    stats.AddFluxTrim(13);
    const PointRecord record = stats.Record(2000, "LWThreshold", -5, 0.31, 0.165);
    QCOMPARE(record.samples, static_cast<std::uint32_t>(loadWatch.size()));
    QCOMPARE(record.lwMean, mean);
    // The spread is held to an absolute bound. A relative comparison, as QCOMPARE makes for
    // doubles, has no tolerance left when the expected value is 0.
    QVERIFY2(std::abs(record.lwSd - sd) < 1e-12, qPrintable(QString::number(record.lwSd, 'g', 17)));
    QCOMPARE(record.lwMin, static_cast<std::uint32_t>(min));
    QCOMPARE(record.lwMax, static_cast<std::uint32_t>(max));
    QCOMPARE(record.flagRate, flagRate);
    QCOMPARE(record.ftMean, 11.5);
    QCOMPARE(record.velocity, 2000);
    QCOMPARE(record.value, -5);
}

void TestTune::currentFromFluxTrim()
{
    // The calculator's own reference: CS 31, 0.31 V, 0.165 ohm give 1.287 A RMS; 0 gives 0.040.
    QCOMPARE(std::round(RmsCurrent(31, 0.31, 0.165).value() * 1000) / 1000, 1.287);
    // Scale 0 is the lowest step, not zero current: it gives 1/32 of what scale 31 gives, and
    // 1.287 / 32 is 0.040.
    QCOMPARE(std::round(RmsCurrent(0, 0.31, 0.165).value() * 1000) / 1000, 0.040);
    // The current follows the full-scale voltage in proportion: 1.287 * 0.165 / 0.31 = 0.685.
    QCOMPARE(std::round(RmsCurrent(31, 0.165, 0.165).value() * 1000) / 1000, 0.685);
    // Without resistance there is no current to work out, so the result is empty and not infinite.
    QVERIFY(!RmsCurrent(31, 0.31, 0.0));
    // A mean between two values gives the current between theirs.
    PointStatistics stats;
    stats.AddFluxTrim(15);
    stats.AddFluxTrim(16);
    // The current is worked out from the mean fluxTrim, here 15.5, so RmsCurrent has to take
    // fractions. A mean cut to a whole number would give the current of 15 and fail the comparison
    // below.
    const double current = stats.Record(0, "", 0, 0.31, 0.1).currentRmsA;
    QCOMPARE(current, RmsCurrent(15.5, 0.31, 0.1).value());
    QVERIFY(current > RmsCurrent(15, 0.31, 0.1).value() && current < RmsCurrent(16, 0.31, 0.1).value());
}

// The window is the longest row of neighbouring LWTs where the normal run never flags and the
// stall always does; the suggestion is its middle. In the first row normal is clear at -10..-5 and
// the stall full at -8..-1, so the window is -8..-5. In rows that find nothing, the three zeros
// are not compared.
void TestTune::thresholdWindow_data()
{
    QTest::addColumn<QString>("normal"); // flag rates by LWT from -10, one character each
    QTest::addColumn<QString>("stall");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("suggestion");
    QTest::addColumn<QString>("reason");
    QTest::newRow("clear window") << "000000.111" << "..11111111" << true << -8 << -5 << -7 << "";
    QTest::newRow("even window, rounded down") << "0000111111" << ".1111....." << true << -9 << -7 << -8 << "";
    // The window -10..-5 has its middle at -7.5 and must give -8. Integer division of -15 by 2
    // would cut towards zero and give -7.
    QTest::newRow("negative half rounds down") << "0000001111" << "1111111111" << true << -10 << -5 << -8 << "";
    QTest::newRow("one value") << "0000111111" << "...1111111" << true << -7 << -7 << -7 << "";
    // The stall flags fully at -10, at -8..-5 and at -3..-2, and normal load is clear everywhere.
    // The four values in the middle win, and the gaps at rate 0.4 must not be bridged.
    QTest::newRow("the longer of two") << "0000000000" << "1.1111.11." << true << -8 << -5 << -7 << "";
    QTest::newRow("normal flags everywhere") << "..11111111" << "1111111111" << false << 0 << 0 << 0
                                             << "normal load already flags at every LWThreshold swept at 2000 pps";
    QTest::newRow("stall never fully flags") << "0000000000" << "........00" << false << 0 << 0 << 0
                                             << "the stall does not flag every sample at any LWThreshold swept at 2000 pps";
    // Each run has suitable values, but none in common. The reason then names both ranges, so that
    // a reader sees how far apart they are.
    QTest::newRow("apart") << "000......." << ".......111" << false << 0 << 0 << 0
                           << "normal load stays clear at -10..-8, the stall flags every sample at -3..-1";
}

void TestTune::thresholdWindow()
{
    QFETCH(QString, normal);
    QFETCH(QString, stall);
    QFETCH(bool, found);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, suggestion);
    QFETCH(QString, reason);
    const ThresholdSuggestion result = SuggestThreshold(LwtRun(Rates(-10, qPrintable(normal))), LwtRun(Rates(-10, qPrintable(stall))));
    // Velocity and current scale are filled in for a refusal too, since the message for either
    // outcome tells what the runs were made at.
    QCOMPARE(result.found, found);
    QCOMPARE(result.velocity, 2000);
    QCOMPARE(result.currentScale, 16);
    const QString text = QString::fromStdString(DescribeSuggestion(result));
    if (found) {
        QCOMPARE(result.low, low);
        QCOMPARE(result.high, high);
        QCOMPARE(result.suggestion, suggestion);
        QVERIFY2(text.contains("at 2000 pps, CS 16"), qPrintable(text));
    } else {
        QVERIFY2(text.contains(reason), qPrintable(text));
    }
}

void TestTune::thresholdNamesTheRegulationsLowerBound_data()
{
    QTest::addColumn<int>("ftMin");   // 0: the regulation is off
    QTest::addColumn<int>("ftIMin");  // 0: half of CS, 1: a quarter
    QTest::addColumn<double>("ftMean");
    QTest::addColumn<QString>("tail"); // what follows "at 2000 pps", empty: nothing
    QTest::newRow("at half of CS") << 2 << 0 << 8.0 << ": the current regulation's lower bound (1/2 CS, fluxTrim 8) reaches the flag's trip level";
    QTest::newRow("at a quarter of CS") << 2 << 1 << 4.2 << ": the current regulation's lower bound (1/4 CS, fluxTrim 4)";
    QTest::newRow("above the bound") << 2 << 0 << 12.0 << "";
    QTest::newRow("regulation off") << 0 << 0 << 8.0 << "";
}

void TestTune::thresholdNamesTheRegulationsLowerBound()
{
    QFETCH(int, ftMin);
    QFETCH(int, ftIMin);
    QFETCH(double, ftMean);
    QFETCH(QString, tail);
    // The first point flags in part and the others in full, so no LWT is clear and the search
    // always ends in the reason under test.
    Run normal = LwtRun(Rates(-10, ".111111111"));
    normal.registers[FieldIndex("EditFtConfFTMin")] = ftMin;
    normal.registers[FieldIndex("CbFtConfFTIMin")] = ftIMin;
    for (PointRecord& point : normal.points)
        point.ftMean = ftMean;
    Run stall = LwtRun(Rates(-10, "1111111111"));
    // Both runs get the same registers, so that nothing but the normal load's flags can be the
    // reason for the refusal.
    stall.registers = normal.registers;
    const QString reason = QString::fromStdString(SuggestThreshold(normal, stall).reason);
    const QString start = "normal load already flags at every LWThreshold swept at 2000 pps";
    QVERIFY2(reason.startsWith(start), qPrintable(reason));
    // The reason must end right after its usual text when the bound plays no part, hence the full
    // comparison here and the look at the start of the rest otherwise.
    if (tail.isEmpty())
        QCOMPARE(reason, start);
    else
        QVERIFY2(reason.mid(start.size()).startsWith(tail), qPrintable(reason));
}

// Each row changes one thing in the stall run. The normal run is clear at all of -10..-1 and the
// stall flags at all its values, so a finder that overlooked the difference in velocity, current
// or kind would report a window.
void TestTune::thresholdRefusesRunsThatDiffer_data()
{
    QTest::addColumn<int>("stallVelocity");
    QTest::addColumn<int>("stallCs");
    QTest::addColumn<bool>("velocitySweep");
    QTest::addColumn<int>("stallFirstLwt");
    QTest::addColumn<QString>("reason");
    QTest::newRow("other velocity") << 3000 << 16 << false << -10 << "different velocities (2000 and 3000 pps)";
    QTest::newRow("other current") << 2000 << 20 << false << -10 << "different currents";
    QTest::newRow("a velocity sweep") << 2000 << 16 << true << -10 << "the stall run is no LWThreshold sweep";
    // The stall's ten values start at 20 and run to 29, the normal run's go from -10 to -1.
    QTest::newRow("no common LWT") << 2000 << 16 << false << 20 << "share no LWThreshold value";
}

void TestTune::thresholdRefusesRunsThatDiffer()
{
    QFETCH(int, stallVelocity);
    QFETCH(int, stallCs);
    QFETCH(bool, velocitySweep);
    QFETCH(int, stallFirstLwt);
    QFETCH(QString, reason);
    Run stall = LwtRun(Rates(stallFirstLwt, "1111111111"), stallVelocity, stallCs);
    if (velocitySweep)
        stall.plan.kind = SweepKind::Velocity;
    const ThresholdSuggestion result = SuggestThreshold(LwtRun(Rates(-10, "0000000000")), stall);
    QVERIFY(!result.found);
    QVERIFY2(QString::fromStdString(result.reason).contains(reason), result.reason.c_str());
}

void TestTune::runFileReadsBackEqual()
{
    Run field = LwtRun(Rates(-20, "0000"));
    field.plan.range = "-20:-17:1";
    field.plan.acceleration = 1000;
    field.plan.keepTurning = true;
    field.plan.settleMs = 250;
    field.plan.dwellMs = 1500;
    field.rSense = 0.22;
    // Values at the top of each field's range, every second one less by 1, so that neighbouring
    // registers exchanged in the file would mostly show. The first two give the Intpol=1 and
    // DEdge=0 expected below.
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        field.registers[i] = ParameterMap[i].maximum - static_cast<int>(i % 2);
    // The lowest LWT, so that a negative register value makes the trip as well.
    field.registers[Lwt] = -64;
    // Numbers with no short decimal form, a tiny spread and a rate of two thirds.
    field.points[0].lwMean = 1.0 / 3.0;
    field.points[1].lwSd = 0.1 + 0.2;
    field.points[2].ftMean = 1e-7;
    field.points[3].flagRate = 2.0 / 3.0;
    field.points[3].currentRmsA = 1.2869883597027433;
    field.points[3].lwMin = 0;
    field.points[3].lwMax = 1023;

    // The second run keeps the defaults for all that is not set, the kind of sweep included. It
    // holds one point although its range has three.
    Run velocity;
    velocity.started = "2027-01-03T02:41:00Z";
    velocity.plan.range = "-1000:1000:3";
    velocity.plan.values = {-1000, 0, 1000};
    PointRecord point;
    point.velocity = point.value = -1000;
    point.samples = 450;
    point.lwMean = 700.25;
    velocity.points = {point};
    // Stopped after its first point: fewer rows than the range has points.
    for (const Run& run : {field, velocity}) {
        // The runs are compared member by member with no tolerance, so the text must carry enough
        // digits to give back each double exactly: 0.1 + 0.2 has to return as 0.30000000000000004,
        // not 0.3. Writing the parsed run again must also give the same text.
        const std::string text = FormatRun(run);
        const auto back = ParseRun(text);
        QVERIFY2(std::holds_alternative<Run>(back), std::holds_alternative<RunFileError>(back) ? std::get<RunFileError>(back).message.c_str() : "");
        QVERIFY(std::get<Run>(back) == run);
        QCOMPARE(FormatRun(std::get<Run>(back)), text);
    }
    // The round trip alone would accept a change made to writer and reader together. These checks
    // pin the text itself, so files already saved stay readable.
    const std::string text = FormatRun(field);
    QVERIFY(text.starts_with("# started 2027-01-03T02:40:00Z\n# Intpol=1\n# DEdge=0\n"));
    QVERIFY(text.find("\n# LWThreshold=-64\n") != std::string::npos);
    QVERIFY(text.find("\n# Rsense=0.22\n# sweep=LWThreshold\n# range=-20:-17:1\n# velocity=2000\n") != std::string::npos);
    QVERIFY(text.find("\nvelocity,field,value,samples,lw_mean,lw_sd,lw_min,lw_max,ft_mean,current_rms_a,flag_rate\n"
                      "2000,LWThreshold,-20,500,0.3333333333333333,0,0,0,0,0,0\n") != std::string::npos);
    // Line ends a spreadsheet may have written read the same.
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    QVERIFY(std::get<Run>(ParseRun(crlf)) == field);
}

void TestTune::malformedRunFiles_data()
{
    QTest::addColumn<QString>("from"); // replaced in a good file ("" prepends nothing)
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("error");
    // A first line without the leading # already ends the header, so it is judged as the row of
    // column names.
    QTest::newRow("not a run") << "# started 2027-01-03T02:40:00Z\n" << "seconds,loadWatch,fluxTrim\n" << "line 1: the header row is not";
    QTest::newRow("other header row") << "current_rms_a,flag_rate\n" << "current_rms_a\n" << "line 35: the header row is not";
    QTest::newRow("short row") << "2000,LWThreshold,-19,500,0,0,0,0,0,0,0\n" << "2000,LWThreshold,-19,500,0,0,0,0,0,0\n"
                               << "line 37: a row has 11 values, not 10";
    QTest::newRow("no number") << "2000,LWThreshold,-19,500,0," << "2000,LWThreshold,-19,500,x," << "line 37: lw_mean is not a number: 'x'";
    QTest::newRow("not a finite number") << "2000,LWThreshold,-19,500,0," << "2000,LWThreshold,-19,500,nan,"
                                         << "line 37: lw_mean is not a number: 'nan'";
    QTest::newRow("decimal comma") << "# Rsense=0.165\n" << "# Rsense=0,165\n" << "line 27: Rsense is not a number: '0,165'";
    QTest::newRow("rate above 1") << "-19,500,0,0,0,0,0,0,0\n" << "-19,500,0,0,0,0,0,0,1.5\n" << "line 37: flag_rate is 1.5, outside 0..1";
    // A key that is absent belongs to no line, so this message has no line number.
    QTest::newRow("missing register") << "# CS=16\n" << "" << "the header has no CS=";
    QTest::newRow("register past its field") << "# Tbl=0\n" << "# Tbl=4\n" << "line 5: Tbl is 4, outside 0..3";
    QTest::newRow("twice") << "# CS=16\n" << "# CS=16\n# CS=17\n" << "line 21: a second CS=";
    QTest::newRow("unknown sweep") << "# sweep=LWThreshold\n" << "# sweep=Rsense\n" << "line 28: sweep is neither velocity nor a register key";
    // The range in the file goes through the same rules as one typed in: the text after "range:"
    // is the message that fieldSteps expects for step 0.
    QTest::newRow("bad range") << "# range=-20:-17:1\n" << "# range=-20:-17:0\n" << "line 29: range: STEP must be 1 or more";
    QTest::newRow("another field's row") << "2000,LWThreshold,-19" << "2000,CS,-19" << "line 37: the row's field 'CS' is not the swept field";
    QTest::newRow("more rows than points") << "2000,LWThreshold,-17,500,0,0,0,0,0,0,0\n"
                                           << "2000,LWThreshold,-17,500,0,0,0,0,0,0,0\n2000,LWThreshold,-16,500,0,0,0,0,0,0,0\n"
                                           << "line 40: more rows than the range has points (4)";
    QTest::newRow("zero ohms") << "# Rsense=0.165\n" << "# Rsense=0\n" << "line 27: Rsense must be above 0";
    QTest::newRow("unknown key") << "# dwell=1000\n" << "# dwell=1000\n# load=0.3\n" << "line 35: unknown key load=";
    QTest::newRow("min above max") << "2000,LWThreshold,-19,500,0,0,0,0," << "2000,LWThreshold,-19,500,0,0,9,3,"
                                   << "line 37: lw_min 9 is above lw_max 3";
}

void TestTune::malformedRunFiles()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, error);
    Run run = LwtRun(Rates(-20, "0000"));
    run.plan.range = "-20:-17:1";
    run.registers[Cs] = 16;
    std::string text = FormatRun(run);
    // The unchanged text must parse, so that the error found later can come from the one
    // replacement alone.
    QVERIFY(std::holds_alternative<Run>(ParseRun(text)));
    // Only the first match is replaced, so each "from" text must be long enough to hit the
    // intended line. The check below stops a row whose text is no longer in the file, which would
    // otherwise test nothing.
    const std::size_t at = text.find(from.toStdString());
    QVERIFY2(at != std::string::npos, qPrintable(from));
    text.replace(at, static_cast<std::size_t>(from.size()), to.toStdString());
    const auto result = ParseRun(text);
    QVERIFY2(std::holds_alternative<RunFileError>(result), text.c_str());
    QVERIFY2(QString::fromStdString(std::get<RunFileError>(result).message).contains(error),
             std::get<RunFileError>(result).message.c_str());
}

namespace {

// The board for the engine: answers each request from a table, with a clock that moves 1 ms an
// exchange, and keeps every request that is no status read.
struct TableBoard {
    // The register values that the board holds, by index in ParameterMap. Writes change them and
    // reads return them, so a test can see both what the engine sent and what it left behind.
    RegisterValues held{};
    int fluxTrim = 20;
    // The functions get the number of earlier reads of the same kind, counted from 0. By default
    // loadWatch goes 400, 401, 402 and round again.
    std::function<std::uint16_t(int n)> loadWatch = [](int n) { return static_cast<std::uint16_t>(400 + n % 3); };
    std::function<bool(int n)> flag = [](int) { return false; };
    std::uint32_t now = 1000;
    int lwReads = 0;
    int flagReads = 0;
    std::vector<BoardRequest> others;

    std::array<std::uint8_t, 4> Answer(const BoardRequest& r)
    {
        // Time moves nowhere else: settling and dwelling pass only because the engine keeps
        // asking. A dwell of 50 ms is thus about 50 exchanges, whatever the speed of the machine.
        now += 1;
        std::int32_t value = 0;
        if (r.command == cmdReadParameter && r.type == 180) {
            value = fluxTrim;
        } else if (r.command == cmdReadParameter && r.type == 206) {
            value = loadWatch(lwReads++);
        } else if (r.command == cmdReadParameter && r.type == 208) {
            // The two replies differ in the lowest bit alone. Since 0x80 is not zero either, an
            // engine that took any value but 0 for the flag would count every sample.
            value = flag(flagReads++) ? 0x81 : 0x80;
        } else {
            // Register reads, writes, Rotate and Stop are kept in the order they came. A request
            // that matches no field, such as the acceleration write to parameter 5, is kept too
            // and answered with 0.
            others.push_back(r);
            for (std::size_t i = 0; i < ParameterMap.size(); ++i)
                if (ParameterMap[i].parameter == r.type) {
                    if (r.command == cmdReadParameter)
                        value = held[i];
                    else if (r.command == cmdWriteParameter)
                        held[i] = r.value;
                }
        }
        // The reply holds the value with its highest byte first. The cast to unsigned keeps the
        // bit pattern of a negative value, so -10 goes out as FF FF FF F6.
        const auto word = static_cast<std::uint32_t>(value);
        return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    }

    // Runs engine to its end; before each request, stopAt(engine) may act (stop, fail, lose).
    void Run(SweepEngine& engine, const std::function<bool(SweepEngine&, const BoardRequest&)>& answerIt = {})
    {
        // The bound turns an engine that never ends into a failed test instead of one that hangs.
        for (int guard = 0; guard < 1000000; ++guard) {
            const auto request = engine.Next(now);
            if (!request)
                return;
            // When answerIt returns false, the request gets no answer, the clock stands still and
            // the board never sees it. The callback must have told the engine what happened, or
            // the engine would still wait for a reply.
            if (answerIt && !answerIt(engine, *request))
                continue;
            engine.TakeReply(Answer(*request), now);
        }
        QFAIL("the sweep did not end");
    }
};

BoardRequest Write(std::uint8_t parameter, std::int32_t value)
{
    return {cmdWriteParameter, parameter, value};
}
BoardRequest Rotate(std::int32_t velocity)
{
    return {cmdRotate, 0, velocity};
}
const BoardRequest StopMotor{cmdStop, 0, 0};

// Shows requests as (command,type,value), the form the tables below use: command 5 writes a
// parameter, 1 rotates and 3 stops. "(5,174,7)" writes 7 to LWT, and "(5,5,1000)" sets the
// acceleration.
QString Describe(const std::vector<BoardRequest>& requests)
{
    QStringList parts;
    for (const BoardRequest& r : requests)
        parts << QStringLiteral("(%1,%2,%3)").arg(r.command).arg(r.type).arg(r.value);
    return parts.join(' ');
}

std::vector<BoardRequest> WithoutStartReads(const std::vector<BoardRequest>& requests)
{
    // Every register read is dropped, not just those at the start, so that the tables list only
    // what changes the board or moves the motor.
    std::vector<BoardRequest> rest;
    for (const BoardRequest& r : requests)
        if (r.command != cmdReadParameter)
            rest.push_back(r);
    return rest;
}

SweepPlan LwtPlan(Values values, std::int32_t acceleration = 1000)
{
    SweepPlan plan;
    plan.kind = SweepKind::Field;
    plan.field = Lwt;
    plan.values = std::move(values);
    plan.velocity = 2000;
    plan.acceleration = acceleration;
    plan.settleMs = 30;
    plan.dwellMs = 50;
    return plan;
}

} // namespace

void TestTune::engineExchangesOfAFieldSweep()
{
    TableBoard board;
    board.held[Lwt] = 7;
    board.held[VSense] = 1;
    // LWT starts at 7, a value that the sweep does not use, so its return at the end can come only
    // from the value read before the first write.
    SweepEngine engine(LwtPlan({-10, 10}), 0.165);
    std::vector<PointRecord> recorded;
    std::vector<SweepStage> stages;
    engine.onPoint = [&](const PointRecord& p) { recorded.push_back(p); };
    engine.onProgress = [&](const SweepProgress& p) {
        // Progress is reported many times within a stage, so a stage is noted only when it differs
        // from the last one.
        if (stages.empty() || stages.back() != p.stage)
            stages.push_back(p.stage);
    };
    board.Run(engine);

    // Every field read first, in the map's order, before anything is written.
    QCOMPARE(board.others.size(), ParameterMap.size() + 11);
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        QCOMPARE(board.others[i], (BoardRequest{cmdReadParameter, ParameterMap[i].parameter, 0}));
    const std::vector<BoardRequest> expected{
        Write(174, -10), Write(5, 1000), Rotate(2000),       // point 1
        Write(5, 1000),  StopMotor,                          // stopped between points
        Write(174, 10),  Write(5, 1000), Rotate(2000),       // point 2
        Write(5, 1000),  StopMotor,      Write(174, 7),      // the end: stopped, LWT back
    };
    QCOMPARE(Describe(WithoutStartReads(board.others)), Describe(expected));
    QCOMPARE(board.held[Lwt], 7);
    // The board's value and the engine's own account must agree: once the old LWT is written back,
    // the field no longer counts as changed.
    QVERIFY(!engine.FieldChanged());
    QCOMPARE(engine.End(), SweepEnd::Completed);
    QCOMPARE(engine.StartValues()[Lwt], 7);

    QCOMPARE(recorded.size(), std::size_t{2});
    QVERIFY(recorded == engine.Points());
    for (std::size_t i = 0; i < 2; ++i) {
        QCOMPARE(recorded[i].field, std::string("LWThreshold"));
        QCOMPARE(recorded[i].value, i == 0 ? -10 : 10);
        QCOMPARE(recorded[i].velocity, 2000);
        QCOMPARE(recorded[i].lwMin, 400u);
        QCOMPARE(recorded[i].lwMax, 402u);
        QCOMPARE(recorded[i].ftMean, 20.0);
        // VSENSE index 1 as read at the start: 0.165 V.
        QCOMPARE(recorded[i].currentRmsA, RmsCurrent(20, 0.165, 0.165).value());
        // A dwell of 50 ms at 1 ms an exchange, nearly half of them loadWatch.
        QVERIFY2(recorded[i].samples >= 20 && recorded[i].samples <= 26, qPrintable(QString::number(recorded[i].samples)));
    }
    const std::vector<SweepStage> order{SweepStage::Reading, SweepStage::Setting, SweepStage::Settling, SweepStage::Dwelling,
                                        SweepStage::Setting, SweepStage::Settling, SweepStage::Dwelling, SweepStage::Ending,
                                        SweepStage::Finished};
    QVERIFY(stages == order);
}

void TestTune::engineKeepTurning_data()
{
    QTest::addColumn<bool>("velocitySweep");
    QTest::addColumn<QString>("expected");
    // Acceleration 0: Rotate writes 0, every Stop the fastest ramp.
    QTest::newRow("velocity sweep rotates at each velocity, stops once") << true
        << "(5,5,0) (1,0,100) (5,5,0) (1,0,200) (5,5,65535) (3,0,0)";
    // The second value is written while the motor turns, without a stop or a new Rotate. The last
    // write puts back 0, which the board held at the start. A velocity sweep changes no field, so
    // its list ends with the stop.
    QTest::newRow("field sweep starts the motor once") << false
        << "(5,174,1) (5,5,0) (1,0,2000) (5,174,2) (5,5,65535) (3,0,0) (5,174,0)";
}

void TestTune::engineKeepTurning()
{
    QFETCH(bool, velocitySweep);
    QFETCH(QString, expected);
    SweepPlan plan = LwtPlan({1, 2}, 0);
    if (velocitySweep) {
        plan.kind = SweepKind::Velocity;
        plan.values = {100, 200};
    }
    plan.keepTurning = true;
    TableBoard board;
    SweepEngine engine(plan, 0.165);
    board.Run(engine);
    QCOMPARE(Describe(WithoutStartReads(board.others)), expected);
    QCOMPARE(engine.End(), SweepEnd::Completed);
}

// Apart from a lost link, each end stops the motor first and then restores LWT if a write to it
// was sent. After a loss nothing more can be sent, so the board keeps -10. Points stays 0
// throughout, since a point cut short in its dwell is not recorded.
void TestTune::engineEndsSafely_data()
{
    QTest::addColumn<QString>("event");  // stop, silent or lost
    QTest::addColumn<QString>("when");   // the request it comes at: a non-status request's place, or "dwell"
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("after");  // the non-read requests that follow the event
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("lwt");        // LWT the board is left with
    QTest::newRow("stop while reading") << "stop" << "read 3" << int(SweepEnd::Stopped) << "(5,5,1000) (3,0,0)" << 0 << 7;
    QTest::newRow("stop in the first dwell") << "stop" << "dwell" << int(SweepEnd::Stopped)
                                             << "(5,5,1000) (3,0,0) (5,174,7)" << 0 << 7;
    // The board never takes this write and still holds 7, yet 7 is written back. Silence does not
    // tell the engine whether the write arrived, so it must treat the field as changed.
    QTest::newRow("no reply to the field write") << "silent" << "write 174" << int(SweepEnd::NoResponse)
                                                 << "(5,5,1000) (3,0,0) (5,174,7)" << 0 << 7;
    QTest::newRow("no reply to Rotate") << "silent" << "rotate" << int(SweepEnd::NoResponse)
                                        << "(5,5,1000) (3,0,0) (5,174,7)" << 0 << 7;
    QTest::newRow("no reply to a sample") << "silent" << "dwell" << int(SweepEnd::NoResponse)
                                          << "(5,5,1000) (3,0,0) (5,174,7)" << 0 << 7;
    QTest::newRow("lost during the dwell") << "lost" << "dwell" << int(SweepEnd::Lost) << "" << 0 << -10;
    // MRES past its list reads as no item: nothing is swept, and no -1 is ever written back.
    QTest::newRow("a start value outside its field") << "untrusted" << "" << int(SweepEnd::Untrusted) << "(5,5,1000) (3,0,0)" << 0 << 7;
}

void TestTune::engineEndsSafely()
{
    QFETCH(QString, event);
    QFETCH(QString, when);
    QFETCH(int, end);
    QFETCH(QString, after);
    QFETCH(int, points);
    QFETCH(int, lwt);
    TableBoard board;
    board.held[Lwt] = 7;
    if (event == "untrusted")
        board.held[FieldIndex("CbDrvCtrlMRes")] = 12;
    SweepEngine engine(LwtPlan({-10, 10}), 0.165);
    // For a start value outside its field nothing has to be triggered: with the event marked as
    // done, every request is answered and seenBefore stays 0, so the whole exchange is compared.
    bool happened = event == "untrusted";
    int reads = 0;
    std::size_t seenBefore = 0;
    board.Run(engine, [&](SweepEngine& e, const BoardRequest& r) {
        if (happened)
            return true;
        bool now = false;
        if (when == "dwell")
            now = e.Progress(board.now).stage == SweepStage::Dwelling;
        else if (when.startsWith("read "))
            now = r.command == cmdReadParameter && ++reads == when.mid(5).toInt();
        else if (when == "write 174")
            now = r.command == cmdWriteParameter && r.type == 174;
        else if (when == "rotate")
            now = r.command == cmdRotate;
        if (!now)
            return true;
        happened = true;
        // The place in the board's list where the event falls. For "silent" and "lost" the request
        // itself never gets into that list, and a read during the dwell is not kept there at all.
        seenBefore = board.others.size();
        if (event == "stop") {
            e.Stop();
            return true; // the request under way is answered, then the end follows
        }
        if (event == "silent")
            e.TakeNoReply();
        else
            e.TakeLoss();
        return false;
    });
    QVERIFY(happened);
    QCOMPARE(int(engine.End()), end);
    std::vector<BoardRequest> following(board.others.begin() + static_cast<std::ptrdiff_t>(seenBefore), board.others.end());
    if (event == "stop" && !following.empty() && following.front().command == cmdReadParameter)
        following.erase(following.begin()); // the read under way when the stop came
    QCOMPARE(Describe(WithoutStartReads(following)), after);
    QCOMPARE(static_cast<int>(engine.Points().size()), points);
    QCOMPARE(board.held[Lwt], lwt);
    QCOMPARE(engine.UntrustedField().has_value(), event == "untrusted");
    // Once the engine has ended, it must stay ended and ask for nothing more.
    QVERIFY(!engine.Next(board.now));
}

void TestTune::engineRecordsWholePairs()
{
    // loadWatch falls under a flag that is set on every third read: the record keeps both in step.
    TableBoard board;
    // Each loadWatch value is its own read number, so the lowest, highest and mean value tell
    // exactly which reads were counted. The flag is set on reads 0, 4, 8 and so on.
    board.loadWatch = [](int n) { return static_cast<std::uint16_t>(n); };
    board.flag = [](int n) { return n % 4 == 0; };
    SweepPlan plan = LwtPlan({0});
    // Without a settling time every status read belongs to the dwell, so the board's counts can be
    // compared with the record directly.
    plan.settleMs = 0;
    plan.dwellMs = 200;
    SweepEngine engine(plan, 0.165);
    std::vector<std::uint8_t> parameters;
    engine.onSample = [&](std::uint8_t parameter, std::uint16_t) { parameters.push_back(parameter); };
    board.Run(engine);
    const PointRecord& point = engine.Points().at(0);
    // Each loadWatch value read must be counted, and each must have its flag. A dwell that ended
    // between the two would leave one count ahead of the other.
    QCOMPARE(static_cast<int>(point.samples), board.lwReads);
    QCOMPARE(board.lwReads, board.flagReads);
    QCOMPARE(point.lwMin, 0u);
    QCOMPARE(point.lwMax, static_cast<std::uint32_t>(board.lwReads - 1));
    // The reads give 0 up to N - 1, so the mean is (N - 1) / 2; for 94 samples that is 46.5.
    QCOMPARE(point.lwMean, (board.lwReads - 1) / 2.0);
    // Of N reads counted from 0, those divisible by 4 number N / 4 rounded up, which (N + 3) / 4
    // gives in whole numbers: 24 for 94 reads. The cast comes after that division, so the rounding
    // is kept.
    QCOMPARE(point.flagRate, static_cast<double>((board.flagReads + 3) / 4) / board.flagReads);
    // The dwell took its time and no less: at 1 ms an exchange, 200 ms hold about 94 pairs.
    QVERIFY2(point.samples >= 90 && point.samples <= 100, qPrintable(QString::number(point.samples)));
    // The reads go fluxTrim, then loadWatch and its flag in turns.
    QCOMPARE(parameters.at(0), std::uint8_t{180});
    // A round is one fluxTrim read and eight pairs, 17 exchanges in all. At 1 ms each, 200 ms hold
    // nearly 12 rounds, which is where the 94 pairs above come from. Index 17 starts the next
    // round.
    for (std::size_t i = 1; i < 17; ++i)
        QCOMPARE(parameters.at(i), std::uint8_t(i % 2 == 1 ? 206 : 208));
    QCOMPARE(parameters.at(17), std::uint8_t{180});
}

QTEST_GUILESS_MAIN(TestTune)
#include "tst_tune.moc"
