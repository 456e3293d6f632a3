#pragma once

#include "link/datagram.h"
#include "sim/board_engine.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace evalq74::sim {

/// Line faults of the simulated board; they apply to every reply sent after they are set.
struct BoardFaults {
    /// Log commands but neither run nor answer them, like a board that has hung.
    bool NeverAnswer = false;
    /// Stop reading the line altogether, like a board whose firmware has stopped: commands
    /// pile up unread in the line's buffer until the host's writes no longer go out.
    bool StopReading = false;
    /// Delay in ms between a complete command and the first byte of its reply.
    std::uint32_t ReplyDelayMs = 0;
    /// Bytes in the first piece of a split reply; 0 or 9 and more send each reply whole.
    std::uint32_t SplitAfterBytes = 0;
    /// Gap in ms between the two pieces of a split reply.
    std::uint32_t SplitGapMs = 20;
    /// Garbage bytes written right behind each reply, in the same write.
    std::uint32_t ExtraBytes = 0;
    /// Send each reply with a wrong reply address and a wrong checksum.
    bool CorruptReplies = false;
    /// Writes to this parameter are answered as done but leave its value as it was, like a field
    /// the board does not take; empty: every write is stored.
    std::optional<std::uint8_t> StuckParameter;
    /// Run and answer only this many requests from the moment the faults are set, then only log them; empty: answer all.
    std::optional<std::uint32_t> StopAfterRequests;
    /// Deliver replies no faster than a real line at PacedBaudRate (8N1, 10 bits a byte) and count each command's own wire time.
    bool PaceAtWireRate = false;
    /// Baud rate of the paced line.
    std::uint32_t PacedBaudRate = 115200;
    /// Hang up at this request (1: the first from the moment the faults are set) as Stop does,
    /// where its reply's last piece would go out: a split reply's first piece is sent, the rest
    /// never is. The board's own side pulls the plug, at that request and no other.
    std::optional<std::uint32_t> UnplugAtRequest;
};

/// The simulated board on a pseudo-terminal: the engine runs on its own thread on the master side,
/// the host opens SlavePath(). All members may be called from any thread.
class PtyBoard {
public:
    /// Opens a pseudo-terminal in raw mode and starts answering; throws std::system_error if no PTY can be had.
    explicit PtyBoard(const BoardFaults &faults = {});
    /// Stops the thread and closes the pseudo-terminal.
    ~PtyBoard();
    PtyBoard(const PtyBoard &) = delete;
    PtyBoard &operator=(const PtyBoard &) = delete;

    /// Device path the host opens, e.g. "/dev/pts/7".
    const std::string &SlavePath() const { return slavePath_; }
    /// True until Stop() or until the line failed.
    bool IsRunning() const;
    /// Stops answering and closes the master side, as if the board were unplugged; the host sees a hang-up.
    void Stop();

    /// Every command datagram received so far (complete 9-byte frames, valid or not), oldest
    /// first; empty while the history is not kept.
    std::vector<CommandDatagram> ReceivedCommands() const;
    /// Keeps every received command for ReceivedCommands (the default, for tests) or none, so
    /// that a board serving for hours keeps its memory flat; ReceivedCount counts either way.
    void SetKeepReceived(bool keep);
    /// Number of command datagrams received so far.
    std::size_t ReceivedCount() const;
    /// Forgets the received commands.
    void ClearReceived();
    /// Number of replies written completely so far.
    std::size_t RepliesSent() const;
    /// Number of requests that came while the reply to an earlier one was still unsent: the host did not wait.
    std::size_t RequestsBeforeReply() const;

    /// Replaces the line faults; a new StopAfterRequests counts from now.
    void SetFaults(const BoardFaults &faults);
    /// Sets faults that take hold at the next request that is not a status read (the host's
    /// polling), as SetFaults would then: until it comes, status reads are answered without
    /// faults and not logged, so that request is the first of ReceivedCommands.
    void ArmFaults(const BoardFaults &faults);
    /// The line faults in force.
    BoardFaults Faults() const;

    /// Writes raw bytes to the host outside the request/reply order (late or foreign replies), behind any reply still queued.
    void Inject(const std::vector<std::uint8_t> &bytes);

    /// A parameter as a read would return it now.
    std::int32_t Parameter(std::uint8_t number);
    /// Stores a parameter in the engine (pins a status parameter, see BoardEngine::SetParameter).
    void SetParameter(std::uint8_t number, std::int32_t value);
    /// Sets the engine's physical conditions.
    void SetConditions(const BoardConditions &conditions);

    /// Runs f(BoardEngine&) under the engine's lock, the simulation advanced to now, and returns its result.
    template <typename F>
    decltype(auto) WithEngine(F &&f)
    {
        std::lock_guard lock(mutex_);
        AdvanceLocked();
        return std::forward<F>(f)(engine_);
    }

private:
    void Run();
    void AdvanceLocked();
    void WakeLocked();

    std::string slavePath_;
    int master_ = -1;
    int slaveHold_ = -1;
    int wakeFd_ = -1;

    mutable std::mutex mutex_;
    BoardEngine engine_;
    BoardFaults faults_;
    std::uint32_t answered_ = 0;
    std::uint32_t requests_ = 0; // since the faults were set
    std::optional<BoardFaults> armed_;
    std::vector<CommandDatagram> received_;
    std::size_t receivedCount_ = 0;
    bool keepReceived_ = true;
    std::size_t repliesSent_ = 0;
    std::size_t requestsBeforeReply_ = 0;
    std::vector<std::uint8_t> injected_;
    bool stopping_ = false;
    bool running_ = false;

    std::mutex stopMutex_;
    std::thread thread_;
};

} // namespace evalq74::sim
