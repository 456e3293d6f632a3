/*
 * Plays a serial board on a pseudo-terminal. A worker thread gathers incoming bytes into
 * fixed-size commands, passes them to the engine and queues the replies byte by byte, each byte
 * with the time it may go out; line faults change those bytes and times, or hold back reading and
 * answering. Callers on other threads share the engine, the faults, the counters and the injected
 * bytes with the worker under one mutex, and wake it through an event descriptor. Stopping sets a
 * flag, wakes the worker, joins it and only then closes the descriptors still open.
 */
#include "sim/pty_board.h"

#include "platform/tick_counter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

using namespace evalq74::platform;

namespace evalq74::sim {

using namespace evalq74::link;

namespace {

using Clock = std::chrono::steady_clock;

// A partial command older than this is dropped, so a torn write cannot shift every later frame.
constexpr auto ResyncGap = std::chrono::milliseconds(100);

// One queued byte. endsReply marks the last byte of a reply, which is how the loop counts finished
// replies and notices unsent ones; injected and extra bytes leave it false.
struct OutByte {
    Clock::time_point due;
    std::uint8_t byte;
    bool endsReply;
};

[[noreturn]] void ThrowErrno(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Ten bits at 115200 baud give 10,000,000,000 / 115200 = 86805 ns, rounded down. A baud rate of 0
// is taken as 1 to avoid dividing by zero.
Clock::duration ByteTime(std::uint32_t baud)
{
    // 8N1: a start bit, eight data bits and a stop bit per byte.
    const auto nanos = 10'000'000'000ull / std::max<std::uint32_t>(baud, 1);
    return std::chrono::nanoseconds(nanos);
}

// Resetting fd to -1 makes a second call harmless, which Stop needs when the worker has already
// closed the line or when Stop runs twice.
void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A read of a status value (fluxTrim, the DRVSTATUS flags, loadWatch and its neighbours): what
// a host's polling asks for.
bool IsStatusRead(const CommandDatagram &command)
{
    const std::uint8_t type = command[2];
    return command[1] == cmdReadParameter && (type == 180 || type == 182 || type == 206 || type == 207 || type == 208);
}

} // namespace

// The destructor does not run when a constructor throws, so each failing step below closes what
// was opened before it. errno is saved first because close may change it.
PtyBoard::PtyBoard(const BoardFaults &faults) : engine_(TickCountMs()), faults_(faults)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        ThrowErrno("posix_openpt");
    char name[128] = {};
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0
        || ::ptsname_r(master_, name, sizeof name) != 0) {
        const int saved = errno;
        CloseFd(master_);
        throw std::system_error(saved, std::generic_category(), "pseudo-terminal setup");
    }
    slavePath_ = name;
    // Holding the slave open keeps the master from reporting a hang-up while no host has
    // the port open, and keeps the raw settings across the host's opens and closes.
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ < 0) {
        const int saved = errno;
        CloseFd(master_);
        throw std::system_error(saved, std::generic_category(), "open pseudo-terminal slave");
    }
    termios tio{};
    if (::tcgetattr(slaveHold_, &tio) == 0) {
        // Raw: no echo, no line editing, no CR/LF translation of the binary datagrams.
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B115200);
        ::tcsetattr(slaveHold_, TCSANOW, &tio);
    }
    // With a non-blocking master, a host that does not read makes write fail with EAGAIN instead
    // of freezing the worker.
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        const int saved = errno;
        CloseFd(slaveHold_);
        CloseFd(master_);
        throw std::system_error(saved, std::generic_category(), "eventfd");
    }
    // Set before the thread starts; set afterwards, it could overwrite the false that a quickly
    // ending Run stores.
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

PtyBoard::~PtyBoard()
{
    Stop();
}

bool PtyBoard::IsRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

// stopMutex_ makes concurrent callers take turns, so two of them never join the same thread. A
// later call finds nothing to join and no descriptor to close.
void PtyBoard::Stop()
{
    std::lock_guard stopLock(stopMutex_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        running_ = false;
        WakeLocked();
    }
    // mutex_ must be free during the join, since Run takes it to see stopping_ and again on its
    // way out; holding it here would deadlock.
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    CloseFd(master_);
    CloseFd(slaveHold_);
    // Cleared under the lock, so a late Inject never writes to a reused descriptor.
    CloseFd(wakeFd_);
}

