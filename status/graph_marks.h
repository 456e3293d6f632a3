#pragma once

#include "status/graph_span.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace evalq74::status {

/// An operation that changed the board, as the chart marks it.
struct GraphMark {
    /// What was done: "Set CHOPCONF", "Rotate 3200 pps", "Load", ...
    std::string Text;
    /// Tick (ms) when it completed.
    std::uint32_t TickMs = 0;
    /// Samples the chart had taken by then: the mark stands at the first sample after it.
    std::uint64_t SamplesBefore = 0;
    /// The column number each time span had reached then (index of GraphSpanChoicesMs - 1).
    std::array<std::uint64_t, GraphSpanChoicesMs.size() - 1> SpanColumns{};
};

/// The chart's marks, oldest first, tied to the samples and the spans' columns of their
/// moment so that they scroll as the lines do. Only the newest Capacity are kept: more never
/// fit on the chart's widest span.
class GraphMarks {
public:
    static constexpr std::size_t Capacity = 256;

    /// Marks text at tick nowMs, where spans stand now.
    void Add(std::string text, const GraphSpans &spans, std::uint32_t nowMs);

    std::size_t Count() const { return marks_.size(); }
    /// Mark i, 0 the oldest kept.
    const GraphMark &operator[](std::size_t i) const { return marks_[i]; }

private:
    std::deque<GraphMark> marks_;
};

} // namespace evalq74::status
