/*
 * Turns a sweep run into text and reads such text back strictly. Reading first sorts the lines
 * into header entries and data rows, then interprets the header to rebuild the plan, and only then
 * parses the rows, since what a row may hold depends on the plan. Each header entry is removed as
 * it is used, so whatever remains is an error. Problems travel as an internal exception that the
 * public entry point turns into an error value. Writer and reader share the register key list and
 * the column row, so a change to the format must be made on both sides.
 */
#include "tune/run_file.h"

#include "config/step_dir.h"
#include "files/config_file.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

using namespace evalq74::config;

namespace evalq74::tune {

namespace {

constexpr std::size_t ColumnCount = 11;

// The register keys in the configuration file's order, each with its field's index.
std::vector<std::pair<std::string_view, std::size_t>> RegisterKeysInFileOrder()
{
    // Only keys that map to a field and back to the same spelling are kept. FormatRun writes this
    // list and Parse requires every key in it, so the two stay in step.
    std::vector<std::pair<std::string_view, std::size_t>> keys;
    for (const files::ConfigKey& key : files::ConfigKeys)
        if (const auto field = FieldOfKey(key.key); field && KeyOfField(*field) == key.key)
            keys.emplace_back(key.key, *field);
    return keys;
}

// The whole text must be the number: "12x", " 12" and "+12" are all refused, as is a value that
// overflows 64 bits.
std::optional<std::int64_t> ParseInteger(std::string_view text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Like ParseInteger, this takes nothing but the complete number and ignores the locale. An
// exponent is allowed; from_chars also accepts "inf" and "nan", which the isfinite test turns
// away.
std::optional<double> ParseReal(std::string_view text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Empty cells are kept, so n commas give n + 1 parts: "2000,,2000" yields "2000", "" and "2000".
// The parts are views into the line and must not outlive its text.
std::vector<std::string_view> SplitCommas(std::string_view line)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        parts.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

// Carries a finished message from any depth of the parser up to ParseRun, which catches it. It
// does not derive from std::exception, so a handler for that type would miss it.
class Failure {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

std::string AtLine(std::size_t line, const std::string& text)
{
    return "line " + std::to_string(line) + ": " + text;
}

// Both limits are inclusive. Working in 64 bits lets one function cover the signed and the
// unsigned 32-bit ranges, and the caller's narrowing cast keeps the value as long as the limits
// fit the target type.
std::int64_t IntegerIn(std::size_t line, std::string_view name, std::string_view text, std::int64_t minimum,
                       std::int64_t maximum)
{
    const auto value = ParseInteger(text);
    if (!value)
        throw Failure(AtLine(line, std::string(name) + " is not a whole number: '" + std::string(text) + "'"));
    if (*value < minimum || *value > maximum)
        throw Failure(AtLine(line, std::string(name) + " is " + std::to_string(*value) + ", outside "
                                       + std::to_string(minimum) + ".." + std::to_string(maximum)));
    return *value;
}

// Both limits are inclusive, and NaN cannot slip past the comparisons because ParseReal has
// already refused it.
double RealIn(std::size_t line, std::string_view name, std::string_view text, double minimum, double maximum)
{
    const auto value = ParseReal(text);
    if (!value)
        throw Failure(AtLine(line, std::string(name) + " is not a number: '" + std::string(text) + "'"));
    if (*value < minimum || *value > maximum)
        throw Failure(AtLine(line, std::string(name) + " is " + FormatNumber(*value) + ", outside " + FormatNumber(minimum)
                                       + ".." + FormatNumber(maximum)));
    return *value;
}

// Cells are read by position, so the indices must follow the order of RunColumns and
// FormatPointRow. The plan must already be complete, as the last checks compare the row with it.
PointRecord ParseRow(std::size_t line, std::string_view text, const SweepPlan& plan)
{
    const auto cells = SplitCommas(text);
    if (cells.size() != ColumnCount)
        throw Failure(AtLine(line, "a row has " + std::to_string(ColumnCount) + " values, not " + std::to_string(cells.size())));
    PointRecord point;
    // Widened first so that the negation below is done in 64 bits.
    const std::int64_t maxVelocity = StepDirMaxVelocity;
    point.velocity = static_cast<std::int32_t>(IntegerIn(line, "velocity", cells[0], -maxVelocity, maxVelocity));
    point.field = std::string(cells[1]);
    point.value = static_cast<std::int32_t>(IntegerIn(line, "value", cells[2], INT32_MIN, INT32_MAX));
    point.samples = static_cast<std::uint32_t>(IntegerIn(line, "samples", cells[3], 0, UINT32_MAX));
    // The limits match what the sweep samples: loadWatch is a 16-bit value, and fluxTrim is a
    // single byte.
    point.lwMean = RealIn(line, "lw_mean", cells[4], 0.0, 65535.0);
    point.lwSd = RealIn(line, "lw_sd", cells[5], 0.0, 65535.0);
    point.lwMin = static_cast<std::uint32_t>(IntegerIn(line, "lw_min", cells[6], 0, 65535));
    point.lwMax = static_cast<std::uint32_t>(IntegerIn(line, "lw_max", cells[7], 0, 65535));
    point.ftMean = RealIn(line, "ft_mean", cells[8], 0.0, 255.0);
    point.currentRmsA = RealIn(line, "current_rms_a", cells[9], 0.0, 1e9);
    point.flagRate = RealIn(line, "flag_rate", cells[10], 0.0, 1.0);
    if (point.lwMin > point.lwMax)
        throw Failure(AtLine(line, "lw_min " + std::to_string(point.lwMin) + " is above lw_max " + std::to_string(point.lwMax)));
    // In a velocity sweep the swept value is the velocity itself, so a row starts like
    // "2000,,2000" with the field empty and both numbers equal.
    if (plan.kind == SweepKind::Velocity) {
        if (!point.field.empty())
            throw Failure(AtLine(line, "a velocity sweep's row names the field '" + point.field + "'"));
        if (point.value != point.velocity)
            throw Failure(AtLine(line, "a velocity sweep's value " + std::to_string(point.value)
                                           + " is not its velocity " + std::to_string(point.velocity)));
    } else {
        // In a field sweep every row repeats the plan's key and fixed velocity, so a row copied in
        // from another sweep is caught when either differs.
        const std::string key(KeyOfField(plan.field));
        if (point.field != key)
            throw Failure(AtLine(line, "the row's field '" + point.field + "' is not the swept field " + key));
        if (point.velocity != plan.velocity)
            throw Failure(AtLine(line, "the row's velocity " + std::to_string(point.velocity) + " is not the sweep's "
                                           + std::to_string(plan.velocity)));
    }
    return point;
}

Run Parse(std::string_view text)
{
    Run run;
    // Values wait here with their line numbers because the order of the header entries is not
    // enforced, and a later range error still has to name the right line.
    std::map<std::string, std::pair<std::string, std::size_t>> header; // key: value and line
    bool startedSeen = false;
    std::size_t lineNumber = 0;
    std::size_t columnsLine = 0;
    // The views point into the caller's text, which stays alive for the whole parse.
    std::vector<std::pair<std::size_t, std::string_view>> rows;

    std::size_t start = 0;
    // A last line without a line end is still read, and a final line end does not add an empty
    // line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Accepts files saved with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Until the column row is found, each line must be a comment or that row itself, so even a
        // blank line is an error here. Afterwards blank lines are skipped and everything else
        // counts as data, including lines starting with '#'.
        if (columnsLine == 0) {
            // Tested before the general '#' case because this line has no '=' and would otherwise
            // be dropped as a note. The prefix is 10 characters long, hence the substr(10) below.
            if (line.starts_with("# started ")) {
                if (startedSeen)
                    throw Failure(AtLine(lineNumber, "a second '# started'"));
                startedSeen = true;
                run.started = std::string(line.substr(10));
                continue;
            }
            if (line.starts_with('#')) {
                std::string_view body = line.substr(1);
                if (body.starts_with(' '))
                    body.remove_prefix(1);
                // Splits at the first '=', so a value may contain more of them: "# Rsense=0.165"
                // gives the key "Rsense" and the value "0.165".
                const std::size_t equals = body.find('=');
                // Other comments are notes of their own.
                if (equals == std::string_view::npos)
                    continue;
                const std::string key(body.substr(0, equals));
                if (header.count(key) != 0)
                    throw Failure(AtLine(lineNumber, "a second " + key + "="));
                header[key] = {std::string(body.substr(equals + 1)), lineNumber};
                continue;
            }
            if (line != RunColumns)
                throw Failure(AtLine(lineNumber, "the header row is not '" + std::string(RunColumns) + "'"));
            columnsLine = lineNumber;
            continue;
        }
        if (line.empty())
            continue;
        rows.emplace_back(lineNumber, line);
    }
    if (!startedSeen)
        throw Failure("no '# started' line: not a run file");
    if (columnsLine == 0)
        throw Failure("no header row '" + std::string(RunColumns) + "': not a run file");

    // Fetches a required entry and removes it, which is what makes the leftover check below work.
    // The value is copied out before the erase destroys the map's own.
    auto take = [&](const std::string& key) -> std::pair<std::string, std::size_t> {
        const auto found = header.find(key);
        if (found == header.end())
            throw Failure("the header has no " + key + "=");
        auto value = found->second;
        header.erase(found);
        return value;
    };
    for (const auto& [key, index] : RegisterKeysInFileOrder()) {
        const auto [value, line] = take(std::string(key));
        const ParameterField& field = ParameterMap[index];
        run.registers[index] = static_cast<std::int32_t>(IntegerIn(line, key, value, field.minimum, field.maximum));
    }
    {
        const auto [value, line] = take("Rsense");
        // The range check lets 0 through because its limits are inclusive, so zero needs the
        // separate test that follows.
        run.rSense = RealIn(line, "Rsense", value, 0.0, 1000.0);
        if (!(run.rSense > 0.0))
            throw Failure(AtLine(line, "Rsense must be above 0"));
    }
    const auto [sweep, sweepLine] = take("sweep");
    const auto [range, rangeLine] = take("range");
    run.plan.range = range;
    if (sweep == "velocity") {
        run.plan.kind = SweepKind::Velocity;
        // The file stores only the range text; the points are worked out from it again, with the
        // same limits that apply to the velocities in the rows.
        const auto values = ParseVelocityPoints(range, StepDirMaxVelocity);
        if (const auto* error = std::get_if<RangeError>(&values))
            throw Failure(AtLine(rangeLine, "range: " + error->message));
        run.plan.values = std::get<std::vector<std::int32_t>>(values);
    } else {
        const auto field = FieldOfKey(sweep);
        // Accepts just the spelling KeyOfField returns, which is the one FormatRun writes and
        // ParseRow compares with.
        if (!field || KeyOfField(*field) != sweep)
            throw Failure(AtLine(sweepLine, "sweep is neither velocity nor a register key: '" + sweep + "'"));
        run.plan.kind = SweepKind::Field;
        run.plan.field = *field;
        const ParameterField& f = ParameterMap[*field];
        const auto values = ParseFieldSteps(range, f.minimum, f.maximum);
        if (const auto* error = std::get_if<RangeError>(&values))
            throw Failure(AtLine(rangeLine, "range: " + error->message));
        run.plan.values = std::get<std::vector<std::int32_t>>(values);
        // Taken only for a field sweep. In a velocity sweep the entry stays in the map and is
        // reported as unknown.
        const auto [velocity, line] = take("velocity");
        run.plan.velocity = static_cast<std::int32_t>(IntegerIn(line, "velocity", velocity, -StepDirMaxVelocity, StepDirMaxVelocity));
    }
    {
        const auto [value, line] = take("acceleration");
        run.plan.acceleration = static_cast<std::int32_t>(IntegerIn(line, "acceleration", value, 0, StepDirMaxAcceleration));
    }
    {
        const auto [value, line] = take("keep-turning");
        run.plan.keepTurning = IntegerIn(line, "keep-turning", value, 0, 1) != 0;
    }
    {
        const auto [value, line] = take("settle");
        run.plan.settleMs = static_cast<std::uint32_t>(IntegerIn(line, "settle", value, 0, UINT32_MAX));
    }
    {
        // A settle time of 0 is allowed, but a dwell must last at least 1 ms.
        const auto [value, line] = take("dwell");
        run.plan.dwellMs = static_cast<std::uint32_t>(IntegerIn(line, "dwell", value, 1, UINT32_MAX));
    }
    // The map is sorted by key, so with several leftovers the one reported is first by key, not
    // first in the file.
    if (!header.empty())
        throw Failure(AtLine(header.begin()->second.second, "unknown key " + header.begin()->first + "="));

    // Fewer rows than points is valid, as for a stopped sweep. With 11 points and 12 rows, index
    // 11 is the first row too many and gives the line reported.
    if (rows.size() > run.plan.values.size())
        throw Failure(AtLine(rows[run.plan.values.size()].first, "more rows than the range has points ("
                                                                   + std::to_string(run.plan.values.size()) + ")"));
    for (const auto& [line, row] : rows)
        run.points.push_back(ParseRow(line, row, run.plan));
    return run;
}

} // namespace

// Without a format argument to_chars picks the shortest text that reads back exactly, at most 24
// characters for a double, so the buffer has room to spare. It writes no terminator, so the string
// is built from the two pointers.
std::string FormatNumber(double value)
{
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

// The order of the values must match RunColumns and the cell indices in ParseRow.
std::string FormatPointRow(const PointRecord& point)
{
    return std::to_string(point.velocity) + ',' + point.field + ',' + std::to_string(point.value) + ','
        + std::to_string(point.samples) + ',' + FormatNumber(point.lwMean) + ',' + FormatNumber(point.lwSd) + ','
        + std::to_string(point.lwMin) + ',' + std::to_string(point.lwMax) + ',' + FormatNumber(point.ftMean) + ','
        + FormatNumber(point.currentRmsA) + ',' + FormatNumber(point.flagRate);
}

// Everything Parse insists on is written here, and the velocity line appears only for a field
// sweep because the reader refuses it otherwise.
std::string FormatRun(const Run& run)
{
    std::string text = "# started " + run.started + "\n";
    for (const auto& [key, index] : RegisterKeysInFileOrder())
        text += "# " + std::string(key) + "=" + std::to_string(run.registers[index]) + "\n";
    text += "# Rsense=" + FormatNumber(run.rSense) + "\n";
    if (run.plan.kind == SweepKind::Velocity) {
        text += "# sweep=velocity\n# range=" + run.plan.range + "\n";
    } else {
        text += "# sweep=" + std::string(KeyOfField(run.plan.field)) + "\n# range=" + run.plan.range + "\n";
        text += "# velocity=" + std::to_string(run.plan.velocity) + "\n";
    }
    text += "# acceleration=" + std::to_string(run.plan.acceleration) + "\n";
    text += std::string("# keep-turning=") + (run.plan.keepTurning ? "1" : "0") + "\n";
    text += "# settle=" + std::to_string(run.plan.settleMs) + "\n";
    text += "# dwell=" + std::to_string(run.plan.dwellMs) + "\n";
    text += std::string(RunColumns) + "\n";
    for (const PointRecord& point : run.points)
        text += FormatPointRow(point) + "\n";
    return text;
}

// Only Failure becomes an error value; other exceptions, such as running out of memory, pass
// through to the caller.
std::variant<Run, RunFileError> ParseRun(std::string_view text)
{
    try {
        return Parse(text);
    } catch (const Failure& failure) {
        return RunFileError{failure.Message()};
    }
}

} // namespace evalq74::tune
