/*
 * Compares two sweeps of the same register field, one under normal load and one stalled, and picks
 * a value at which the normal run never flags and the stalled run flags every sample. The runs
 * must first prove comparable: same swept field, velocity, current registers and sense resistor.
 * Their flag rates are then joined on the values both runs recorded, and the middle of the longest
 * stretch that meets both conditions becomes the suggestion. When a check fails or no value
 * qualifies, the result carries a reason instead, which the describing function turns into text.
 */
#include "tune/threshold_finder.h"

#include "config/calculators.h"
#include "config/number_format.h"

#include <algorithm>
#include <map>

using namespace evalq74::config;

namespace evalq74::tune {

namespace {

std::size_t IndexOf(std::string_view control)
{
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        if (ParameterMap[i].control == control)
            return i;
    return 0;
}

// These indexes address ParameterMap, a run's registers and, through KeyOfField, FieldTable alike,
// so all three must keep the same order.
const std::size_t LwtField = IndexOf("EditLWSConfLWT");
const std::size_t CsField = IndexOf("EditLWSConfCurrentScale");
const std::size_t VSenseField = IndexOf("CbDrvConfVSense");
const std::size_t FtMinField = IndexOf("EditFtConfFTMin");
const std::size_t FtIMinField = IndexOf("CbFtConfFTIMin");

// Why normal load flags where it does, when the current regulation explains it: at the points
// where it flags, the regulation has brought the current down to its lower bound (FTIMIN's
// share of CS), so less current leaves the reading at the trip level. Empty otherwise.
std::string RegulationBound(const Run& normal)
{
    if (normal.registers[FtMinField] == 0)
        return {};
    const int cs = normal.registers[CsField];
    const bool quarter = normal.registers[FtIMinField] != 0;
    // Integer division rounds the bound down: CS 18 gives 4 for a quarter and 9 for a half.
    const int bound = quarter ? cs / 4 : cs / 2;
    double sum = 0.0;
    int flagged = 0;
    for (const PointRecord& point : normal.points)
        if (point.flagRate > 0.0) {
            sum += point.ftMean;
            ++flagged;
        }
    // Testing flagged first avoids a division by zero. Each flagging point counts equally in the
    // mean, and the half step of tolerance means a bound of 4 still matches a mean fluxTrim of
    // 4.5.
    if (flagged == 0 || sum / flagged > bound + 0.5)
        return {};
    // The text starts with a colon because the caller appends it directly to a finished reason.
    return ": the current regulation's lower bound (" + std::string(quarter ? "1/4" : "1/2") + " CS, fluxTrim "
        + std::to_string(bound) + ") reaches the flag's trip level";
}

std::string Range(std::int32_t low, std::int32_t high)
{
    return low == high ? std::to_string(low) : std::to_string(low) + ".." + std::to_string(high);
}

// The first and last LWT of the values where test holds, as "A..B" or "none".
template <typename Test>
std::string WhereHolds(const std::vector<std::int32_t>& lwts, Test test)
{
    // Gaps are not shown: a test that holds at 2, 3 and 7 gives "2..7". The values must arrive in
    // ascending order for low and high to be the true ends.
    std::optional<std::int32_t> low;
    std::int32_t high = 0;
    for (const std::int32_t lwt : lwts)
        if (test(lwt)) {
            if (!low)
                low = lwt;
            high = lwt;
        }
    return low ? Range(*low, high) : std::string("none");
}

} // namespace

ThresholdSuggestion SuggestThreshold(const Run& normal, const Run& stall)
{
    ThresholdSuggestion result;
    // Filled in before the checks, so a result without a suggestion still carries the normal run's
    // velocity and current.
    result.velocity = normal.plan.velocity;
    result.currentScale = normal.registers[CsField];
    result.currentRmsA = RmsCurrent(result.currentScale, SenseVoltageForIndex(normal.registers[VSenseField]), normal.rSense).value_or(0.0);

    const std::string lwtKey(KeyOfField(LwtField));
    for (const auto* run : {&normal, &stall})
        if (run->plan.kind != SweepKind::Field || run->plan.field != LwtField) {
            result.reason = std::string(run == &normal ? "the normal run" : "the stall run") + " is no " + lwtKey + " sweep";
            return result;
        }
    if (normal.plan.velocity != stall.plan.velocity) {
        result.reason = "the runs turned at different velocities (" + std::to_string(normal.plan.velocity) + " and "
            + std::to_string(stall.plan.velocity) + " pps)";
        return result;
    }
    const double stallCurrent =
        RmsCurrent(stall.registers[CsField], SenseVoltageForIndex(stall.registers[VSenseField]), stall.rSense).value_or(0.0);
    // The registers and the resistor are compared, not the computed currents, so two different
    // settings are refused even if they come to the same RMS value.
    if (normal.registers[CsField] != stall.registers[CsField] || normal.registers[VSenseField] != stall.registers[VSenseField]
        || normal.rSense != stall.rSense) {
        result.reason = "the runs had different currents (" + FormatCalculated(result.currentRmsA).toStdString() + " and "
            + FormatCalculated(stallCurrent).toStdString() + " A RMS)";
        return result;
    }

    // Keying by the swept value lets runs with different steps or directions be compared, and
    // makes the common list ascending. If a run holds a value twice, the later point replaces the
    // earlier one.
    std::map<std::int32_t, double> normalRate;
    std::map<std::int32_t, double> stallRate;
    for (const PointRecord& point : normal.points)
        normalRate[point.value] = point.flagRate;
    for (const PointRecord& point : stall.points)
        stallRate[point.value] = point.flagRate;
    std::vector<std::int32_t> common;
    for (const auto& [lwt, rate] : normalRate)
        if (stallRate.count(lwt) != 0)
            common.push_back(lwt);
    if (common.empty()) {
        result.reason = "the runs share no " + lwtKey + " value";
        return result;
    }

    // Both limits are exact: a single flagged sample under normal load, or a single unflagged one
    // in the stall, rules the value out. The lookups use only values from common, so operator[]
    // never inserts an entry.
    auto normalClear = [&](std::int32_t lwt) { return normalRate[lwt] == 0.0; };
    auto stallFlags = [&](std::int32_t lwt) { return stallRate[lwt] == 1.0; };
    std::size_t bestStart = 0;
    std::size_t bestLength = 0;
    // Finds the longest stretch of neighbouring common values that pass both tests. With normal
    // load clear at 2, 4, 6, 8 and the stall flagging at 0, 2, 4, 6, the window is 2..6 and the
    // suggestion 4.
    for (std::size_t i = 0; i < common.size();) {
        if (!(normalClear(common[i]) && stallFlags(common[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < common.size() && normalClear(common[j]) && stallFlags(common[j]))
            ++j;
        // Length counts swept values, not the distance between them. The strict comparison keeps
        // the lowest window when two are equally long.
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    if (bestLength > 0) {
        result.found = true;
        result.low = common[bestStart];
        result.high = common[bestStart + bestLength - 1];
        // Rounded down, whatever the sign: floor of the half sum.
        const std::int64_t sum = static_cast<std::int64_t>(result.low) + result.high;
        // Integer division truncates toward zero, so negative sums need their own form: -2 and -1
        // sum to -3, giving -((3 + 1) / 2) = -2. The result can fall between swept values, as 3
        // does for a window of 2..4.
        result.suggestion = static_cast<std::int32_t>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2));
        return result;
    }

    const std::string speed = " at " + std::to_string(result.velocity) + " pps";
    // From here on no value passes both tests, so the reason depends on which test holds anywhere
    // at all. The case where both fail everywhere must come first, or the next branch would hide
    // the stall's part in it.
    const bool anyClear = std::any_of(common.begin(), common.end(), normalClear);
    const bool anyFlags = std::any_of(common.begin(), common.end(), stallFlags);
    if (!anyClear && !anyFlags)
        result.reason = "normal load already flags at every " + lwtKey + " swept" + speed
            + ", and the stall flags every sample at none";
    else if (!anyClear)
        result.reason = "normal load already flags at every " + lwtKey + " swept" + speed + RegulationBound(normal);
    else if (!anyFlags)
        result.reason = "the stall does not flag every sample at any " + lwtKey + " swept" + speed;
    else
        result.reason = "no " + lwtKey + " both leaves normal load unflagged and flags every stall sample" + speed
            + ": normal load stays clear at " + WhereHolds(common, normalClear) + ", the stall flags every sample at "
            + WhereHolds(common, stallFlags);
    return result;
}

std::string DescribeSuggestion(const ThresholdSuggestion& suggestion)
{
    // Only the reason is used here; low, high and suggestion have meaning only when found is set.
    if (!suggestion.found)
        return "no threshold: " + suggestion.reason;
    return "LWT window " + Range(suggestion.low, suggestion.high) + ", suggestion " + std::to_string(suggestion.suggestion)
        + " (at " + std::to_string(suggestion.velocity) + " pps, CS " + std::to_string(suggestion.currentScale) + ", "
        + FormatCalculated(suggestion.currentRmsA).toStdString() + " A RMS)";
}

} // namespace evalq74::tune
