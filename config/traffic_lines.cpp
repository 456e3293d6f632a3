/*
 * Turns link datagrams into column-aligned text lines and folds the polling into summary lines.
 * Add is the entry point: a hidden poll only updates the counters in fold_, while any other
 * datagram first closes an open fold through Finish and is then formatted by Line. Replies borrow
 * their parameter from the last request, so entries must be added in the order they crossed the
 * link. A fold also ends through Flush when no further datagram comes, and a last Finish brings
 * out the polls still being counted.
 */
#include "config/traffic_lines.h"

#include "config/field_table.h"

#include <array>
#include <cstdio>
#include <string_view>

using namespace evalq74::link;

namespace evalq74::config {

namespace {

/// A poll second: the polls within this many ms of the first share its line.
constexpr std::uint32_t FoldMs = 1000;

struct ParameterName {
    std::uint8_t parameter;
    std::string_view name;
};

/// The parameters that are no register field: the motion panel's and the polling's.
constexpr std::array<ParameterName, 7> OtherParameters{{
    {4, "velocity"},
    {5, "acceleration"},
    {180, "fluxTrim"},
    {182, "MSTEP"},
    {206, "loadWatch"},
    {207, "LW_TST pin"},
    {208, "status flags"},
}};

std::int32_t ValueOf(const Datagram& bytes)
{
    // Byte 4 is the most significant. Each byte is widened to unsigned before its shift, so one of
    // 0x80 or more never shifts into the sign of an int; FF FF FF FE gives -2.
    return static_cast<std::int32_t>((std::uint32_t(bytes[4]) << 24) | (std::uint32_t(bytes[5]) << 16)
                                     | (std::uint32_t(bytes[6]) << 8) | std::uint32_t(bytes[7]));
}

std::string Hex(const Datagram& bytes)
{
    std::string text;
    // Room for a blank, two hex digits and the terminating null.
    char byte[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += byte;
    }
    return text;
}

std::string Padded(std::string text, std::size_t width)
{
    // Longer text stays whole: it pushes the later columns to the right rather than losing
    // characters.
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

} // namespace

std::string TrafficCommandName(std::uint8_t command)
{
    switch (command) {
    case cmdRotate:
        return "Rotate";
    case cmdStop:
        return "Stop";
    case cmdMove:
        return "Move";
    case cmdWriteParameter:
        return "WriteParameter";
    case cmdReadParameter:
        return "ReadParameter";
    case cmdDriverEnable:
        return "DriverEnable";
    case cmdClockSelect:
        return "ClockSelect";
    default:
        return "command " + std::to_string(command);
    }
}

std::string TrafficParameterName(std::uint8_t command, std::uint8_t type)
{
    if (command == cmdMove)
        return type == 0 ? "absolute" : type == 1 ? "relative" : std::string();
    if (command != cmdReadParameter && command != cmdWriteParameter)
        return {};
    // The register fields are searched first, so a number held by both tables gets the field's
    // mnemonic. A number in neither gives an empty name, and Line then shows the number alone.
    for (const FieldRow& row : FieldTable)
        if (row.parameter == type)
            return std::string(row.mnemonic);
    for (const ParameterName& other : OtherParameters)
        if (other.parameter == type)
            return std::string(other.name);
    return {};
}

TrafficLines::TrafficLines(std::uint32_t originMs, bool showPolls) : originMs_(originMs), showPolls_(showPolls) {}

std::string TrafficLines::Stamp(std::uint32_t tickMs) const
{
    char text[24];
    // The unsigned difference stays right when the tick counter wraps: origin 0xFFFFFF00 and tick
    // 0x00000100 give 512 ms.
    std::snprintf(text, sizeof text, "%10u ms", static_cast<unsigned>(tickMs - originMs_));
    return text;
}

std::string TrafficLines::Line(const TrafficEntry& entry) const
{
    const Datagram& bytes = entry.bytes;
    const bool request = entry.direction == TrafficDirection::Request;
    // A reply carries the command it answers but not the parameter: that is the last request's.
    const std::uint8_t command = request ? bytes[1] : bytes[3];
    std::string parameter;
    // A reply to another command than the last request's leaves the parameter column empty, since
    // lastType_ would name the wrong parameter.
    if (request || (requestSeen_ && command == lastCommand_)) {
        const std::uint8_t type = request ? bytes[2] : lastType_;
        const bool numbered = command == cmdReadParameter || command == cmdWriteParameter;
        // Reading type 206 shows "206 loadWatch", but a move of type 1 shows just "relative".
        parameter = numbered ? std::to_string(type) : std::string();
        const std::string name = TrafficParameterName(command, type);
        if (!name.empty())
            parameter += (parameter.empty() ? "" : " ") + name;
    }
    // The message shows the sum computed here; the received one is byte 8 in the hex dump at the
    // line's end.
    const std::uint8_t sum = DatagramChecksum(bytes);
    std::string checksum = "checksum ok";
    if (sum != bytes[8]) {
        char bad[40];
        std::snprintf(bad, sizeof bad, "checksum BAD (sum %02X)", sum);
        checksum = bad;
    }
    std::string line = Stamp(entry.tickMs) + (request ? "  ->  " : "  <-  ") + Padded(TrafficCommandName(command), 16)
                       + Padded(parameter, 18) + Padded("value " + std::to_string(ValueOf(bytes)), 18)
                       + Padded(checksum, 24) + Hex(bytes);
    // Byte 2 is the status in a reply but the type in a request.
    if (!request)
        line += "  status " + std::to_string(bytes[2]);
    return line;
}

void TrafficLines::Add(const TrafficEntry& entry, std::vector<std::string>& out)
{
    if (entry.poll && !showPolls_) {
        // The second counts from the fold's first poll, so steady polling cannot keep a fold open:
        // with the first at 5000, a poll at 5999 joins it and one at 6000 closes it and opens the
        // next.
        if (fold_.open && entry.tickMs - fold_.firstMs >= FoldMs)
            Finish(out);
        // Finish clears only the open flag, so the counts are reset here.
        if (!fold_.open)
            fold_ = {true, entry.tickMs, entry.tickMs, 0, 0, 0};
        fold_.lastMs = entry.tickMs;
        if (entry.direction == TrafficDirection::Request)
            ++fold_.requests;
        else
            ++fold_.replies;
        if (DatagramChecksum(entry.bytes) != entry.bytes[8])
            ++fold_.badChecksums;
    } else {
        // The fold's line goes out first, which keeps the output in time order.
        Finish(out);
        out.push_back(Line(entry));
    }
    // Folded requests are remembered too, because a reply is matched with the last request on the
    // link, shown or not.
    if (entry.direction == TrafficDirection::Request) {
        lastCommand_ = entry.bytes[1];
        lastType_ = entry.bytes[2];
        requestSeen_ = true;
    }
}

void TrafficLines::Flush(std::uint32_t nowMs, std::vector<std::string>& out)
{
    // nowMs must come from the same clock as the entries' ticks and not lie before the fold's
    // first poll, or the unsigned difference becomes huge and ends the fold early.
    if (fold_.open && nowMs - fold_.firstMs >= FoldMs)
        Finish(out);
}

void TrafficLines::Finish(std::vector<std::string>& out)
{
    if (!fold_.open)
        return;
    fold_.open = false;
    // The stamp is the first poll's time and the "to" time the last one's, both counted from the
    // origin.
    std::string line = Stamp(fold_.firstMs) + "  <>  polls: " + std::to_string(fold_.requests) + " requests, "
                       + std::to_string(fold_.replies) + " replies to " + std::to_string(fold_.lastMs - originMs_)
                       + " ms, ";
    line += fold_.badChecksums == 0 ? std::string("checksums ok")
                                    : std::to_string(fold_.badChecksums) + " with a BAD checksum";
    out.push_back(std::move(line));
}

} // namespace evalq74::config
