// Any bytes as a scenario file and as control-channel lines: every line is a command or a
// reason, never both; a scenario's steps keep their order; a motor run through the commands
// keeps its load value in range.
#include "link/datagram.h"
#include "sim/board_engine.h"
#include "sim/motor_control.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using namespace evalq74::sim;
using namespace evalq74::link;

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz_control: %s\n", what);
    // Aborting is what makes libFuzzer count the input as a crash and keep it; a plain return
    // would let the broken rule pass.
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    const ScenarioParse scenario = ParseScenario(text);
    // An error must come with an empty step list, so a half-read scenario can't be played.
    if (!scenario.error.empty() && !scenario.steps.empty())
        Fail("a refused scenario kept steps");
    // Equal times pass, and the negated comparison also fails on NaN, which a plain "<" would let
    // through.
    for (std::size_t i = 1; i < scenario.steps.size(); ++i)
        if (!(scenario.steps[i].atSeconds >= scenario.steps[i - 1].atSeconds))
            Fail("scenario steps out of order");

    // The write and the rotate go in before any line, so the commands act on an engine already
    // told to turn.
    BoardEngine engine(0);
    std::uint32_t now = 0;
    engine.Handle(BuildCommandDatagram(1, cmdWriteParameter, 5, 0, 0), now);
    engine.Handle(BuildCommandDatagram(1, cmdRotate, 0, 0, 6400), now);
    std::string_view rest = text;
    int lines = 0;
    // The cap of 64 lines bounds the work per input; refused lines count too.
    while (!rest.empty() && lines++ < 64) {
        // Without a final '\n', end is npos and the rest is the last line; "a\n" gives just "a".
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const ControlParse parsed = ParseControlCommand(line);
        if (parsed.command && !parsed.error.empty())
            Fail("a command with a reason");
        if (!parsed.command)
            continue;
        const ControlCommand &c = *parsed.command;
        if (!std::isfinite(c.value) || !std::isfinite(c.to) || !(c.seconds >= 0.0))
            Fail("a command with a value out of range");
        ApplyControlCommand(engine, c);
        // Only applied commands move the clock, so now ends at 192 at most.
        now += 3;
        engine.Advance(now);
        const auto lw = engine.Parameter(206);
        if (lw < 0 || lw > 1023 || !std::isfinite(engine.LoadNow()))
            Fail("loadWatch out of range");
    }
    return 0;
}
