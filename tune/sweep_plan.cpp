/*
 * Turns the text of a sweep range into the list of values to step through, and translates between
 * register field keys and field indexes. Both range parsers split the text with the same helper,
 * check the limits, and build the list only once every check has passed. The first failed check is
 * returned as a RangeError whose message quotes the offending input, so a caller gets either a
 * complete list or a reason. No state is kept between calls.
 */
#include "tune/sweep_plan.h"

#include "config/field_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

using namespace evalq74::config;

namespace evalq74::tune {

namespace {

// A whole decimal number and nothing else ("+5", " 5", "5.0" are none).
std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so ptr must reach the end or input
    // such as "5.0" would pass as 5. A leading minus is accepted, and a number too large for 64
    // bits fails through ec.
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// FROM:TO:THIRD as three whole numbers, else the reason naming what the third one is.
std::variant<std::array<std::int64_t, 3>, RangeError> ThreeNumbers(std::string_view text, std::string_view third)
{
    const std::string form = "FROM:TO:" + std::string(third);
    std::array<std::int64_t, 3> numbers{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // The third part runs to the end of the text, so a fourth part is not cut off silently:
        // "1:2:3:4" leaves "3:4", which WholeNumber refuses.
        const std::size_t colon = i < 2 ? text.find(':', start) : text.size();
        if (colon == std::string_view::npos)
            return RangeError{"'" + std::string(text) + "' is not " + form};
        const auto number = WholeNumber(text.substr(start, colon - start));
        if (!number)
            return RangeError{"'" + std::string(text) + "' is not " + form + " of whole numbers"};
        numbers[i] = *number;
        start = colon + 1;
    }
    return numbers;
}

} // namespace

std::variant<std::vector<std::int32_t>, RangeError> ParseVelocityPoints(std::string_view text, std::int32_t maxVelocity)
{
    const auto parsed = ThreeNumbers(text, "POINTS");
    if (const auto* error = std::get_if<RangeError>(&parsed))
        return *error;
    const auto [from, to, points] = std::get<std::array<std::int64_t, 3>>(parsed);
    // Checking the two ends is enough, as every point lies between them. It also keeps the
    // differences below small and the later casts to 32 bits lossless.
    for (const std::int64_t v : {from, to})
        if (v < -maxVelocity || v > maxVelocity)
            return RangeError{"velocity " + std::to_string(v) + " is outside -" + std::to_string(maxVelocity) + ".."
                              + std::to_string(maxVelocity) + " pps"};
    if (points < 1)
        return RangeError{"POINTS must be 1 or more, not " + std::to_string(points)};
    if (points == 1 && from != to)
        return RangeError{"one point cannot go from " + std::to_string(from) + " to " + std::to_string(to)};
    // At most one point per whole velocity keeps the spacing at 1 pps or more, so rounding cannot
    // make two points equal. From 0 to 10 there is room for 11 points.
    if (points > std::llabs(to - from) + 1)
        return RangeError{std::to_string(points) + " points do not fit between " + std::to_string(from) + " and "
                          + std::to_string(to) + " as different whole velocities"};
    std::vector<std::int32_t> values;
    values.reserve(static_cast<std::size_t>(points));
    for (std::int64_t i = 0; i < points; ++i) {
        // Each offset is computed from the start rather than added up, so rounding errors do not
        // accumulate and the last point is exactly TO. 0:10:4 gives offsets 0, 3.33, 6.67 and 10,
        // hence 0, 3, 7, 10. A single point is handled apart because points - 1 would be zero.
        const double at = points == 1 ? 0.0 : static_cast<double>(to - from) * static_cast<double>(i) / static_cast<double>(points - 1);
        values.push_back(static_cast<std::int32_t>(from + std::llround(at)));
    }
    return values;
}

std::variant<std::vector<std::int32_t>, RangeError> ParseFieldSteps(std::string_view text, int minimum, int maximum)
{
    const auto parsed = ThreeNumbers(text, "STEP");
    if (const auto* error = std::get_if<RangeError>(&parsed))
        return *error;
    const auto [from, to, step] = std::get<std::array<std::int64_t, 3>>(parsed);
    for (const std::int64_t v : {from, to})
        if (v < minimum || v > maximum)
            return RangeError{"value " + std::to_string(v) + " is outside the field's range " + std::to_string(minimum)
                              + ".." + std::to_string(maximum)};
    if (step < 1)
        return RangeError{"STEP must be 1 or more, not " + std::to_string(step)};
    std::vector<std::int32_t> values;
    const std::int64_t direction = to < from ? -1 : 1;
    // TO is a limit, not necessarily a value: 0:10:4 gives 0, 4, 8 and 10:0:4 gives 10, 6, 2.
    // Equal ends give one value.
    for (std::int64_t v = from; direction > 0 ? v <= to : v >= to; v += direction * step)
        values.push_back(static_cast<std::int32_t>(v));
    return values;
}

std::optional<std::size_t> FieldOfKey(std::string_view key)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < FieldTable.size(); ++i) {
        const std::string_view candidate = FieldTable[i].key;
        // The sizes must be compared first, since std::equal reads as many characters from key as
        // candidate has.
        if (candidate.size() == key.size()
            && std::equal(candidate.begin(), candidate.end(), key.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return i;
    }
    return std::nullopt;
}

std::string_view KeyOfField(std::size_t index)
{
    return FieldTable.at(index).key;
}

} // namespace evalq74::tune
