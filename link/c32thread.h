#pragma once

#include "link/comm32.h"
#include "platform/serial_device.h"

#include <QSocketNotifier>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace evalq74::link {

/// The component's input queue and unsent output, shared by the UI thread and the monitor;
/// every member may be called from either thread.
class SerialQueues {
public:
    /// What one Drain took from the kernel.
    struct Arrival {
        std::size_t added = 0;  ///< bytes added to the input queue
        bool eventChar = false; ///< the event character was among them
        bool lost = false;      ///< the device is gone
    };
    /// What one PushOutput did.
    struct Departure {
        bool finished = false; ///< the last unsent byte went to the kernel
        bool lost = false;     ///< the device is gone
    };

    /// Queues for device, holding at most capacity input bytes; with reportTxEmpty a block
    /// the kernel takes whole is announced to the monitor (TakeTxEmpty).
    SerialQueues(evalq74::platform::SerialDevice& device, std::size_t capacity, char eventChar, bool nullStrip,
                 bool reportTxEmpty);

    /// Moves waiting bytes from the kernel into the input queue, as far as there is room.
    Arrival Drain();
    /// True while the input queue can take more bytes.
    bool HasRoom();
    /// Bytes in the input queue.
    std::int32_t InCount();
    /// Takes count bytes into block and returns count, or -1 when fewer are waiting.
    std::int32_t Take(void* block, std::int32_t count);
    /// Discards the input queue and the kernel's.
    void PurgeIn();
    /// Drops (true) or keeps (false) received null bytes from now on.
    void SetNullStrip(bool on);

    /// Starts sending count bytes: count when all went out, 0 when the rest (or the previous
    /// block) is still going, -1 on failure.
    std::int32_t Write(const void* block, std::int32_t count);
    /// True while part of a block waits to go to the kernel.
    bool OutputPending();
    /// Hands more of the unsent block to the kernel.
    Departure PushOutput();
    /// True once after a block went to the kernel whole since the last call (reportTxEmpty).
    bool TakeTxEmpty();
    /// Unsent bytes, the component's and the kernel's.
    std::int32_t OutCount();
    /// Discards the unsent block and the kernel's output queue.
    void PurgeOut();

    /// Compares the device's line counters with the last look; returns the event bits
    /// (C32EventBit) of what changed since the monitor last asked, also what TakeErrors saw,
    /// and adds the CE_* flags to the error state.
    std::uint32_t CollectLineChanges();
    /// Returns the error flags gathered since the last call and clears them; a line change it
    /// comes across is kept for the monitor, which is nudged to report it.
    std::uint32_t TakeErrors();

    /// Raised when the monitor should look again at what it waits for.
    evalq74::platform::WakeSignal& Nudge() { return nudge_; }

private:
    void CollectLocked();
    Departure PushLocked();

    std::mutex lock_;
    evalq74::platform::SerialDevice& device_;
    const std::size_t capacity_;
    const char eventChar_;
    bool nullStrip_;
    const bool reportTxEmpty_;
    bool txEmptyDue_ = false;
    bool starved_ = false;
    /// When a read last found the kernel's input queue empty, if nothing was read since.
    std::optional<std::chrono::steady_clock::time_point> kernelEmptiedAt_;
    std::string input_;
    std::string pending_;
    bool haveCounters_ = false;
    evalq74::platform::SerialCounters counters_;
    std::uint32_t lineEvents_ = 0;
    std::uint32_t errors_ = 0;
    evalq74::platform::WakeSignal nudge_;
};

/// Status bit the monitor adds to its last notification when the device is gone (hang-up,
/// I/O error); it is none of the nine line events and no event mask filters it.
inline constexpr std::uint32_t C32DeviceLostBit = 0x80000000u;

} // namespace evalq74::link

/// The monitor thread: waits for line events with no time limit and hands each one to the
/// thread that created it (the context object's); a later event waits until the previous one
/// ran there. Changes of the modem inputs wake it through a ModemChangeWatch beside it, when
/// any of them is watched.
class TC32Thread : public QThread {
    Q_OBJECT
public:
    /// Starts watching AHandle for AEvents; created on the UI thread, where the hand-overs run
    /// whenever it pumps events; they stop when AContext or this object is gone. It sleeps until
    /// the input queue could hold ARxThreshold bytes.
    /// ARxWake, when given, is called on this thread for a notification HoldRx keeps back,
    /// instead of waking the context's thread.
    TC32Thread(evalq74::platform::SerialDevice& AHandle, TC32EventType AEvents, evalq74::link::SerialQueues& AQueues,
               QObject* AContext, std::size_t ARxThreshold = 1, std::function<void()> ARxWake = {});
    /// Raises the close signal and waits until the thread has ended.
    ~TC32Thread() override;

    /// Raises the close signal: the loop ends and a pending hand-over is given up. Any thread.
    void ReleaseThread();

    /// While on, the context's thread takes the arrivals itself (TakeArrivals, from its tick)
    /// and this thread leaves the device out of its wait; a notification of received
    /// characters alone that it posted meanwhile waits for RunHeld, and this thread calls
    /// ARxWake for it. Turning it off hands a waiting one over at once. Context's thread.
    void HoldRx(bool On);
    /// Runs a notification that HoldRx kept back, if any. Context's thread.
    void RunHeld();
    /// Moves the kernel's waiting bytes into the input queue and returns the event bits of
    /// what came (and C32DeviceLostBit when the device is gone), as a notification would
    /// carry them. Context's thread, while holding.
    std::uint32_t TakeArrivals();

signals:
    /// Emitted on the context's thread for each notification; Status holds the event bits
    /// (C32EventBit, and C32DeviceLostBit). A receiver may delete this thread object.
    void OnSignal(std::uint32_t Status);

protected:
    /// The event loop of the monitor.
    void run() override;

private:
    // Everything that crosses the two threads goes through this mutex and the ready signal,
    // so no framework-internal ordering is relied on.
    struct HandOver {
        std::mutex lock;
        std::condition_variable changed;
        bool stop = false;
        std::uint64_t posted = 0;
        std::uint64_t done = 0;
        std::uint32_t status = 0;
        bool holdRx = false;
        bool held = false;
        evalq74::platform::WakeSignal ready;
    };

    bool Deliver(std::uint32_t status);
    bool HandOverPending();
    bool Holding();
    std::uint32_t DrainArrivals(bool& lost);
    std::uint32_t WatchedLineChanges();
    void WakeForMissingBytes();
    bool Stopping();
    void RunHandOver(bool fromReady);

    evalq74::platform::SerialDevice& FHandle;
    evalq74::link::SerialQueues& FQueues;
    QObject* FContext;
    std::uint32_t FMask;
    // Bytes the input queue should hold before a received-characters event is worth a wake-up,
    // and the kernel's wake-up count (VMIN) last set for it.
    std::size_t FRxThreshold;
    std::size_t FReadMinimum = 1;
    std::shared_ptr<HandOver> FHandOver;
    std::function<void()> FRxWake;
    std::unique_ptr<QSocketNotifier> FReadyNotifier;
    evalq74::platform::WakeSignal hCloseEvent;
    std::unique_ptr<evalq74::platform::ModemChangeWatch> FModemWatch;
};
