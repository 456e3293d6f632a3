#include "cli/trace.h"

#include "link/board_link.h"
#include "platform/tick_counter.h"

#include <cstdio>

namespace evalq74::cli {

namespace {
bool traceWanted = false;
}

void SetTraceWanted(bool wanted)
{
    traceWanted = wanted;
}

bool TraceWanted()
{
    return traceWanted;
}

TraceWriter::TraceWriter(evalq74::link::BoardLink& link)
    : link_(link), lines_(evalq74::platform::TickCountMs(), false)
{
    link_.SetTrafficListener(this);
}

TraceWriter::~TraceWriter()
{
    link_.SetTrafficListener(nullptr);
    try {
        lines_.Finish(out_);
    } catch (...) {
        return;
    }
    Write();
}

void TraceWriter::Record(const evalq74::link::TrafficEntry& entry) noexcept
{
    try {
        lines_.Add(entry, out_);
    } catch (...) {
        // A line that could not be made is left out; the exchange goes on.
        out_.clear();
        return;
    }
    Write();
}

void TraceWriter::Write() noexcept
{
    // stderr is unbuffered: each line goes out whole as it is made.
    for (const std::string& line : out_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    out_.clear();
}

} // namespace evalq74::cli
