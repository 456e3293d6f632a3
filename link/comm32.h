#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class TC32Thread;
namespace evalq74::link {
class SerialQueues;
}
namespace evalq74::platform {
class SerialDevice;
}

/// Line rates of the serial component.
enum TBaudRate {
    cbr110, cbr300, cbr600, cbr1200, cbr2400, cbr4800, cbr9600, cbr14400, cbr19200,
    cbr38400, cbr56000, cbr57600, cbr115200, cbr128000, cbr256000
};
/// Parity: none, odd, even, always 1 (mark), always 0 (space).
enum TParity { paNone, paOdd, paEven, paMark, paSpace };
/// 1, 1.5 or 2 stop bits (1.5 is not available on Linux).
enum TStopbits { sb10, sb15, sb20 };
/// 4 to 8 data bits (4 is not available on Linux).
enum TDatabits { da4, da5, da6, da7, da8 };
/// Handshake modes; fcDTR and fcRTSToggle keep DTR and RTS asserted on Linux.
enum TFlowControl { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault, fcRTSToggle };
/// Line options; osDsrSensitivity and osErrorChar have no effect on Linux.
enum TComm32Option { osParityCheck, osDsrSensitivity, osIgnoreXOff, osErrorChar, osNullStrip };
/// Line events the monitor can report.
enum TC32EventState { evBreak, evCTS, evDSR, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };

namespace evalq74::link {

/// A set of enumeration members (members are 0..31).
template <typename E>
class Comm32Set {
public:
    /// The empty set.
    constexpr Comm32Set() = default;
    /// The set of the listed members.
    constexpr Comm32Set(std::initializer_list<E> members)
    {
        for (E m : members)
            bits_ |= Bit(m);
    }
    /// True when m is in the set.
    constexpr bool Contains(E m) const { return (bits_ & Bit(m)) != 0; }
    /// Adds m.
    constexpr void Include(E m) { bits_ |= Bit(m); }
    /// Removes m.
    constexpr void Exclude(E m) { bits_ &= ~Bit(m); }
    /// True when no member is in the set.
    constexpr bool IsEmpty() const { return bits_ == 0; }
    /// One bit per member, bit n for member n.
    constexpr std::uint32_t Mask() const { return bits_; }
    /// Equal when the same members are in both.
    friend constexpr bool operator==(Comm32Set a, Comm32Set b) { return a.bits_ == b.bits_; }

private:
    static constexpr std::uint32_t Bit(E m) { return std::uint32_t{1} << static_cast<int>(m); }
    std::uint32_t bits_ = 0;
};

} // namespace evalq74::link

/// Set of TComm32Option.
using TComm32Options = evalq74::link::Comm32Set<TComm32Option>;
/// Set of TC32EventState.
using TC32EventType = evalq74::link::Comm32Set<TC32EventState>;

namespace evalq74::link {

/// Status-word bit of a line event (evRxChar 0x0001 ... evRing 0x0100).
constexpr std::uint32_t C32EventBit(TC32EventState e)
{
    switch (e) {
    case evRxChar: return 0x0001;
    case evRxFlag: return 0x0002;
    case evTxEmpty: return 0x0004;
    case evCTS: return 0x0008;
    case evDSR: return 0x0010;
    case evRlsd: return 0x0020;
    case evBreak: return 0x0040;
    case evError: return 0x0080;
    case evRing: return 0x0100;
    }
    return 0;
}

/// Status word of a set of events: the OR of their bits.
constexpr std::uint32_t C32EventMask(TC32EventType events)
{
    std::uint32_t mask = 0;
    for (int e = evBreak; e <= evTxEmpty; ++e)
        if (events.Contains(static_cast<TC32EventState>(e)))
            mask |= C32EventBit(static_cast<TC32EventState>(e));
    return mask;
}

/// All nine line events (the default of MonitorEvents).
inline constexpr TC32EventType C32AllEvents{evBreak, evCTS, evDSR, evError, evRing,
                                            evRlsd, evRxChar, evRxFlag, evTxEmpty};

/// Error flags of OnError: input queue overflow.
inline constexpr std::uint32_t CE_RXOVER = 0x0001;
/// Error flags of OnError: hardware overrun.
inline constexpr std::uint32_t CE_OVERRUN = 0x0002;
/// Error flags of OnError: parity error.
inline constexpr std::uint32_t CE_RXPARITY = 0x0004;
/// Error flags of OnError: framing error.
inline constexpr std::uint32_t CE_FRAME = 0x0008;
/// Error flags of OnError: break received.
inline constexpr std::uint32_t CE_BREAK = 0x0010;

/// ProviderSubType reported by OnOpen for an opened terminal device (an RS-232 port).
inline constexpr std::uint32_t C32ProviderRs232 = 1;

} // namespace evalq74::link

