// sweep: the tuning bench's sweep, one point after the other, into a run file.
#include "cli/board_session.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/stop_signals.h"

#include "config/parameter_map.h"
#include "config/step_dir.h"
#include "files/config_file.h"
#include "platform/file_name.h"
#include "platform/file_write.h"
#include "tune/run_file.h"
#include "tune/sweep_runner.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>

#include <cmath>
#include <csignal>

#include <unistd.h>

using namespace evalq74::config;
using namespace evalq74::tune;

namespace evalq74::cli {

namespace {

// Drives a motor through a list of sweep points and saves what was recorded as CSV or JSON.
// ParseOptions turns the arguments into a SweepPlan, CheckOutput tests the target file, and only
// then does Run open the board and hand the plan to a SweepRunner. The runner works inside a local
// event loop, reporting through its progressed and finished signals, while a stop signal reaches
// it through a shared pointer. Afterwards the engine's start values and points become the run,
// which is written before a lost or silent board is reported, so a partial sweep is kept.
constexpr char Name[] = "sweep";

// The defaults are repeated here by hand: 300 and 1000 ms come from ParseOptions, 0.165 from
// Options and the acceleration from StopFallbackAcceleration. A change to one of them needs a
// change here too.
constexpr char Help[] =
    "Usage: evalq74-cli sweep DEVICE --velocity FROM:TO:POINTS [OPTION...]\n"
    "       evalq74-cli sweep DEVICE --field KEY=FROM:TO:STEP --at-velocity V\n"
    "                         [OPTION...]\n"
    "Turns the motor through a list of points and records each: POINTS velocities\n"
    "evenly spaced from FROM to TO pps, or the register field KEY (the configuration\n"
    "file's key, matched without case) at FROM, FROM+STEP, ... up to TO, written\n"
    "alone, at the velocity V. At each point the motor is started (Rotate), left to\n"
    "settle, then fluxTrim, loadWatch and the loadWatch flag are read back to back\n"
    "for the dwell; the motor stops before the next point. At the end, on Ctrl+C,\n"
    "SIGTERM or SIGHUP (status 130) and when the board stops answering, the motor is\n"
    "stopped and the swept field written back to the value it had; every point\n"
    "recorded is written. The run is CSV behind a comment header of its conditions\n"
    "(\"# started\", the 25 register fields as KEY=VALUE, Rsense, the sweep, settle,\n"
    "dwell), then \"velocity,field,value,samples,lw_mean,lw_sd,lw_min,lw_max,ft_mean,\n"
    "current_rms_a,flag_rate\", a row per point: the loadWatch mean, sample standard\n"
    "deviation, minimum and maximum, the fluxTrim mean and the RMS current it gives\n"
    "with Rsense and VSENSE, and the share of flag reads with the flag set. On a\n"
    "terminal, stderr shows the progress.\n"
    "\n"
    "  --velocity FROM:TO:POINTS  sweep the velocity, -131000 to 131000 pps\n"
    "  --field KEY=FROM:TO:STEP   sweep a register field within its range\n"
    "  --at-velocity V            the velocity of a field sweep, pps\n"
    "  --settle MS                wait before recording each point (default 300)\n"
    "  --dwell MS                 record each point this long (default 1000)\n"
    "  --acc A                    acceleration, 0 to 131000 pps/s (default 65535)\n"
    "  --keep-turning             do not stop the motor between points\n"
    "  --rsense OHMS              sense resistor for the current (default 0.165)\n"
    "  -o FILE, --output FILE     write the run to FILE (default: stdout)\n"
    "  --json                     write the run as one JSON object instead of CSV\n";

// A day per point is more than any bench wants; a bound keeps the tick arithmetic whole.
constexpr std::int64_t MaxPhaseMs = 86400000;

// The checked command line. The plan goes both to the runner and into the saved run, so the file
// records the conditions that were asked for.
struct Options {
    QString device;
    SweepPlan plan;
    double rSense = 0.165;
    // Empty means stdout; ParseOptions also empties it when the path given stands for the standard
    // stream.
    std::optional<QString> output;
    bool json = false;
};

// Unwraps a parser's result, turning its range error into a usage error that starts with the
// option's name, so the user sees which argument was refused.
template <typename T>
T ValueOrUsage(const std::variant<T, RangeError>& result, const std::string& option)
{
    if (const auto* error = std::get_if<RangeError>(&result))
        throw UsageError(Name, option + ": " + error->message);
    return std::get<T>(result);
}

// Checks the whole command line before a port is opened, so a typing mistake never moves the
// motor.
Options ParseOptions(const Arguments& arguments)
{
    RequirePositionals(Name, arguments, 1, "DEVICE");
    Options options;
    options.device = arguments.positionals[0];
    SweepPlan& plan = options.plan;
    const auto velocity = arguments.Value("--velocity");
    const auto field = arguments.Value("--field");
    const auto at = arguments.Value("--at-velocity");
    // Equal means both were given or neither was; exactly one has to choose the kind of sweep.
    if (velocity.has_value() == field.has_value())
        throw UsageError(Name, "give either --velocity FROM:TO:POINTS or --field KEY=FROM:TO:STEP");
    if (velocity) {
        // A velocity sweep takes its velocities from the range, so a fixed one beside it is
        // refused rather than silently ignored.
        if (at)
            throw UsageError(Name, "--at-velocity belongs to --field");
        plan.kind = SweepKind::Velocity;
        // The range is kept as typed next to the values parsed from it, because the saved run
        // quotes it.
        plan.range = velocity->toStdString();
        plan.values = ValueOrUsage(ParseVelocityPoints(plan.range, StepDirMaxVelocity), "--velocity");
    } else {
        const qsizetype equals = field->indexOf('=');
        // Covers a missing '=' (-1) and an empty key (0). For KEY=0:10:2 the index is 3, so the
        // key is KEY and the range 0:10:2.
        if (equals <= 0)
            throw UsageError(Name, "--field must be KEY=FROM:TO:STEP, not '" + field->toStdString() + "'");
        const std::string key = field->left(equals).toStdString();
        const auto index = FieldOfKey(key);
        if (!index)
            throw UsageError(Name, "--field: unknown key " + key + ": not a register field of the configuration file");
        if (!at)
            throw UsageError(Name, "--field needs --at-velocity V");
        plan.kind = SweepKind::Field;
        plan.field = *index;
        plan.range = field->mid(equals + 1).toStdString();
        // The limits come from the field's own entry in the map, so a sweep is held to the range
        // of the register field it writes.
        const ParameterField& f = ParameterMap[*index];
        plan.values = ValueOrUsage(ParseFieldSteps(plan.range, f.minimum, f.maximum), "--field " + std::string(KeyOfField(*index)));
        // The sign is allowed on both sides of zero, and the limit is the same one that bounds the
        // points of a velocity sweep.
        plan.velocity = ParseWholeNumber(Name, *at, -StepDirMaxVelocity, StepDirMaxVelocity, "--at-velocity");
    }
    // The bound of 86400000 fits in 32 bits, so the cast loses nothing. A settle of 0 is allowed
    // and records without a wait.
    plan.settleMs = static_cast<std::uint32_t>(
        ParseWholeNumber(Name, arguments.Value("--settle").value_or("300"), 0, MaxPhaseMs, "--settle"));
    // At least 1 ms, unlike the settle time: a point cannot be recorded over no time at all.
    plan.dwellMs = static_cast<std::uint32_t>(
        ParseWholeNumber(Name, arguments.Value("--dwell").value_or("1000"), 1, MaxPhaseMs, "--dwell"));
    plan.acceleration = ParseWholeNumber(Name, arguments.Value("--acc").value_or(QString::number(StopFallbackAcceleration)),
                                         0, StepDirMaxAcceleration, "--acc");
    plan.keepTurning = arguments.Has("--keep-turning");
    if (const auto rSense = arguments.Value("--rsense")) {
        const auto value = files::ParseDecimal(rSense->toStdString());
        // Written as not-above-zero rather than as at-most-zero, so that a NaN, which fails every
        // comparison, would be refused too.
        if (!value || !(*value > 0.0) || *value > 1000.0)
            throw UsageError(Name, "--rsense must be a number above 0 and up to 1000 ohms, not '" + rSense->toStdString() + "'");
        options.rSense = *value;
    }
    options.output = arguments.Value("-o");
    if (options.output && IsStandardStream(*options.output))
        options.output.reset();
    options.json = arguments.Has("--json");
    return options;
}

// A run that took minutes must not be lost to an output that was never writable: the target
// and its folder are checked before anything is sent.
void CheckOutput(const QString& output)
{
    const std::string path = platform::FileNameBytes(output.toStdU16String());
    // A device (/dev/null, a terminal) takes the run as stdout would.
    if (platform::IsCharacterDevice(path))
        return;
    // QFileInfo follows symbolic links, so a link to a folder is refused as a folder and a link to
    // a regular file passes.
    const QFileInfo target(output);
    if (target.isDir())
        throw CliFailure(ExitFileError, AboutPath(output, "cannot be written: it is a folder"));
    if (target.exists() && !target.isFile())
        throw CliFailure(ExitFileError, AboutPath(output, "cannot be written: not a regular file"));
    // The absolute path gives a bare file name a folder as well: out.csv is checked against the
    // current directory.
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        throw CliFailure(ExitFileError, AboutPath(output, "cannot be written: its folder does not exist"));
    const std::string folderPath = platform::FileNameBytes(folder.absoluteFilePath().toStdU16String());
    // Creating an entry in a folder takes both write and search permission. This is only an early
    // test; conditions can change during the sweep, so Run still handles a failed write at the
    // end.
    if (::access(folderPath.c_str(), W_OK | X_OK) != 0)
        throw CliFailure(ExitFileError, AboutPath(output, "cannot be written: " + SystemReason(errno)));
}

// Builds the JSON form of a run from nested pieces: the registers and the points are finished
// texts of their own, which Raw then places in the outer object.
std::string RunJson(const Run& run)
{
    JsonObject registers;
    // The keys come out in the order of ConfigKeys, while the values are stored in the order of
    // ParameterMap. The shared control joins the two, so i, not the key's position, must index the
    // registers.
    for (const files::ConfigKey& key : files::ConfigKeys)
        for (std::size_t i = 0; i < ParameterMap.size(); ++i)
            if (ParameterMap[i].control == key.control)
                registers.Integer(key.key, run.registers[i]);
    std::string points;
    for (const PointRecord& p : run.points)
        points += (points.empty() ? "" : ",")
            + JsonObject()
                  .Integer("velocity", p.velocity)
                  .String("field", p.field)
                  .Integer("value", p.value)
                  .Integer("samples", p.samples)
                  .Real("lw_mean", p.lwMean)
                  .Real("lw_sd", p.lwSd)
                  .Integer("lw_min", p.lwMin)
                  .Integer("lw_max", p.lwMax)
                  .Real("ft_mean", p.ftMean)
                  .Real("current_rms_a", p.currentRmsA)
                  .Real("flag_rate", p.flagRate)
                  .Text();
    JsonObject object;
    object.String("started", run.started).Raw("registers", registers.Text()).Real("rsense", run.rSense);
    object.String("sweep", run.plan.kind == SweepKind::Velocity ? std::string("velocity") : std::string(KeyOfField(run.plan.field)));
    object.String("range", run.plan.range);
    // Only a field sweep has one velocity for the whole run; in a velocity sweep each point
    // carries its own.
    if (run.plan.kind == SweepKind::Field)
        object.Integer("velocity", run.plan.velocity);
    object.Integer("acceleration", run.plan.acceleration).Bool("keep_turning", run.plan.keepTurning);
    object.Integer("settle", run.plan.settleMs).Integer("dwell", run.plan.dwellMs);
    object.Raw("points", "[" + points + "]");
    return object.Text() + "\n";
}

std::string StageText(SweepStage stage)
{
    // There is no default case, so a compiler can warn when a new stage is left out here; the
    // return below covers a value outside the enumeration.
    switch (stage) {
    case SweepStage::Reading:
        return "reading the registers";
    case SweepStage::Setting:
        return "starting";
    case SweepStage::Settling:
        return "settling";
    case SweepStage::Dwelling:
        return "recording";
    case SweepStage::Ending:
        return "stopping the motor";
    case SweepStage::Finished:
        return "done";
    }
    return "";
}

int Run(const QStringList& args)
{
    const Arguments arguments =
        ParseArguments(Name, args, {{"--velocity", true}, {"--field", true}, {"--at-velocity", true}, {"--settle", true},
                                    {"--dwell", true}, {"--acc", true}, {"--keep-turning", false}, {"--rsense", true},
                                    {"-o", true, "--output"}, {"--json", false}});
    if (arguments.help)
        return WriteOut(Help);
    const Options options = ParseOptions(arguments);
    // Checked ahead of the board, so a bad path ends the command before the motor turns.
    if (options.output)
        CheckOutput(*options.output);

    QEventLoop loop;
    // Shared with the stop handler and null while there is no runner to stop. The interrupted flag
    // remembers a signal that comes in that gap.
    SweepRunner* running = nullptr;
    bool interrupted = false;
    // Installed before the port opens: a stop that comes early still ends the sweep by its way out.
    const StopSignals stopSignals([&](int) {
        interrupted = true;
        if (running)
            running->Stop();
    });

    OpenedBoard board(options.device);
    const std::string started = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    // Declared after the board whose exchange it works through, so it is destroyed before the
    // board is.
    SweepRunner runner(board.Exchange(), options.plan, options.rSense);
    running = &runner;
    // Progress is drawn only on a terminal; in a redirected stderr the carriage returns would pile
    // up as clutter.
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    std::size_t progressWidth = 0;
    QObject::connect(&runner, &SweepRunner::progressed, &runner, [&](const SweepProgress& p) {
        if (!progress)
            return;
        // Points count from 0 inside and from 1 on screen. The time is rounded up: 1 ms and 1000
        // ms both show 1 s, 1001 ms shows 2 s, and 0 s appears only when nothing is left.
        std::string line = "point " + std::to_string(p.point + 1) + "/" + std::to_string(p.points) + ": "
            + StageText(p.stage) + ", " + std::to_string((p.msLeft + 999) / 1000) + " s left";
        const std::size_t width = line.size();
        // Padded to the width of the line before, since the carriage return does not erase it: a
        // 40-character line after one of 46 gets 6 blanks. The unpadded width is what is
        // remembered, so the padding does not carry on.
        line.resize(std::max(width, progressWidth), ' ');
        progressWidth = width;
        const std::string text = "\r" + line;
        // The result is dropped on purpose; a progress line that cannot be written must not end a
        // sweep.
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size());
    });
    SweepEnd end = SweepEnd::Completed;
    QString message;
    QObject::connect(&runner, &SweepRunner::finished, &loop, [&](SweepEnd e, const QString& m) {
        end = e;
        message = m;
        loop.quit();
    });
    // Passes on a stop that came while the board was being opened, when the handler had no runner
    // to call.
    if (interrupted)
        runner.Stop();
    runner.Start();
    // If the runner has already finished inside Start, its quit came before the loop ran and had
    // no effect; entering the loop then would wait for a signal that never comes again.
    if (runner.Running())
        loop.exec();
    // From here a late signal only sets the flag and no longer reaches the runner.
    running = nullptr;
    if (progress && progressWidth > 0)
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, "\n", 1);

