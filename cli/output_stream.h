#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace evalq74::cli {

/// A buffered output to a file descriptor (stdout) that never blocks while it is fed: what the
/// reader does not take yet waits in memory, so a reader that pauses (a full pipe, a paused
/// terminal, a slow ssh) costs the caller no time. Only Finish waits for the reader. A pipe,
/// socket or terminal is handed each Write at once (line by line); a file gets blocks. UI thread.
class OutputStream
{
public:
    /// Most bytes held for a reader that takes none: about ten minutes of a watch's lines.
    static constexpr std::size_t DefaultLimit = std::size_t{16} << 20;
    /// Block size for a file (and for a stream with LineByLine off).
    static constexpr std::size_t BlockSize = 8192;

    /// An output to fd, which stays open; a terminal or pipe is written through a descriptor of
    /// its own opened non-blocking, so that fd's flags, shared with other processes, stay as
    /// they are.
    explicit OutputStream(int fd, std::size_t limit = DefaultLimit);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    /// Queues text and hands over what the reader takes now. False, and text dropped, when the
    /// output failed before or now (Error) or the held bytes would pass the limit (Stalled).
    bool Write(std::string_view text);
    /// Waits until the reader took every byte held, or the output failed; false then.
    bool Finish();

    /// Whether Write hands over each text at once (a pipe, socket or terminal); otherwise
    /// whole blocks, and the rest at Finish.
    bool LineByLine() const { return lineByLine_; }
    /// Sets LineByLine (off for output that must go in whole blocks whatever the target).
    void SetLineByLine(bool on) { lineByLine_ = on; }
    /// The errno value of the failed write, 0 while none failed.
    int Error() const { return error_; }
    /// Whether the limit was reached: the reader took too little for too long.
    bool Stalled() const { return stalled_; }
    /// Bytes held for the reader.
    std::size_t Pending() const { return held_.size() - taken_; }

private:
    void HandOver();

    int fd_;
    int ownFd_ = -1;
    int restoreFlags_ = -1;
    std::size_t limit_;
    bool lineByLine_ = false;
    std::string held_;
    std::size_t taken_ = 0;
    int error_ = 0;
    bool stalled_ = false;
};

} // namespace evalq74::cli