/// The serial component: one terminal device, its settings, transfers and line events.
/// Every member is called on the thread that owns the object (the UI thread); it never throws.
/// The events are signals emitted on that thread (the monitor hands each line event over
/// first), so a connection with a context object on it is direct. A receiver may close, reopen
/// or delete the component inside an event; the later events of the same notification, which
/// belonged to the port that is gone, are then dropped.
class TCustomComm32 : public QObject {
    Q_OBJECT
public:
    /// A closed component with the default settings; AOwner deletes it.
    explicit TCustomComm32(QObject* AOwner = nullptr);
    /// Closes the device.
    ~TCustomComm32() override;

    /// Closes the device if open, then opens DeviceName with the settings; fires OnOpen.
    void Open();
    /// Stops the monitor, discards unread bytes and closes the device; nothing if closed.
    void Close();
    /// True while the device is open.
    bool Enabled() const;
    /// Starts sending Count bytes (copied at once): Count if all were taken, 0 if the rest
    /// goes on in the background or the previous block is still going out (then nothing is
    /// sent), -1 on failure or when closed.
    std::int32_t Write(const void* Block, std::int32_t Count);
    /// Takes Count waiting bytes into Block and returns Count; -1 when fewer wait or closed.
    /// Never waits.
    std::int32_t Read(void* Block, std::int32_t Count);
    /// Bytes waiting in the input queue (0 when closed); also clears the error state.
    std::int32_t InQueCount();
    /// Bytes not yet sent (0 when closed); also clears the error state.
    std::int32_t OutQueCount();
    /// Discards the input queue (the component's and the kernel's).
    void PurgeIn();
    /// Discards the unsent rest of a write and the kernel's output queue.
    void PurgeOut();
    /// Asserts (true) or clears (false) DTR; false on failure.
    bool DTR(bool State);
    /// Asserts (true) or clears (false) RTS; false on failure.
    bool RTS(bool State);
    /// Resumes (true) or stops (false) output as if XON/XOFF had arrived; false on failure.
    bool XON(bool State);
    /// Starts (true) or ends (false) a break, then discards both queues; false on failure.
    /// (Named Break because break is a C++ keyword.)
    bool Break(bool State);
    /// Reads the modem inputs (0x10 CTS, 0x20 DSR, 0x40 ring, 0x80 RLSD); false on failure.
    bool GetCtrlStatus(std::uint32_t& ModemStatus);
    /// CTS input; false when closed or on failure.
    bool CTS();
    /// DSR input; false when closed or on failure.
    bool DSR();
    /// Ring indicator input; false when closed or on failure.
    bool RING();
    /// Carrier detect input; false when closed or on failure.
    bool RLSD();
    /// The device's file descriptor, -1 while closed.
    int Handle() const;
    /// True while a monitor thread runs (not in Simple mode, not after the device was lost).
    bool MonitorRunning() const;
    /// True from the moment the device was found gone until the next Open.
    bool Lost() const { return FLost; }
    /// Ends the link to a device known to be gone (the monitor saw a hang-up or an I/O error,
    /// or its node was removed): closes as Close does, marks it Lost and fires OnLost.
    /// Nothing if closed.
    void DeviceGone();
    /// Milliseconds since the first Write that no Read of received bytes has followed yet,
    /// by the tick counter at now; 0 while every write has been answered (or none was made).
    std::uint32_t UnansweredForMs(std::uint32_t now) const;

