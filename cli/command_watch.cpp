// watch: the polling cycle of the window, one line per pass, until Ctrl+C or --seconds.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/stop_signals.h"

#include "files/load_log.h"
#include "link/board_error.h"
#include "platform/tick_counter.h"
#include "status/poll_tick.h"
#include "status/polling_cycle.h"
#include "status/tick_timer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cmath>
#include <cstdio>

#include <unistd.h>

namespace evalq74::cli {

namespace {

constexpr char Name[] = "watch";

constexpr char Help[] = "Usage: evalq74-cli watch DEVICE [--seconds N] [--status] [--format csv|log]\n"
                        "Polls the board's live values as the window does and writes one line per pass\n"
                        "of the polling cycle to stdout, until Ctrl+C (or SIGTERM) or N seconds have\n"
                        "passed; every line taken is written before the tool ends.\n"
                        "\n"
                        "  --seconds N    stop after N seconds (a decimal number above 0)\n"
                        "  --status       poll the DRVSTATUS values too, as with that tab on view\n"
                        "  --format csv   (default) a header \"seconds since ISO-TIME,loadWatch,fluxTrim\"\n"
                        "                 then per pass the seconds since the start, loadWatch and\n"
                        "                 fluxTrim; --status adds MSTEP,PHU,PHV (1: the window's lamp\n"
                        "                 is red),STST,OL,S2G,OTPW,OT,LW,LW_TST (1: lit)\n"
                        "  --format log   the window's load log exactly: \"loadWatch; fluxTrim\", then\n"
                        "                 \"LOADWATCH;FLUXTRIM\" per pass, CR LF line ends\n";

// A board that gives no reply for this long counts as not responding, as a user operation's wait does.
constexpr std::uint32_t SilenceLimitMs = BoardLink::ReplyTimeoutMs;

struct Options {
    QString device;
    std::optional<int> milliseconds;
    bool status = false;
    bool log = false;
};

Options ParseOptions(const Arguments& arguments)
{
    RequirePositionals(Name, arguments, 1, "DEVICE");
    Options options;
    options.device = arguments.positionals[0];
    options.status = arguments.Has("--status");
    const QString format = arguments.Value("--format").value_or(QStringLiteral("csv"));
    if (format != QStringLiteral("csv") && format != QStringLiteral("log"))
        throw UsageError(Name, "--format must be csv or log, not '" + format.toStdString() + "'");
    options.log = format == QStringLiteral("log");
    if (options.log && options.status)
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

// The lines of a watch: one per pass, written as soon as the pass is complete.
class PassWriter
{
public:
    PassWriter(bool status, bool log, QFile& out) : status_(status), log_(log), out_(out) {}

    bool Start(const QDateTime& started)
    {
        if (log_)
            return logWriter_.Start(&out_);
        std::string header = "seconds since " + started.toString(Qt::ISODateWithMs).toStdString() + ",loadWatch,fluxTrim";
        if (status_)
            header += ",MSTEP,PHU,PHV,STST,OL,S2G,OTPW,OT,LW,LW_TST";
        return Line(header + "\n");
    }

    // Takes one poll reply's effect; seconds is the time of its reply since the start.
    void Take(const PollReplyEffect& effect, double seconds)
    {
        switch (effect.Handled) {
        case ParamFluxTrim:
            fluxTrim_ = effect.Value;
            break;
        case ParamLoadWatch:
            loadWatch_ = effect.Value;
            seconds_ = seconds;
            if (!status_)
                Pass();
            break;
        case ParamMicroStep:
            microStep_ = effect;
            break;
        case ParamStatusFlags:
            flags_ = effect;
            break;
        case ParamLwTestPin:
            if (status_)
                Pass(effect.LwTestPin);
            break;
        default:
            break;
        }
    }

    /// Hands over what is buffered; false when any line could not be written.
    bool Finish() { return (log_ ? logWriter_.Finish() : true) && !failed_; }

private:
    void Pass(bool lwTestPin = false)
    {
        if (log_) {
            logWriter_.WriteSample(loadWatch_, fluxTrim_);
            return;
        }
        char text[160];
        int n = std::snprintf(text, sizeof text, "%.3f,%u,%u", seconds_, unsigned{loadWatch_}, unsigned{fluxTrim_});
        if (status_) {
            const auto& f = flags_.Flags;
            n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ",%u,%d,%d,%d,%d,%d,%d,%d,%d,%d",
                               unsigned{microStep_.Value}, microStep_.PhaseURed, microStep_.PhaseVRed,
                               f[FlagStandStill], f[FlagOpenLoad], f[FlagShortToGround], f[FlagOverTempPreWarning],
                               f[FlagOverTemp], f[FlagLoadWatch], lwTestPin);
        }
        text[n++] = '\n';
        // The watch goes on, as the load log does; the end reports the loss.
        if (!Line(std::string(text, static_cast<std::size_t>(n))))
            failed_ = true;
    }

    bool Line(const std::string& line) { return out_.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size()); }