// The caller holds mutex_, which keeps Stop from closing wakeFd_ in the middle of the write.
// Several wake-ups add up in the event counter and are taken by one read. The result can be
// ignored: if the counter is full, the descriptor is readable anyway.
void PtyBoard::WakeLocked()
{
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
}

std::vector<CommandDatagram> PtyBoard::ReceivedCommands() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t PtyBoard::ReceivedCount() const
{
    std::lock_guard lock(mutex_);
    return receivedCount_;
}

// Leaves requests_ and answered_ alone, so the faults that count requests go on from where they
// were.
void PtyBoard::ClearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    receivedCount_ = 0;
}

void PtyBoard::SetKeepReceived(bool keep)
{
    std::lock_guard lock(mutex_);
    keepReceived_ = keep;
    if (!keep) {
        received_.clear();
        received_.shrink_to_fit();
    }
}

std::size_t PtyBoard::RepliesSent() const
{
    std::lock_guard lock(mutex_);
    return repliesSent_;
}

std::size_t PtyBoard::RequestsBeforeReply() const
{
    std::lock_guard lock(mutex_);
    return requestsBeforeReply_;
}

// Also cancels faults that are armed but not yet in force. Replies already queued keep their bytes
// and due times.
void PtyBoard::SetFaults(const BoardFaults &faults)
{
    std::lock_guard lock(mutex_);
    faults_ = faults;
    armed_.reset();
    answered_ = 0;
    requests_ = 0;
    // A board that stopped reading sleeps without looking at the line; it must see the change.
    WakeLocked();
}

// faults_ stays in force until Run swaps in the armed set. No wake-up is needed, because Run looks
// at armed_ when a command is complete.
void PtyBoard::ArmFaults(const BoardFaults &faults)
{
    std::lock_guard lock(mutex_);
    armed_ = faults;
    received_.clear();
    receivedCount_ = 0;
}

BoardFaults PtyBoard::Faults() const
{
    std::lock_guard lock(mutex_);
    return faults_;
}

// Only hands the bytes over; the worker moves them to its own queue on its next pass and writes
// them there.
void PtyBoard::Inject(const std::vector<std::uint8_t> &bytes)
{
    std::lock_guard lock(mutex_);
    if (stopping_)
        return;
    injected_.insert(injected_.end(), bytes.begin(), bytes.end());
    WakeLocked();
}

std::int32_t PtyBoard::Parameter(std::uint8_t number)
{
    return WithEngine([number](BoardEngine &engine) { return engine.Parameter(number); });
}

void PtyBoard::SetParameter(std::uint8_t number, std::int32_t value)
{
    WithEngine([=](BoardEngine &engine) { engine.SetParameter(number, value); });
}

void PtyBoard::SetConditions(const BoardConditions &conditions)
{
    WithEngine([&](BoardEngine &engine) { engine.SetConditions(conditions); });
}

// The caller holds mutex_. It is not recursive, so a function passed to WithEngine must not call
// the board's locking members.
void PtyBoard::AdvanceLocked()
{
    engine_.Advance(TickCountMs());
}