    /// Device path to open (next Open).
    QString DeviceName() const { return FDeviceName; }
    /// Sets the device path used by the next Open.
    void SetDeviceName(const QString& Value) { FDeviceName = Value; }
    /// Line rate.
    TBaudRate BaudRate() const { return FBaudRate; }
    /// Sets the line rate; at once if open.
    void SetBaudRate(TBaudRate Value);
    /// Parity.
    TParity Parity() const { return FParity; }
    /// Sets the parity; at once if open.
    void SetParity(TParity Value);
    /// Stop bits.
    TStopbits Stopbits() const { return FStopbits; }
    /// Sets the stop bits; at once if open.
    void SetStopbits(TStopbits Value);
    /// Data bits.
    TDatabits Databits() const { return FDatabits; }
    /// Sets the data bits; at once if open.
    void SetDatabits(TDatabits Value);
    /// Events the monitor reports.
    TC32EventType MonitorEvents() const { return FMonitorEvents; }
    /// Sets the events to report from the next Open.
    void SetMonitorEvents(TC32EventType Value) { FMonitorEvents = Value; }
    /// Input queue size in bytes.
    std::int32_t ReadBufferSize() const { return FReadBufferSize; }
    /// Sets the input queue size from the next Open (values below 1 keep 4096).
    void SetReadBufferSize(std::int32_t Value) { FReadBufferSize = Value; }
    /// Output queue size in bytes (the kernel's size is fixed on Linux).
    std::int32_t WriteBufferSize() const { return FWriteBufferSize; }
    /// Sets the output queue size from the next Open.
    void SetWriteBufferSize(std::int32_t Value) { FWriteBufferSize = Value; }
    /// Handshake mode.
    TFlowControl FlowControl() const { return FFlowControl; }
    /// Sets the handshake mode; at once if open.
    void SetFlowControl(TFlowControl Value);
    /// XON character of software flow control.
    char XonChar() const { return FXonChar; }
    /// Sets the XON character; at once if open.
    void SetXonChar(char Value);
    /// XOFF character of software flow control.
    char XoffChar() const { return FXoffChar; }
    /// Sets the XOFF character; at once if open.
    void SetXoffChar(char Value);
    /// Event character whose arrival fires OnRxFlag.
    char EvtChar() const { return FEvtChar; }
    /// Sets the event character from the next Open.
    void SetEvtChar(char Value) { FEvtChar = Value; }
    /// Line options.
    TComm32Options Options() const { return FOptions; }
    /// Sets the line options; at once if open.
    void SetOptions(TComm32Options Value);
    /// True: no monitor thread and no events; the owner polls InQueCount and Read, and the
    /// rest of a block Write could not send at once goes out on later Write/OutQueCount calls.
    bool Simple() const { return FSimple; }
    /// Sets simple mode from the next Open.
    void SetSimple(bool Value) { FSimple = Value; }
    /// Bytes that wait in the input queue before the monitor reports received characters (at
    /// least 1, the default); a larger count spares a wake-up per byte of a block that trickles in.
    std::int32_t RxThreshold() const { return FRxThreshold; }
    /// Sets RxThreshold from the next Open (values below 1 count as 1).
    void SetRxThreshold(std::int32_t Value) { FRxThreshold = Value > 1 ? Value : 1; }