    const SweepEngine& engine = runner.Engine();
    // Tested before anything is written, so this ending leaves no run behind, whatever the engine
    // holds.
    if (end == SweepEnd::Untrusted)
        throw CliFailure(ExitUntrustedReply, AboutPath(options.device, message.toStdString() + "; the motor was told to stop, nothing was swept or written"));
    // Depends on the start values, not on how the sweep ended: after an interruption or a lost
    // board the points recorded so far are still saved.
    if (engine.StartValuesRead()) {
        // Qualified because plain Run names this function here and not the type.
        tune::Run run;
        run.started = started;
        run.registers = engine.StartValues();
        run.rSense = options.rSense;
        run.plan = options.plan;
        run.points = engine.Points();
        const std::string text = options.json ? RunJson(run) : FormatRun(run);
        if (!options.output)
            WriteOut(text);
        else if (const auto error = platform::WriteOutputFile(platform::FileNameBytes(options.output->toStdU16String()), text))
            throw CliFailure(ExitFileError, AboutPath(*options.output, "cannot be written: " + error.message()));
    } else if (end != SweepEnd::NoResponse && end != SweepEnd::Lost) {
        // A lost or silent board is left out because it gets its own message below; this one
        // serves the other endings that came too early for a run.
        PrintError(AboutPath(options.device, "stopped before the registers were read: the motor was told to stop; no run was written"));
    }
    // Comes after the writing, so the partial run is already out when the failure is thrown. A
    // failed write to the output file is thrown earlier and takes its place.
    if (end == SweepEnd::NoResponse || end == SweepEnd::Lost) {
        std::string text = message.toStdString();
        // Added only when the board fell silent; a lost port gets the runner's message alone. The
        // part about the field applies only when a field was being swept.
        if (end == SweepEnd::NoResponse)
            text += " The motor was told to stop"
                + std::string(options.plan.kind == SweepKind::Field ? " and the swept field to go back to its value" : "")
                + "; check the board.";
        throw CliFailure(ExitNoResponse, AboutPath(options.device, text));
    }
    // Follows the signal rather than the runner's ending: a stop that arrives during the last
    // point gives the interrupted status even if the sweep completed.
    return interrupted ? ExitInterrupted : ExitSuccess;
}

} // namespace

// The first text repeats Name, which the usage errors use, so a rename has to change both.
const Command SweepCommand{"sweep", "record loadWatch and its flag over velocities or a field's values", Help, Run};

} // namespace evalq74::cli
