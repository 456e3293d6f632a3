#pragma once

#include "cli/output_stream.h"
#include "status/polling_cycle.h"

#include <QDateTime>

#include <cstdint>
#include <string>

namespace evalq74::cli {

/// The formats of a watch's lines.
enum class WatchFormat {
    Csv,  ///< A "# started" comment, the fixed header, a line per pass.
    Log,  ///< The window's load log, byte for byte.
    Json, ///< A {"started"} object, then an object per pass; one a line.
};

/// The CSV header's columns, without and with the status values.
inline constexpr char CsvColumns[] = "seconds,loadWatch,fluxTrim";
/// The status columns after CsvColumns.
inline constexpr char CsvStatusColumns[] = ",MSTEP,PHU,PHV,STST,OL,S2G,OTPW,OT,LW,LW_TST";

/// started as ISO 8601 in UTC with milliseconds ("2026-05-22T07:30:00.125Z").
std::string IsoUtc(const QDateTime& started);

/// seconds with three decimals and "." in every locale ("12.345").
std::string FixedSeconds(double seconds);

/// The lines of a watch: one per pass of the polling cycle, written to out as soon as the pass
/// is complete, with "." and no grouping in every locale. UI thread.
class WatchLines
{
public:
    /// Lines in format, with the status values when status is set (not for Log), to out.
    WatchLines(WatchFormat format, bool status, OutputStream& out) : format_(format), status_(status), out_(out) {}

    /// Writes what comes before the first pass; false when out takes no more.
    bool Start(const QDateTime& started);
    /// Takes one poll reply's effect; seconds is the time of its reply since the start.
    void Take(const evalq74::status::PollReplyEffect& effect, double seconds);
    /// Whether every line so far was queued; false once out failed or stalled.
    bool Intact() const { return !failed_; }

private:
    void Pass(bool lwTestPin = false);
    void Line(const std::string& text);

    WatchFormat format_;
    bool status_;
    OutputStream& out_;
    std::uint16_t fluxTrim_ = 0;
    std::uint16_t loadWatch_ = 0;
    double seconds_ = 0.0;
    evalq74::status::PollReplyEffect microStep_;
    evalq74::status::PollReplyEffect flags_;
    bool failed_ = false;
};

} // namespace evalq74::cli
