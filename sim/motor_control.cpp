/*
 * Turns lines of text into changes of the motor's conditions and puts them on the simulation
 * engine. Each line is cut into words and the first word picks the command whose arguments are
 * then checked; the outcome is a command, an error text, or neither when the line holds nothing to
 * do. A scenario uses the same grammar with a time in front, so its parser takes off the time and
 * hands the rest to the single-line parser. Parsing touches no engine; applying is a separate step
 * on an engine the caller supplies.
 */
#include "sim/motor_control.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace evalq74::sim {

namespace {

// These limits are inclusive. The error messages and the help text repeat them as plain text, so a
// change here must be made there too.
constexpr double MaxLoad = 2.0;
constexpr double MinAmbient = -60.0;
constexpr double MaxAmbient = 300.0;
constexpr double MaxSeconds = 86400.0;

// The words are views into the caller's line and stay valid only as long as that text does. A
// carriage return counts as a blank, so lines ending in CR LF parse as well.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<double> Number(std::string_view text)
{
    double value = 0.0;
    const auto *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "5x" leaves ptr short of end and
    // is refused. It also accepts "inf" and "nan"; a NaN must be stopped here because it would
    // slip through the callers' "too low or too high" tests, where each comparison with it is
    // false.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "5", "5s", "1.5s" or "500ms", in seconds.
std::optional<double> Duration(std::string_view text)
{
    double scale = 1.0;
    // "ms" is tested first because "500ms" ends in 's' too, and cutting only the 's' would leave
    // "500m", which is no number. Here it becomes 500 * 0.001 = 0.5.
    if (text.ends_with("ms")) {
        text.remove_suffix(2);
        scale = 0.001;
    } else if (text.ends_with('s')) {
        text.remove_suffix(1);
    }
    const auto value = Number(text);
    // The limit applies after scaling: 90000ms passes as 90 s, while 90000s is refused.
    if (!value || *value < 0.0 || *value * scale > MaxSeconds)
        return std::nullopt;
    return *value * scale;
}

std::optional<double> Load(std::string_view text)
{
    const auto value = Number(text);
    if (!value || *value < 0.0 || *value > MaxLoad)
        return std::nullopt;
    return value;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Error and Done each fill one field and leave the other empty. A blank line leaves both empty, so
// a missing command alone does not mean a mistake.
ControlParse Error(std::string message)
{
    return {std::nullopt, std::move(message)};
}

ControlParse Done(const ControlCommand &command)
{
    return {command, {}};
}

const std::string LoadRange = "a number from 0 to 2 (fraction of full-current torque)";

} // namespace

const char ControlCommandHelp[] =
    "  load F               constant load F (0 to 2, fraction of full-current torque)\n"
    "  load ramp F1 F2 T    load moving evenly from F1 to F2 over T (5, 5s or 500ms), then F2\n"
    "  ambient C            ambient temperature C in degrees Celsius (-60 to 300)\n"
    "  open-load on|off     a motor coil disconnected, or connected again\n"
    "  short-to-ground on|off  a motor wire touching ground, or not (a trip stays latched)\n"
    "  stall                hold the rotor fast: the motor stalls until release\n"
    "  release              let the rotor go; the load decides whether it still stalls\n";

ControlParse ParseControlCommand(std::string_view line)
{
    const auto words = Words(line);
    // Only a '#' that begins the line's first word marks a comment. In "stall # note" the last two
    // words count as arguments and the line is refused.
    if (words.empty() || words[0].starts_with('#'))
        return {};
    const std::string_view verb = words[0];
    const std::size_t args = words.size() - 1;
    ControlCommand command;
    if (verb == "load") {
        if (args == 1) {
            const auto load = Load(words[1]);
            if (!load)
                return Error("load needs " + LoadRange + ", not " + Quoted(words[1]));
            command.kind = ControlCommand::Kind::Load;
            command.value = *load;
            return Done(command);
        }
        // "load ramp 0.2 1.0 5s" is five words, so four arguments, with the values at indexes 2 to
        // 4.
        if (args == 4 && words[1] == "ramp") {
            const auto from = Load(words[2]);
            const auto to = Load(words[3]);
            const auto seconds = Duration(words[4]);
            if (!from || !to)
                return Error("load ramp needs " + LoadRange + " at each end, not "
                             + Quoted(from ? words[3] : words[2]));
            if (!seconds)
                return Error("load ramp needs a time from 0 to 86400 s (as 5, 5s or 500ms), not "
                             + Quoted(words[4]));
            command.kind = ControlCommand::Kind::LoadRamp;
            command.value = *from;
            command.to = *to;
            command.seconds = *seconds;
            return Done(command);
        }
        return Error("load takes F, or ramp F1 F2 TIME");
    }
    if (verb == "ambient") {
        // words[1] exists only if an argument was given, so both this parse and the message below
        // look at args first.
        const auto celsius = args == 1 ? Number(words[1]) : std::nullopt;
        if (!celsius || *celsius < MinAmbient || *celsius > MaxAmbient)
            return Error("ambient needs a temperature from -60 to 300 (degrees Celsius)"
                         + (args == 1 ? ", not " + Quoted(words[1]) : std::string()));
        command.kind = ControlCommand::Kind::Ambient;
        command.value = *celsius;
        return Done(command);
    }
    if (verb == "open-load" || verb == "short-to-ground") {
        if (args != 1 || (words[1] != "on" && words[1] != "off"))
            return Error(std::string(verb) + " takes on or off");
        command.kind = verb == "open-load" ? ControlCommand::Kind::OpenLoad : ControlCommand::Kind::ShortToGround;
        command.on = words[1] == "on";
        return Done(command);
    }
    if (verb == "stall" || verb == "release") {
        if (args != 0)
            return Error(std::string(verb) + " takes nothing after it");
        command.kind = verb == "stall" ? ControlCommand::Kind::Stall : ControlCommand::Kind::Release;
        return Done(command);
    }
    return Error("unknown command " + Quoted(verb)
                 + " (load, load ramp, ambient, open-load, short-to-ground, stall, release)");
}

void ApplyControlCommand(BoardEngine &engine, const ControlCommand &command)
{
    // Works on a copy, so the conditions the command does not name are written back as they were.
    // No lock is taken here; for a PtyBoard's engine, calling this inside WithEngine keeps the
    // read and the write-back under one lock.
    BoardConditions conditions = engine.Conditions();
    switch (command.kind) {
    case ControlCommand::Kind::Load:
        conditions.Load = command.value;
        break;
    case ControlCommand::Kind::LoadRamp:
        // Returns without SetConditions, so the copy taken before the ramp began is not written
        // over it.
        engine.RampLoad(command.value, command.to, command.seconds);
        return;
    case ControlCommand::Kind::Ambient:
        conditions.AmbientCelsius = command.value;
        break;
    case ControlCommand::Kind::OpenLoad:
        conditions.OpenLoad = command.on;
        break;
    case ControlCommand::Kind::ShortToGround:
        conditions.ShortToGround = command.on;
        break;
    case ControlCommand::Kind::Stall:
        conditions.Jammed = true;
        break;
    case ControlCommand::Kind::Release:
        conditions.Jammed = false;
        break;
    }
    engine.SetConditions(conditions);
}

ScenarioParse ParseScenario(std::string_view text)
{
    ScenarioParse result;
    double last = 0.0;
    std::size_t number = 0;
    while (!text.empty()) {
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the text.
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto words = Words(line);
        if (words.empty() || words[0].starts_with('#'))
            continue;
        // Drops the steps read so far: a scenario with an error yields no steps at all.
        auto fail = [&](const std::string &why) {
            result.steps.clear();
            result.error = "line " + std::to_string(number) + ": " + why;
            return result;
        };
        const auto at = Duration(words[0]);
        if (!at)
            return fail("needs a time (as 5, 5s or 500ms) before its command, not " + Quoted(words[0]));
        // Equal times pass, and such steps keep the order in which they were written.
        if (*at < last)
            return fail("its time " + std::string(words[0]) + " is earlier than the line before");
        // The words point into line, so pointer arithmetic gives the offset just behind the time.
        // In "  5s load 0.8" that is 2 + 2 = 4, leaving " load 0.8".
        const auto rest = line.substr(static_cast<std::size_t>(words[0].data() + words[0].size() - line.data()));
        const auto parsed = ParseControlCommand(rest);
        // An empty error means the rest was blank or a comment, as in "5s # note".
        if (!parsed.command)
            return fail(parsed.error.empty() ? "a time without a command" : parsed.error);
        last = *at;
        std::string written;
        for (std::size_t i = 1; i < words.size(); ++i)
            written += (i > 1 ? " " : "") + std::string(words[i]);
        result.steps.push_back({*at, *parsed.command, written});
    }
    return result;
}

} // namespace evalq74::sim
