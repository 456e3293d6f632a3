// watch: the polling cycle of the window, one line per pass, until Ctrl+C or --seconds.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/output_stream.h"
#include "cli/stop_signals.h"
#include "cli/watch_lines.h"

#include "link/board_error.h"
#include "platform/tick_counter.h"
#include "status/polling_cycle.h"
#include "status/polling_driver.h"
#include "status/tick_timer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <exception>
#include <csignal>

#include <unistd.h>

using namespace evalq74::link;
using namespace evalq74::status;
using namespace evalq74::platform;

namespace evalq74::cli {

namespace {

constexpr char Name[] = "watch";

constexpr char Help[] = "Usage: evalq74-cli watch DEVICE [--seconds N] [--status] [--format csv|log|json]\n"
                        "Polls the board's live values as the window does and writes one line per pass\n"
                        "of the polling cycle to stdout, until Ctrl+C, SIGTERM or SIGHUP, until N\n"
                        "seconds have passed, or until stdout's reader leaves (\"| head\", status 0);\n"
                        "every line taken is written before the tool ends (Ctrl+C: status 130). A\n"
                        "request the board leaves unanswered for 1.2 s ends the watch with status 1; a\n"
                        "reader that pauses costs no exchange (up to 16 MiB of lines wait for it; past\n"
                        "that the watch ends with status 5). Numbers use \".\".\n"
                        "\n"
                        "  --seconds N    stop after N seconds (a decimal number above 0)\n"
                        "  --status       poll the DRVSTATUS values too, as with that tab on view\n"
                        "  --format csv   (default) a comment \"# started ISO-TIME\" (UTC), the header\n"
                        "                 \"seconds,loadWatch,fluxTrim\", then per pass the seconds\n"
                        "                 since the start, loadWatch and fluxTrim; --status adds\n"
                        "                 MSTEP,PHU,PHV (1: the window's lamp is red),STST,OL,S2G,\n"
                        "                 OTPW,OT,LW,LW_TST (1: lit)\n"
                        "  --format log   the window's load log exactly: \"loadWatch; fluxTrim\", then\n"
                        "                 \"LOADWATCH;FLUXTRIM\" per pass, CR LF line ends; line by line\n"
                        "                 to a pipe or terminal, in 8 KB blocks to a file\n"
                        "  --format json, --json\n"
                        "                 one JSON object a line: {\"started\": ISO-TIME}, then per pass\n"
                        "                 the CSV's columns as members (the status lamps true or false)\n";

// A board that gives no reply for this long counts as not responding, as a user operation's wait does.
constexpr std::uint32_t SilenceLimitMs = BoardLink::ReplyTimeoutMs;

// Whether the board owes a reply for longer than the limit, by the port's own times of the
// first unanswered request and of the last read: asked after the tick took what arrived, so a
// loop that was late to look blames no board.
bool BoardSilent(const BoardLink& link)
{
    return link.Comm().UnansweredForMs(TickCountMs()) > SilenceLimitMs;
}

// The failure of stdout: a reader that took too little for too long, or the system's reason.
// A watch has no end of its own: a reader that stops reading (`| head`) ends it as done.
bool ReaderGone(const OutputStream& out)
{
    return out.Error() == EPIPE;
}

CliFailure OutputFailure(const OutputStream& out)
{
    if (out.Stalled())
        return CliFailure(ExitFileError, "stdout: the output is stalled: its reader took too little while "
                                             + std::to_string(OutputStream::DefaultLimit >> 20)
                                             + " MiB of lines waited; the watch ends with status 5");
    return CliFailure(ExitFileError, "stdout: cannot be written: " + SystemReason(out.Error()));
}

struct Options {
    QString device;
    std::optional<int> milliseconds;
    bool status = false;
    WatchFormat format = WatchFormat::Csv;
};

Options ParseOptions(const Arguments& arguments)
{
    RequirePositionals(Name, arguments, 1, "DEVICE");
    Options options;
    options.device = arguments.positionals[0];
    options.status = arguments.Has("--status");
    const bool json = arguments.Has("--json");
    const QString format = arguments.Value("--format").value_or(json ? QStringLiteral("json") : QStringLiteral("csv"));
    if (format == QStringLiteral("log"))
        options.format = WatchFormat::Log;
    else if (format == QStringLiteral("json"))
        options.format = WatchFormat::Json;
    else if (format != QStringLiteral("csv"))
        throw UsageError(Name, "--format must be csv, log or json, not '" + format.toStdString() + "'");
    if (json && options.format != WatchFormat::Json)
        throw UsageError(Name, "--json cannot be used with --format " + format.toStdString());
    if (options.format == WatchFormat::Log && options.status)
        throw UsageError(Name, "--status cannot be used with --format log: the load log has no status columns");
    if (const auto seconds = arguments.Value("--seconds")) {
        bool ok = false;
        const double value = seconds->toDouble(&ok);
        // Up to a day in one timer's reach.
        if (!ok || !(value > 0.0) || value > 86400.0)
            throw UsageError(Name, "--seconds must be a number above 0 and up to 86400, not '" + seconds->toStdString() + "'");
        options.milliseconds = std::max(1, static_cast<int>(std::lround(value * 1000.0)));
    }
    return options;
}

int Run(const QStringList& args)
{
    const Arguments arguments =
        ParseArguments(Name, args, {{"--seconds", true}, {"--status", false}, {"--format", true}, {"--json", false}});
    if (arguments.help)
        return WriteOut(Help);
    const Options options = ParseOptions(arguments);

    QEventLoop loop;
    bool silent = false;
    bool lost = false;
    bool stopped = false;
    bool interrupted = false;
    // Installed before the port opens, so an early Ctrl+C still ends the watch cleanly.
    const StopSignals stopSignals([&](int signal) {
        stopped = true;
        interrupted = interrupted || signal == SIGINT;
        loop.quit();
    });

    // An error that leaves the tick ends the watch: a port gone as a lost port, anything else
    // with its message once the lines taken so far are written.
    std::exception_ptr tickFailure;
    OpenedBoard board(options.device, [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const LinkLostError&) {
            lost = true;
        } catch (...) {
            if (!tickFailure)
                tickFailure = error;
        }
        loop.quit();
    });
    BoardLink& link = board.Session().Link();
    status::PollingDriver& polling = board.Session().Polling();
    polling.SetStatusOnView(options.status);

