// set: register fields written one by one, each alone, then read back.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/field_keys.h"
#include "cli/json_output.h"

#include "cli/line_drain.h"
#include "config/parameter_map.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "platform/tick_counter.h"
#include "tune/sweep_plan.h"

#include <algorithm>
#include <map>

using namespace evalq74::config;

namespace evalq74::cli {

namespace {

constexpr char Name[] = "set";

constexpr char Help[] = "Usage: evalq74-cli set DEVICE KEY=VALUE... [--json]\n"
                        "Writes each named register field to the board with a datagram of its own, in\n"
                        "the order the registers' Set buttons write them, then reads each one back.\n"
                        "KEY is the configuration file's key of the field (LWThreshold, CS, TOff, ...),\n"
                        "matched without case; VALUE is what the configuration file holds for it (a\n"
                        "list's item index, 0 or 1 for a check box). An unknown key or a value outside\n"
                        "its field's range sends nothing. A field that reads back other than written is\n"
                        "listed as \"[SECTION] Key: written W, read R\" and the exit status is 4.\n"
                        "\n"
                        "  --json   write one JSON array instead, an object {\"section\", \"key\",\n"
                        "           \"written\", \"read\"} per field set\n";

// How long the line must be quiet after opening before the first write.
constexpr std::uint32_t BriefQuietMs = 5;

struct Assignment {
    std::size_t field;
    std::int32_t value;
};

// The assignments in the map's order, each checked; anything wrong is a usage error before the
// port is opened.
std::vector<Assignment> ParseAssignments(const QStringList& texts)
{
    std::map<std::size_t, std::int32_t> byField;
    for (const QString& text : texts) {
        const qsizetype equals = text.indexOf('=');
        if (equals <= 0)
            throw UsageError(Name, "'" + text.toStdString() + "' is not KEY=VALUE");
        const std::string key = text.left(equals).toStdString();
        const auto field = tune::FieldOfKey(key);
        if (!field)
            throw UsageError(Name, "unknown key " + key + ": not a register field of the configuration file");
        const ParameterField& f = ParameterMap[*field];
        const std::string name = std::string(tune::KeyOfField(*field));
        const std::int32_t value = ParseWholeNumber(Name, text.mid(equals + 1), f.minimum, f.maximum, name);
        if (!byField.emplace(*field, value).second)
            throw UsageError(Name, name + " is given twice");
    }
    std::vector<Assignment> assignments;
    for (const auto& [field, value] : byField)
        assignments.push_back({field, value});
    return assignments;
}

int Run(const QStringList& args)
{
    const Arguments arguments = ParseArguments(Name, args, {{"--json", false}});
    if (arguments.help)
        return WriteOut(Help);
    if (arguments.positionals.size() < 2)
        throw UsageError(Name, arguments.positionals.isEmpty() ? "missing DEVICE and KEY=VALUE" : "missing KEY=VALUE");
    const std::vector<Assignment> assignments = ParseAssignments(arguments.positionals.mid(1));

    // The open waits only briefly for the line to fall quiet; a reply meant for an earlier
    // process is caught after the exchanges instead (below), which on a board that answers at
    // once costs milliseconds, not the quarter second of the full drain.
    OpenedBoard board(arguments.positionals[0], {}, BriefQuietMs);
    TCustomComm32& comm = board.Session().Comm();
    int arrivals = 0;
    const QObject counting;
    QObject::connect(&comm, &TCustomComm32::OnRxChar, &counting, [&](std::int32_t count) { arrivals += count > 0 ? 1 : 0; });

    std::vector<std::int32_t> held;
    std::uint32_t slowestMs = 0;
    auto exchangeAll = [&] {
        BoardExchange& exchange = board.Exchange();
        held.clear();
        exchange.SuspendTracking();
        auto timed = [&](std::uint8_t command, std::uint8_t type, std::int32_t value) {
            const std::uint32_t start = platform::TickCountMs();
            const auto reply = exchange.Exchange(command, type, value);
            slowestMs = std::max(slowestMs, platform::ElapsedMs(start, platform::TickCountMs()));
            return reply;
        };
        for (const Assignment& a : assignments) {
            const ParameterField& field = ParameterMap[a.field];
            timed(cmdWriteParameter, field.parameter, EncodeField(field, a.value));
        }
        for (const Assignment& a : assignments) {
            const ParameterField& field = ParameterMap[a.field];
            held.push_back(DecodeField(field, timed(cmdReadParameter, field.parameter, 0)));
        }
        exchange.ResumeTracking();
    };
    board.Run(exchangeAll);
    // The board answers in order, so a stale reply taken for one of ours leaves our own last
    // reply to come after the exchanges: a line that does not stay quiet for a few of the
    // board's answer times means the replies were paired wrongly, and it all runs again after
    // the full drain.
    const int seen = arrivals;
    const std::uint32_t tailMs = std::min<std::uint32_t>(DrainQuietMs, 4 * slowestMs + BriefQuietMs);
    const std::uint32_t tailStart = platform::TickCountMs();
    for (std::uint32_t waited = 0; waited < tailMs && arrivals == seen; waited = platform::ElapsedMs(tailStart, platform::TickCountMs()))
        link::WaitForEvents(tailMs - waited);
    if (arrivals != seen) {
        DrainStaleInput(comm);
        board.Session().Link().MarkFree();
        board.Run(exchangeAll);
    }

    std::string differences;
    std::string json;
    int count = 0;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const std::size_t field = assignments[i].field;
        const auto [section, key] = FileSectionAndKey(field);
        json += (json.empty() ? "" : ",")
            + JsonObject().String("section", section).String("key", key).Integer("written", assignments[i].value).Integer("read", held[i]).Text();
        if (assignments[i].value == held[i])
            continue;
        ++count;
        differences += FileFieldName(field) + ": written " + std::to_string(assignments[i].value) + ", read "
            + std::to_string(held[i]) + '\n';
    }
    if (arguments.Has("--json"))
        WriteOut("[" + json + "]\n");
    else
        WriteOut(differences);
    if (count == 0)
        return ExitSuccess;
    throw CliFailure(ExitVerifyMismatch,
                     AboutPath(board.Device(), std::to_string(count) + (count == 1 ? " field reads" : " fields read")
                                                   + " back other than written"));
}

} // namespace

const Command SetCommand{"set", "write register fields one by one and read them back", Help, Run};

} // namespace evalq74::cli
