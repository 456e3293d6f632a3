#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class QIODevice;

namespace evalq74::files {

/// The log's first line, without its line end.
inline constexpr char LoadLogHeader[] = "loadWatch; fluxTrim";

/// Longest sample line: two 10-digit numbers, ";" and CR LF.
inline constexpr std::size_t MaxLogLineLength = 10 + 1 + 10 + 2;

/// Writes "loadWatch;fluxTrim" and CR LF into out as unsigned decimals; returns the length.
std::size_t FormatLogLine(std::uint32_t loadWatch, std::uint32_t fluxTrim, std::span<char, MaxLogLineLength> out);

/// Buffers the sample lines of the load log in a fixed block and hands them to the device
/// when the block fills and at Finish, so a line costs no allocation and no system call.
/// A failed hand-over is reported by WriteSample and Finish. UI thread only.
class LoadLogWriter
{
public:
    /// Size of the block, bytes.
    static constexpr std::size_t BufferSize = 8192;

    /// Starts a log on device (open for writing; best unbuffered, this is the buffer): writes the
    /// header line at once. False, and no log, when the header could not be written.
    bool Start(QIODevice* device);
    /// Appends one sample line; false when handing the full block over failed, whose lines are
    /// then dropped (the writer goes on with the next block).
    bool WriteSample(std::uint32_t loadWatch, std::uint32_t fluxTrim);
    /// Hands over what is buffered and lets go of the device; false when that failed.
    bool Finish();
    /// Whether a log is running.
    bool Active() const { return device_ != nullptr; }
    /// Bytes waiting in the block.
    std::size_t Pending() const { return used_; }

private:
    bool Drain();

    QIODevice* device_ = nullptr;
    std::array<char, BufferSize> buffer_{};
    std::size_t used_ = 0;
};

} // namespace evalq74::files