    // A reader that pauses holds lines in memory, never the polling; a file gets the log in
    // the window's 8 KB blocks, a pipe or terminal every line as it comes.
    OutputStream out(STDOUT_FILENO);
    if (options.format != WatchFormat::Log)
        out.SetLineByLine(true);
    WatchLines writer(options.format, options.status, out);

    const std::uint32_t start = TickCountMs();
    QObject::connect(&polling, &status::PollingDriver::pollReplyDecoded, &polling, [&](const PollReplyEffect& effect) {
        writer.Take(effect, ElapsedMs(start, TickCountMs()) / 1000.0);
        if (!writer.Intact())
            loop.quit();
    });
    if (!writer.Start(QDateTime::currentDateTimeUtc()))
    {
        if (ReaderGone(out))
            return ExitSuccess;
        throw OutputFailure(out);
    }

    // The tick sleeps while a silent board's request waits for its give-up (the line no longer
    // held for it), so the limit then has a wake-up of its own, which also takes what arrived
    // before it judges. While the line is held the tick looks at least every give-up anyway.
    QTimer silence;
    silence.setSingleShot(true);
    silence.setTimerType(Qt::PreciseTimer);
    auto judgeSilence = [&] {
        if (BoardSilent(link)) {
            silent = true;
            loop.quit();
        } else if (const std::uint32_t waited = link.Comm().UnansweredForMs(TickCountMs());
                   waited > 0 && !link.Comm().HoldingRxForTick() && !silence.isActive()) {
            silence.start(static_cast<int>(SilenceLimitMs + 1 - waited));
        }
    };
    QObject::connect(&silence, &QTimer::timeout, &polling, [&] {
        polling.TakeArrived();
        judgeSilence();
    });
    // The driver runs its tick first (it connected first); the silence is judged after it.
    QObject::connect(&polling.Timer(), &TickTimer::timeout, &polling, [&] {
        if (!lost)
            judgeSilence();
    });
    // A port gone ends the watch at once, whether the tick looks at the line now or sleeps.
    QObject::connect(&link.Comm(), &TCustomComm32::OnLost, &loop, [&] {
        lost = true;
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);

    link.ResumeTracking();
    polling.Start();
    if (options.milliseconds)
        deadline.start(*options.milliseconds);
    // A quit before the loop runs would be lost.
    if (!stopped)
        loop.exec();

    polling.Stop();
    // The reply to the last request still counts: it is taken here and written; a board found
    // silent is not waited for again.
    if (silent)
        link.AbandonTracking();
    else
        link.SuspendTracking();
    // Every line taken reaches the reader now, however long it pauses.
    const bool written = writer.Intact() && out.Finish();
    if (lost)
        throw CliFailure(ExitNoResponse, AboutPath(options.device, LinkLostError().what()));
    if (tickFailure)
        std::rethrow_exception(tickFailure);
    if (silent)
        throw CliFailure(ExitNoResponse, AboutPath(options.device, BoardNoResponseMessage));
    if (!written && !ReaderGone(out))
        throw OutputFailure(out);
    return interrupted ? ExitInterrupted : ExitSuccess;
}

} // namespace

const Command WatchCommand{"watch", "record the live values, one line per polling pass", Help, Run};

} // namespace evalq74::cli
