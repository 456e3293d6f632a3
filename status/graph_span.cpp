#include "status/graph_span.h"

namespace evalq74::status {

void GraphSpanHistory::Add(std::uint32_t nowMs, std::uint16_t loadWatch, std::uint8_t fluxTrim)
{
    if (!started_) {
        Clear();
        started_ = true;
        lastTick_ = nowMs;
        nextColumnMs_ = ColumnEndMs(0);
    } else {
        AdvanceTo(nowMs);
    }
    ring_[static_cast<std::size_t>(newestSlot_)].Take(loadWatch, fluxTrim);
    lastSampled_ = newest_;
}

void GraphSpanHistory::AdvanceTo(std::uint32_t nowMs)
{
    if (!started_)
        return;
    // The signed wrapping difference follows the tick across its 32-bit wrap; a tick that
    // went backwards adds nothing and becomes the new reference, so later samples are not
    // all held in one column until the clock has caught up again.
    const auto passed = static_cast<std::int32_t>(nowMs - lastTick_);
    lastTick_ = nowMs;
    if (passed > 0)
        elapsed_ += static_cast<std::uint32_t>(passed);
    // Most samples stay in the newest column; only a boundary costs the divisions.
    if (elapsed_ < nextColumnMs_)
        return;
    const std::uint64_t column = ColumnOf(elapsed_);
    // Columns skipped without a sample become gaps; a jump past the whole chart clears each
    // slot once.
    const std::uint64_t skipped = std::min<std::uint64_t>(column - newest_, GraphWidth);
    for (std::uint64_t k = 1; k <= skipped; ++k)
        ring_[(column - skipped + k) % GraphWidth] = {};
    newest_ = column;
    newestSlot_ = static_cast<int>(column % GraphWidth);
    nextColumnMs_ = ColumnEndMs(column);
}

std::optional<std::uint64_t> GraphSpanHistory::MsToNextColumn(std::uint32_t nowMs) const
{
    if (!started_ || newest_ - lastSampled_ >= static_cast<std::uint64_t>(GraphWidth))
        return std::nullopt;
    const std::uint64_t now = ElapsedAt(nowMs);
    return now >= nextColumnMs_ ? 0 : nextColumnMs_ - now;
}

GraphSpanColumn GraphSpanHistory::Column(int x) const
{
    if (!started_ || x < 0 || x >= GraphWidth)
        return {};
    const auto back = static_cast<std::uint64_t>(GraphWidth - 1 - x);
    if (back > newest_)
        return {};
    return ring_[(newest_ - back) % GraphWidth];
}

std::optional<std::uint64_t> GraphSpanHistory::AgeMs(int x, std::uint32_t nowMs) const
{
    if (!started_ || x < 0 || x >= GraphWidth)
        return std::nullopt;
    const auto back = static_cast<std::uint64_t>(GraphWidth - 1 - x);
    if (back > newest_)
        return std::nullopt;
    const std::uint64_t newestMoment = ColumnEndMs(newest_ - back) - 1;
    const std::uint64_t now = ElapsedAt(nowMs);
    return now > newestMoment ? now - newestMoment : 0;
}

std::uint64_t GraphSpanHistory::ElapsedAt(std::uint32_t nowMs) const
{
    const auto passed = static_cast<std::int32_t>(nowMs - lastTick_);
    return elapsed_ + (passed > 0 ? static_cast<std::uint32_t>(passed) : 0u);
}

void GraphSpanHistory::Clear()
{
    started_ = false;
    elapsed_ = 0;
    newest_ = 0;
    lastSampled_ = 0;
    newestSlot_ = 0;
    nextColumnMs_ = 0;
    ring_.fill({});
}

std::uint64_t GraphSpanHistory::ColumnOf(std::uint64_t elapsedMs) const
{
    return elapsedMs * GraphWidth / spanMs_;
}

std::uint64_t GraphSpanHistory::ColumnEndMs(std::uint64_t column) const
{
    // The first millisecond that ColumnOf puts into the next column.
    return ((column + 1) * spanMs_ + GraphWidth - 1) / GraphWidth;
}

GraphSpans::GraphSpans()
{
    for (std::size_t i = 0; i < spans_.size(); ++i)
        spans_[i] = GraphSpanHistory(GraphSpanChoicesMs[i + 1]);
}

void GraphSpans::Add(std::uint32_t nowMs, std::uint16_t loadWatch, std::uint8_t fluxTrim)
{
    for (GraphSpanHistory &span : spans_)
        span.Add(nowMs, loadWatch, fluxTrim);
    ticks_[static_cast<std::size_t>(nextTickSlot_)] = nowMs;
    nextTickSlot_ = nextTickSlot_ + 1 == GraphHistoryLength ? 0 : nextTickSlot_ + 1;
    ++samples_;
}

void GraphSpans::AdvanceTo(std::uint32_t nowMs)
{
    for (GraphSpanHistory &span : spans_)
        span.AdvanceTo(nowMs);
}

std::optional<std::uint32_t> GraphSpans::SampleTick(std::uint32_t index, std::uint32_t timeStep) const
{
    if (index > timeStep)
        return std::nullopt;
    const std::uint64_t back = timeStep - index;
    if (back >= samples_ || back >= static_cast<std::uint64_t>(GraphHistoryLength))
        return std::nullopt;
    return ticks_[(samples_ - 1 - back) % GraphHistoryLength];
}

} // namespace evalq74::status