    /// Sets what wakes the owner's tick from the monitor thread for HoldRxForTick (from the
    /// next Open); it must stay safe to call from that thread for as long as a port is open.
    void SetRxTickWake(std::function<void()> Wake) { FRxTickWake = std::move(Wake); }
    /// While on (and a tick wake is set), received bytes are taken by the owner's tick, which
    /// must call DeliverHeldRx every period: it reads what came and fires OnRxChar (and
    /// OnRxFlag, OnError, OnLost) as the monitor would, and the monitor stops waiting on the
    /// device. A reply nobody waits for so joins the next tick's wake-up instead of costing
    /// wake-ups of its own (a waiting thread is woken by each byte that trickles in). Any other
    /// event is handed over at once; turning the hold off hands over anything held back.
    void HoldRxForTick(bool Hold);
    /// True while HoldRxForTick is on for an open port.
    bool HoldingRxForTick() const { return FHoldRx; }
    /// Fires the events of what arrived since the last look, while HoldRxForTick is on.
    void DeliverHeldRx();

signals:
    /// Bytes arrived; Count is the number waiting in the input queue at dispatch, not the
    /// number that arrived.
    void OnRxChar(std::int32_t Count);
    /// After every Open, successful or not: ProviderSubType is C32ProviderRs232 for an opened
    /// device, 0 when it did not open; Error is the errno of the last failing step, 0 if none.
    void OnOpen(std::uint32_t ProviderSubType, std::uint32_t Error);
    /// A break was received (seen with the 0 byte it reads as: Linux has no wait for breaks).
    void OnBreak();
    /// The CTS input changed (noticed at once where the driver can wait for modem lines;
    /// a pseudo-terminal has none, so neither this nor OnDSR, OnRing or OnRLSD fires there).
    void OnCTS();
    /// The DSR input changed.
    void OnDSR();
    /// A line error occurred; Errors holds CE_* flags (seen with the byte it came with: Linux
    /// has no wait for errors).
    void OnError(std::uint32_t Errors);
    /// A ring indicator was detected.
    void OnRing();
    /// The carrier-detect input changed.
    void OnRLSD();
    /// The event character arrived.
    void OnRxFlag();
    /// Every byte written so far went to the driver (after a Write the kernel took whole, or
    /// when a background rest has gone out). Linux has no event for the driver's own queue
    /// running empty, and its one wait for it (tcdrain) cannot be ended by Close, so the
    /// driver's queue is not waited for.
    void OnTxEmpty();
    /// The device went away (DeviceGone); the component is already closed when it fires.
    void OnLost();

private:
    void DoSignal(std::uint32_t Status);
    std::uint32_t ApplyLineSettings();
    std::uint32_t ApplyFlowControl();
    std::uint32_t ApplyOptions();
    void RefreshErrors();
    void TakeHeldBack();

    QString FDeviceName = QStringLiteral("COM2");
    TBaudRate FBaudRate = cbr9600;
    TParity FParity = paNone;
    TStopbits FStopbits = sb10;
    TDatabits FDatabits = da8;
    TC32EventType FMonitorEvents = evalq74::link::C32AllEvents;
    std::int32_t FReadBufferSize = 4096;
    std::int32_t FWriteBufferSize = 2048;
    TFlowControl FFlowControl = fcDefault;
    char FXonChar = 17;
    char FXoffChar = 19;
    char FEvtChar = 0;
    TComm32Options FOptions;
    bool FSimple = false;
    std::int32_t FRxThreshold = 1;
    std::function<void()> FRxTickWake;
    bool FHoldRx = false;

    std::unique_ptr<evalq74::platform::SerialDevice> FHandle;
    std::unique_ptr<evalq74::link::SerialQueues> FQueues;
    std::unique_ptr<TC32Thread> FThread;
    std::uint32_t FErrors = 0;
    std::uint64_t FGeneration = 0;
    bool FLost = false;
    bool FAwaitingReply = false;
    std::uint32_t FFirstUnansweredWrite = 0;
};

/// The serial component as the main window holds it.
class TComm32 : public TCustomComm32 {
    Q_OBJECT
    Q_PROPERTY(QString DeviceName READ DeviceName WRITE SetDeviceName)
    Q_PROPERTY(int ReadBufferSize READ ReadBufferSize WRITE SetReadBufferSize)
    Q_PROPERTY(int WriteBufferSize READ WriteBufferSize WRITE SetWriteBufferSize)
    Q_PROPERTY(bool Simple READ Simple WRITE SetSimple)
public:
    /// A closed component with the default settings; AOwner deletes it.
    explicit TComm32(QObject* AOwner = nullptr) : TCustomComm32(AOwner) {}
};
