/*
 * Collects poll reply effects in members and turns them into Log, CSV or JSON lines on an output
 * stream. Take stores each value as it arrives; the reply that ends a pass, load watch without
 * status values and the test pin with them, makes Pass format the values held at that moment. A
 * value that arrives after that reply shows up in the next line.
 */
#include "cli/watch_lines.h"

#include "cli/json_output.h"
#include "files/load_log.h"


#include <charconv>
#include <span>

using namespace evalq74::status;

namespace evalq74::cli {

std::string IsoUtc(const QDateTime& started)
{
    return started.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

std::string FixedSeconds(double seconds)
{
    // to_chars ignores the locale and writes no terminating null, so the string is built up to
    // result.ptr; 0.5 gives "0.500".
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3);
    return std::string(text, result.ptr);
}

bool WatchLines::Start(const QDateTime& started)
{
    switch (format_) {
    case WatchFormat::Log:
        Line(std::string(files::LoadLogHeader) + "\r\n");
        break;
    case WatchFormat::Csv:
        Line("# started " + IsoUtc(started) + "\n" + CsvColumns + (status_ ? CsvStatusColumns : "") + "\n");
        break;
    case WatchFormat::Json:
        Line(JsonObject().String("started", IsoUtc(started)).Text() + "\n");
        break;
    }
    return !failed_;
}

void WatchLines::Take(const PollReplyEffect& effect, double seconds)
{
    switch (effect.Handled) {
    case ParamFluxTrim:
        fluxTrim_ = effect.Value;
        break;
    case ParamLoadWatch:
        loadWatch_ = effect.Value;
        // With status values the line is written at a later reply but still carries the time of
        // its load watch reply.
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

void WatchLines::Pass(bool lwTestPin)
{
    const auto& f = flags_.Flags;
    // The order must match the JSON names below and the CSV status columns after MSTEP, since
    // values and names are paired by position alone.
    const bool bits[] = {microStep_.PhaseURed, microStep_.PhaseVRed, f[FlagStandStill], f[FlagOpenLoad],
                         f[FlagShortToGround], f[FlagOverTempPreWarning], f[FlagOverTemp], f[FlagLoadWatch], lwTestPin};
    switch (format_) {
    case WatchFormat::Log: {
        char text[files::MaxLogLineLength];
        const std::size_t n = files::FormatLogLine(loadWatch_, fluxTrim_, std::span<char, files::MaxLogLineLength>(text));
        Line(std::string(text, n));
        return;
    }
    case WatchFormat::Csv: {
        std::string text = FixedSeconds(seconds_) + ',' + std::to_string(loadWatch_) + ',' + std::to_string(fluxTrim_);
        if (status_) {
            text += ',' + std::to_string(microStep_.Value);
            for (const bool bit : bits)
                text += bit ? ",1" : ",0";
        }
        Line(text + '\n');
        return;
    }
    case WatchFormat::Json: {
        JsonObject line;
        line.Raw("seconds", FixedSeconds(seconds_)).Integer("loadWatch", loadWatch_).Integer("fluxTrim", fluxTrim_);
        if (status_) {
            static constexpr const char* names[] = {"PHU", "PHV", "STST", "OL", "S2G", "OTPW", "OT", "LW", "LW_TST"};
            line.Integer("MSTEP", microStep_.Value);
            for (std::size_t i = 0; i < std::size(bits); ++i)
                line.Bool(names[i], bits[i]);
        }
        Line(line.Text() + '\n');
        return;
    }
    }
}

void WatchLines::Line(const std::string& text)
{
    // The first failed write is latched and stops further writes, so no later line can follow a
    // gap.
    if (!failed_ && !out_.Write(text))
        failed_ = true;
}

} // namespace evalq74::cli
