/*
 * Pins each operation to the sample count and span columns of its moment, dropping the oldest mark
 * once Capacity are held.
 */
#include "status/graph_marks.h"

#include <utility>

namespace evalq74::status {

void GraphMarks::Add(std::string text, const GraphSpans &spans, std::uint32_t nowMs)
{
    GraphMark mark{std::move(text), nowMs, spans.Samples(), {}};
    for (std::size_t i = 0; i < mark.SpanColumns.size(); ++i)
        mark.SpanColumns[i] = spans.Span(i + 1).ColumnAt(nowMs);
    if (marks_.size() == Capacity)
        marks_.pop_front();
    marks_.push_back(std::move(mark));
}

} // namespace evalq74::status
