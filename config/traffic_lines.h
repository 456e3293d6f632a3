#pragma once

#include "link/traffic.h"

#include <cstdint>
#include <string>
#include <vector>

namespace evalq74::config {

/// The name of what a command's type byte means: the field's mnemonic, or the name of a motion
/// or status parameter, for reads and writes ("TBL", "loadWatch"); "absolute" or "relative" for
/// a move; empty otherwise.
std::string TrafficParameterName(std::uint8_t command, std::uint8_t type);

/// The name of a command number ("ReadParameter"), or "command N" for one the tool never sends.
std::string TrafficCommandName(std::uint8_t command);

/// Turns the link's traffic into text lines, one a datagram: the time in ms since origin, the
/// direction ("->" to the board, "<-" from it), the command, the parameter with its name, the
/// value, the checksum's state and the bytes. The polling's datagrams are folded into one line
/// a second with their counts unless showPolls; a fold ends when its second is over or another
/// datagram comes. Folded polls cost no formatting.
class TrafficLines {
public:
    TrafficLines(std::uint32_t originMs, bool showPolls);

    /// Takes the next datagram and appends the lines it completes to out.
    void Add(const evalq74::link::TrafficEntry& entry, std::vector<std::string>& out);
    /// Appends the fold line of a poll second that is over at nowMs.
    void Flush(std::uint32_t nowMs, std::vector<std::string>& out);
    /// Appends the fold line of the polls so far, whether their second is over or not.
    void Finish(std::vector<std::string>& out);

private:
    struct Fold {
        bool open = false;
        std::uint32_t firstMs = 0;
        std::uint32_t lastMs = 0;
        std::uint32_t requests = 0;
        std::uint32_t replies = 0;
        std::uint32_t badChecksums = 0;
    };

    std::string Line(const evalq74::link::TrafficEntry& entry) const;
    std::string Stamp(std::uint32_t tickMs) const;

    std::uint32_t originMs_;
    bool showPolls_;
    Fold fold_;
    std::uint8_t lastCommand_ = 0;
    std::uint8_t lastType_ = 0;
    bool requestSeen_ = false;
};

} // namespace evalq74::config