void PtyBoard::Run()
{
    // Clears running_ on each way out of Run. Declared first, it is destroyed last, after any
    // inner lock_guard has let go of mutex_, so its own lock cannot deadlock.
    struct MarkStopped {
        PtyBoard *board;
        ~MarkStopped()
        {
            std::lock_guard lock(board->mutex_);
            board->running_ = false;
        }
    } markStopped{this};
    // These locals belong to the worker alone and need no lock. lineFree is when the last byte
    // written has left the simulated wire.
    std::vector<std::uint8_t> frame;
    Clock::time_point lastRx{};
    std::deque<OutByte> out;
    Clock::time_point lineFree{};
    bool writeBlocked = false;
    std::optional<Clock::time_point> unplugAt;

    // When a queued byte may go out: its own due time, and on a paced line not before the
    // line is free (free: when the byte before it has left the wire).
    auto sendTime = [](const OutByte &b, bool paced, Clock::time_point free) {
        return paced ? std::max(b.due, free) : b.due;
    };

    for (;;) {
        // A copy for this pass, so the lock is not held while writing or waiting.
        BoardFaults faults;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            faults = faults_;
            const auto now = Clock::now();
            if (unplugAt && now >= *unplugAt) {
                // Unplugged: the host sees a hang-up, and Stop finds nothing left to close.
                running_ = false;
                // wakeFd_ stays open until Stop, so other threads can still call WakeLocked after
                // the hang-up.
                CloseFd(master_);
                CloseFd(slaveHold_);
                return;
            }
            // The queue is sent strictly in order, so an injected byte that is due at once still
            // waits behind a delayed reply.
            for (const auto byte : injected_)
                out.push_back({now, byte, false});
            injected_.clear();
        }
        const bool paced = faults.PaceAtWireRate;
        const auto byteTime = ByteTime(faults.PacedBaudRate);

        // Send every byte that is due.
        if (!writeBlocked) {
            std::vector<std::uint8_t> chunk;
            auto now = Clock::now();
            // Runs ahead of lineFree to find which bytes are due. lineFree itself moves only for
            // the bytes that write accepts.
            Clock::time_point free = lineFree;
            for (const auto &b : out) {
                const auto at = sendTime(b, paced, free);
                if (at > now)
                    break;
                chunk.push_back(b.byte);
                if (paced)
                    free = at + byteTime;
            }
            if (!chunk.empty()) {
                const auto n = ::write(master_, chunk.data(), chunk.size());
                if (n > 0) {
                    std::size_t replies = 0;
                    // A short write leaves the remaining bytes queued, so a reply counts as sent
                    // only once its last byte is taken.
                    for (ssize_t i = 0; i < n; ++i) {
                        if (paced)
                            lineFree = sendTime(out.front(), paced, lineFree) + byteTime;
                        replies += out.front().endsReply ? 1 : 0;
                        out.pop_front();
                    }
                    if (replies > 0) {
                        std::lock_guard lock(mutex_);
                        repliesSent_ += replies;
                    }
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    // Nothing more is written until ppoll reports POLLOUT.
                    writeBlocked = true;
                } else if (n < 0 && errno != EINTR) {
                    // The line is gone; keep reading until told to stop.
                    out.clear();
                }
            }
        }

        timespec timeout{};
        const timespec *timeoutPtr = nullptr;
        {
            // Finds the earliest of three events: the next byte to send, the expiry of a partial
            // command and the unplugging. With none pending, timeoutPtr stays null and ppoll waits
            // for a descriptor.
            Clock::time_point wakeAt = Clock::time_point::max();
            // A blocked byte is left out because its time has passed already; it would make the
            // timeout zero and the loop spin.
            if (!out.empty() && !writeBlocked)
                wakeAt = sendTime(out.front(), paced, lineFree);
            if (!frame.empty())
                wakeAt = std::min(wakeAt, lastRx + ResyncGap);
            if (unplugAt)
                wakeAt = std::min(wakeAt, *unplugAt);
            if (wakeAt != Clock::time_point::max()) {
                // A time already past becomes a zero wait, since ppoll refuses a negative timeout.
                // Nanoseconds matter here: a byte at 115200 baud takes about 87 microseconds, far
                // less than the millisecond steps of poll.
                const auto wait = std::max(Clock::duration::zero(), wakeAt - Clock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
                timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
                timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
                timeoutPtr = &timeout;
            }
        }

        const short reading = faults.StopReading ? 0 : POLLIN;
        pollfd fds[2] = {{master_, static_cast<short>(reading | (writeBlocked ? POLLOUT : 0)), 0},
                         {wakeFd_, POLLIN, 0}};
        const int ready = ::ppoll(fds, 2, timeoutPtr, nullptr);
        if (ready < 0 && errno != EINTR)
            return;
        // Reading resets the event counter; otherwise the descriptor would stay readable and each
        // ppoll would return at once.
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd_, &count, sizeof count);
        }
        if (fds[0].revents & POLLOUT)
            writeBlocked = false;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Cannot happen while the slave is held open; stop rather than spin if it does.
            if (!(fds[0].revents & POLLIN))
                return;
        }

        const auto now = Clock::now();
        // Must come before the read. If 4 bytes of a torn command were kept, the next 9-byte
        // command would give a frame of 4 old and 5 new bytes.
        if (!frame.empty() && now - lastRx >= ResyncGap)
            frame.clear();

        if ((fds[0].revents & POLLIN) && !faults.StopReading) {
            std::uint8_t buffer[512];
            const auto n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            lastRx = now;
            // One read may bring several commands or part of one: 512 bytes hold 56 whole commands
            // and 8 bytes that stay in frame for the next read.
            for (ssize_t i = 0; i < n; ++i) {
                frame.push_back(buffer[i]);
                if (frame.size() < DatagramSize)
                    continue;
                CommandDatagram command{};
                std::copy(frame.begin(), frame.end(), command.begin());
                frame.clear();

                std::optional<ReplyDatagram> reply;
                {
                    std::lock_guard lock(mutex_);
                    // While faults are armed, a status read is answered but neither logged nor
                    // counted. The first other command puts the armed faults in force with fresh
                    // counters, so it is request 1.
                    const bool unarmed = armed_ && IsStatusRead(command);
                    if (armed_ && !unarmed) {
                        faults_ = *armed_;
                        armed_.reset();
                        answered_ = 0;
                        requests_ = 0;
                    }
                    if (!unarmed) {
                        ++receivedCount_;
                        if (keepReceived_)
                            received_.push_back(command);
                        ++requests_;
                    }
                    // A provisional time: if no reply follows, the line drops on the next pass;
                    // otherwise the code below moves it to the reply's last piece.
                    if (faults_.UnplugAtRequest && requests_ == *faults_.UnplugAtRequest)
                        unplugAt = now;
                    // Looks at the queue before this command's own reply is added, so a reply end
                    // found there belongs to an earlier request.
                    if (std::any_of(out.begin(), out.end(), [](const auto &b) { return b.endsReply; }))
                        ++requestsBeforeReply_;
                    // With StopAfterRequests at 2, answered_ is 0 and then 1 for the first two
                    // requests, and the third gets no answer. An unanswered command is not given
                    // to the engine either.
                    const bool answer = !faults_.NeverAnswer
                                        && (!faults_.StopAfterRequests
                                            || answered_ < *faults_.StopAfterRequests);
                    if (answer) {
                        ++answered_;
                        // The success reply is built here without calling the engine, so the value
                        // stays as it was. A write with a bad checksum still goes to the engine.
                        const bool stuck = faults_.StuckParameter && command[1] == cmdWriteParameter
                                           && command[2] == *faults_.StuckParameter && HasValidChecksum(command);
                        reply = stuck ? BuildReplyDatagram(BoardEngine::ReplyAddress, command[0], BoardEngine::StatusOk,
                                                           command[1], DatagramLongValue(command))
                                      : engine_.Handle(command, TickCountMs());
                    }
                    // Copied again because armed faults may just have come into force, and they
                    // must shape this very reply.
                    faults = faults_;
                }
                if (!reply)
                    continue;
                const bool unplugHere = unplugAt && *unplugAt == now;
                // The checksum is computed after the address byte is inverted and then raised by
                // one, so it is wrong for the altered bytes too.
                if (faults.CorruptReplies) {
                    (*reply)[0] = static_cast<std::uint8_t>(~BoardEngine::ReplyAddress);
                    (*reply)[8] = static_cast<std::uint8_t>(DatagramChecksum(*reply) + 1);
                }
                // On a paced line the command's own travel time is added: 9 * 86805 ns, about 0.78
                // ms at 115200 baud.
                auto start = now + std::chrono::milliseconds(faults.ReplyDelayMs);
                if (faults.PaceAtWireRate)
                    start += DatagramSize * ByteTime(faults.PacedBaudRate);
                // All bytes of a piece share one due time; on a paced line sendTime spaces them
                // out. With SplitAfterBytes 3 and SplitGapMs 20, bytes 0 to 2 are due at start and
                // bytes 3 to 8 are due 20 ms later.
                for (std::size_t k = 0; k < DatagramSize; ++k) {
                    auto due = start;
                    if (faults.SplitAfterBytes > 0 && faults.SplitAfterBytes < DatagramSize
                        && k >= faults.SplitAfterBytes)
                        due += std::chrono::milliseconds(faults.SplitGapMs);
                    out.push_back({due, (*reply)[k], k == DatagramSize - 1});
                }
                const auto tail = out.back().due;
                // Takes back the bytes due at tail and hangs up at that moment. In a reply split
                // after 3 bytes the last 6 are removed and the first 3 still go out; an unsplit
                // reply is removed whole.
                if (unplugHere) {
                    unplugAt = tail;
                    while (!out.empty() && out.back().due >= tail)
                        out.pop_back();
                    continue;
                }
                // Sharing the due time of the reply's last byte lets an unpaced line send these in
                // the same write.
                for (std::uint32_t k = 0; k < faults.ExtraBytes; ++k)
                    out.push_back({tail, static_cast<std::uint8_t>(0xA5 ^ (k * 0x3B)), false});
            }
        }
    }
}

} // namespace evalq74::sim
