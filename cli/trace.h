#pragma once

#include "config/traffic_lines.h"
#include "link/traffic.h"

namespace evalq74::link {
class BoardLink;
}

namespace evalq74::cli {

/// --trace was given: every board opened in this run writes its traffic to stderr.
void SetTraceWanted(bool wanted);
bool TraceWanted();

/// Writes each datagram of a link to stderr as the traffic window lists it (polls folded a
/// second a line), from its making until its end, which writes the last fold.
class TraceWriter final : public evalq74::link::TrafficListener {
public:
    explicit TraceWriter(evalq74::link::BoardLink& link);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void Record(const evalq74::link::TrafficEntry& entry) noexcept override;

private:
    evalq74::link::BoardLink& link_;
    evalq74::config::TrafficLines lines_;
    std::vector<std::string> out_;
    void Write() noexcept;
};

} // namespace evalq74::cli