    bool status_;
    bool log_;
    QFile& out_;
    files::LoadLogWriter logWriter_;
    std::uint16_t fluxTrim_ = 0;
    std::uint16_t loadWatch_ = 0;
    double seconds_ = 0.0;
    PollReplyEffect microStep_;
    PollReplyEffect flags_;
    bool failed_ = false;
};

int Run(const QStringList& args)
{
    const Arguments arguments =
        ParseArguments(Name, args, {{"--seconds", true}, {"--status", false}, {"--format", true}});
    if (arguments.help)
        return WriteOut(Help) ? ExitSuccess : ExitFileError;
    const Options options = ParseOptions(arguments);

    QEventLoop loop;
    bool silent = false;
    bool lost = false;
    bool stopped = false;
    // Installed before the port opens, so an early Ctrl+C still ends the watch cleanly.
    const StopSignals stopSignals([&] {
        stopped = true;
        loop.quit();
    });

    BoardSession board(options.device);
    BoardLink& link = board.Link();

    // Unbuffered: the log writer buffers its block itself, and a CSV line goes out whole at once.
    QFile out;
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw CliFailure(ExitFileError, "stdout cannot be written");
    PassWriter writer(options.status, options.log, out);

    const std::uint32_t start = TickCountMs();
    std::uint32_t lastReply = start;
    std::uint32_t timeStamp = start;
    link.OnPollReply = [&] {
        const std::uint32_t now = TickCountMs();
        lastReply = now;
        const PollReplyEffect effect = DecodePollReply(link.ActualParameterIndex, link.RxData, options.status);
        writer.Take(effect, ElapsedMs(start, now) / 1000.0);
        link.ActualParameterIndex = effect.Next;
    };
    if (!writer.Start(QDateTime::currentDateTime().toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())))
        throw CliFailure(ExitFileError, "stdout cannot be written");

    TTickTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &TTickTimer::timeout, &tick, [&] {
        const std::uint32_t now = TickCountMs();
        if (ElapsedMs(lastReply, now) > SilenceLimitMs) {
            silent = true;
            loop.quit();
            return;
        }
        // Nothing may leave a timer's slot: a port gone ends the loop, and the lines taken so
        // far are still written below.
        try {
            RunPollTick(link, timeStamp, now);
        } catch (const LinkLostError&) {
            lost = true;
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);

    link.ResumeTracking();
    tick.start();
    if (options.milliseconds)
        deadline.start(*options.milliseconds);
    // A quit before the loop runs would be lost.
    if (!stopped)
        loop.exec();

    tick.stop();
    // The reply to the last request still counts: it is taken here and written.
    link.SuspendTracking();
    link.OnPollReply = nullptr;
    const bool written = writer.Finish();
    out.close();
    if (lost)
        throw CliFailure(ExitNoResponse, AboutPath(options.device, LinkLostError().what()));
    if (silent)
        throw CliFailure(ExitNoResponse, AboutPath(options.device, BoardNoResponseMessage));
    if (!written)
        throw CliFailure(ExitFileError, "stdout: lines could not be written");
    return ExitSuccess;
}

} // namespace

const Command WatchCommand{"watch", "record the live values, one line per polling pass", Help, Run};

} // namespace evalq74::cli
