/*
 * Drives one serial port for its owner: applies the stored settings on opening, moves bytes
 * through a pair of queues and turns the monitor's status words into signals. Open builds the
 * parts in the order device, queues, monitor thread, and Close takes them down in reverse, because
 * the thread refers to the other two. Received bytes reach Read through the queues, while line
 * events come as bit masks to DoSignal, from the monitor or from DeliverHeldRx. Receivers may
 * close, reopen or delete the component in the middle of a notification, so those two methods
 * compare a generation count and a guarded pointer before they go on.
 */
#include "link/comm32.h"

#include "link/c32thread.h"
#include "platform/file_name.h"
#include "platform/serial_device.h"
#include "platform/tick_counter.h"

#include <QPointer>

#include <cerrno>

using namespace evalq74::platform;

namespace platform = evalq74::platform;
using namespace evalq74::link;

namespace {

// Replaces a ReadBufferSize of zero or less, so the input queue gets room for at least one byte.
constexpr std::int32_t DefaultReadBufferSize = 4096;

// The enumerator's position is the table index, so Rates must keep the order of TBaudRate: cbr9600
// is 6 and finds 9600. A value outside the table gives 0.
std::uint32_t BaudOf(TBaudRate rate)
{
    static constexpr std::uint32_t Rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                              19200, 38400, 56000, 57600, 115200, 128000, 256000};
    const int index = static_cast<int>(rate);
    if (index < 0 || index >= static_cast<int>(std::size(Rates)))
        return 0;
    return Rates[index];
}

// paNone and values outside the enumeration both end at None.
platform::SerialParity ParityOf(TParity parity)
{
    switch (parity) {
    case paOdd: return platform::SerialParity::Odd;
    case paEven: return platform::SerialParity::Even;
    case paMark: return platform::SerialParity::Mark;
    case paSpace: return platform::SerialParity::Space;
    case paNone: break;
    }
    return platform::SerialParity::None;
}

platform::SerialStopBits StopBitsOf(TStopbits stopBits)
{
    switch (stopBits) {
    case sb15: return platform::SerialStopBits::OneAndHalf;
    case sb20: return platform::SerialStopBits::Two;
    case sb10: break;
    }
    return platform::SerialStopBits::One;
}

// Relies on the enumerators being consecutive from da4 = 0, so da8 is 4 and gives 8.
int DataBitsOf(TDatabits dataBits)
{
    return 4 + static_cast<int>(dataBits);
}

// Keeps the code of the last step that failed, as the open report wants it.
struct LastError {
    // Success leaves the code alone and a later failure replaces it: after error 5, success, error
    // 22 it holds 22.
    std::uint32_t code = 0;
    void Note(std::error_code ec)
    {
        if (ec)
            code = static_cast<std::uint32_t>(ec.value());
    }
    // A device without modem lines (a pseudo-terminal) has nothing to assert.
    void NoteLine(std::error_code ec)
    {
        if (ec && ec.value() != ENOTTY && ec.value() != EINVAL)
            code = static_cast<std::uint32_t>(ec.value());
    }
};

} // namespace

// The device object exists for the component's whole life, open or not, so Enabled and the line
// methods need no null check on it.
TCustomComm32::TCustomComm32(QObject* AOwner)
    : QObject(AOwner)
    , FHandle(std::make_unique<platform::SerialDevice>())
{
}

TCustomComm32::~TCustomComm32()
{
    Close();
}

void TCustomComm32::Open()
{
    Close();
    FLost = false;
    FAwaitingReply = false;
    errno = 0;
    std::uint32_t providerSubType = 0;
    LastError error;
    const std::error_code opened = FHandle->Open(evalq74::platform::FileNameBytes(FDeviceName.toStdU16String()));
    if (opened) {
        error.Note(opened);
    } else {
        providerSubType = C32ProviderRs232;
        const std::int32_t capacity = FReadBufferSize > 0 ? FReadBufferSize : DefaultReadBufferSize;
        // The queues must exist before ApplyOptions, which passes them the null-strip option, and
        // before the thread, which takes a reference. Emptied output is announced only when a
        // monitor will run and the event was asked for.
        FQueues = std::make_unique<SerialQueues>(*FHandle, static_cast<std::size_t>(capacity), FEvtChar,
                                                 FOptions.Contains(osNullStrip),
                                                 !FSimple && FMonitorEvents.Contains(evTxEmpty));
        // A setting that fails does not close the port or skip the remaining steps; its code is
        // merely reported by OnOpen, unless a later failure replaces it.
        if (const std::uint32_t code = ApplyLineSettings())
            error.code = code;
        if (const std::uint32_t code = ApplyOptions())
            error.code = code;
        if (const std::uint32_t code = ApplyFlowControl())
            error.code = code;
        ++FGeneration;
        if (!FSimple) {
            FThread = std::make_unique<TC32Thread>(*FHandle, FMonitorEvents, *FQueues, this,
                                                   static_cast<std::size_t>(FRxThreshold), FRxTickWake);
            // Hand-overs only run when this thread pumps events, so connecting after the start
            // cannot miss one.
            connect(FThread.get(), &TC32Thread::OnSignal, this, &TCustomComm32::DoSignal);
        }
    }
    // Comes last because a receiver may close or delete the component; no member is touched
    // afterwards.
    emit OnOpen(providerSubType, error.code);
}

void TCustomComm32::Close()
{
    if (!Enabled())
        return;
    // The thread's destructor raises the close signal and waits for its end.
    FThread.reset();
    // The monitor works on these queues from its own thread, so they can go only once that thread
    // has ended.
    FQueues.reset();
    FHandle->Close();
    FErrors = 0;
    FAwaitingReply = false;
    FHoldRx = false;
    // Tells a DoSignal or DeliverHeldRx still on the call stack that its port is gone, even if a
    // receiver has opened a new one by the time it looks.
    ++FGeneration;
}

void TCustomComm32::HoldRxForTick(bool Hold)
{
    if (!FThread || !FRxTickWake || Hold == FHoldRx)
        return;
    FHoldRx = Hold;
    FThread->HoldRx(Hold);
}

// Runs the notification kept back earlier before looking for new bytes, so older events are
// reported first.
void TCustomComm32::DeliverHeldRx()
{
    if (!FThread || !FHoldRx)
        return;
    // The open flag alone would not do: after a close and reopen the port is open again, but the
    // generation has moved on.
    const std::uint64_t generation = FGeneration;
    const QPointer<TCustomComm32> self(this);
    FThread->RunHeld();
    // The handler may have closed or reopened the port.
    if (self.isNull() || FGeneration != generation || !FThread || !FHoldRx)
        return;
    if (const std::uint32_t status = FThread->TakeArrivals())
        DoSignal(status);
}

void TCustomComm32::DeviceGone()
{
    if (!Enabled())
        return;
    // Closing first lets receivers of OnLost find the port closed. The flag is set before the
    // signal because a receiver may call Open, which clears it.
    Close();
    FLost = true;
    emit OnLost();
}

std::uint32_t TCustomComm32::UnansweredForMs(std::uint32_t now) const
{
    // A separate flag marks the waiting state, since 0 is a possible tick count. With writes at
    // 1000 and 1500 and no read between, asking at 1800 gives 800.
    return FAwaitingReply ? ElapsedMs(FFirstUnansweredWrite, now) : 0;
}

bool TCustomComm32::Enabled() const
{
    return FHandle->IsOpen();
}

std::int32_t TCustomComm32::Write(const void* Block, std::int32_t Count)
{
    // A null block is accepted when Count is 0.
    if (!Enabled() || Count < 0 || (Block == nullptr && Count > 0))
        return -1;
    // Later writes keep the first start time until a Read takes bytes; an empty write does not
    // start the clock.
    if (Count > 0 && !FAwaitingReply) {
        FAwaitingReply = true;
        FFirstUnansweredWrite = TickCountMs();
    }
    return FQueues->Write(Block, Count);
}

std::int32_t TCustomComm32::Read(void* Block, std::int32_t Count)
{
    if (!Enabled() || Count < 0 || (Block == nullptr && Count > 0))
        return -1;
    // With enough bytes queued, a monitored port skips the kernel. With a threshold above 1, 4
    // bytes queued and 8 in the kernel, a Read of 10 drains to 12 and leaves 2.
    if (FSimple || FQueues->InCount() < Count)
        TakeHeldBack();
    const std::int32_t taken = FQueues->Take(Block, Count);
    // A failed or empty read does not count as an answer.
    if (taken > 0)
        FAwaitingReply = false;
    return taken;
}

std::int32_t TCustomComm32::InQueCount()
{
    if (!Enabled())
        return 0;
    TakeHeldBack();
    RefreshErrors();
    return FQueues->InCount();
}

// Needs an open port, as it uses FQueues unchecked; its callers test Enabled first.
void TCustomComm32::TakeHeldBack()
{
    // Without a monitor, or with one that sleeps until RxThreshold bytes could be queued,
    // arrived bytes may still sit in the kernel; they count as received all the same.
    if (!FSimple && FRxThreshold <= 1)
        return;
    // The monitor then counts from the larger queue, or it would sleep past its threshold.
    if (FQueues->Drain().added > 0 && !FSimple)
        FQueues->Nudge().Raise();
}

std::int32_t TCustomComm32::OutQueCount()
{
    if (!Enabled())
        return 0;
    // Without a monitor nothing sends the unsent rest in the background, so polling the count
    // moves it along.
    if (FSimple)
        FQueues->PushOutput();
    RefreshErrors();
    return FQueues->OutCount();
}

void TCustomComm32::PurgeIn()
{
    if (Enabled())
        FQueues->PurgeIn();
}

void TCustomComm32::PurgeOut()
{
    if (Enabled())
        FQueues->PurgeOut();
}

bool TCustomComm32::DTR(bool State)
{
    // An error code converts to true on failure, so the negation yields true for success; the
    // other line methods do the same.
    return !FHandle->SetDtr(State);
}

bool TCustomComm32::RTS(bool State)
{
    return !FHandle->SetRts(State);
}

bool TCustomComm32::XON(bool State)
{
    return !FHandle->SetOutputFlow(State);
}

bool TCustomComm32::Break(bool State)
{
    // The result is saved before the purges, which run even if the break could not be set.
    const bool done = !FHandle->SetBreak(State);
    PurgeIn();
    PurgeOut();
    return done;
}

bool TCustomComm32::GetCtrlStatus(std::uint32_t& ModemStatus)
{
    return !FHandle->ModemStatus(ModemStatus);
}

bool TCustomComm32::CTS()
{
    std::uint32_t status = 0;
    // A failed query and an inactive input both read as false; GetCtrlStatus tells them apart. A
    // status of 0x30 makes CTS and DSR true, RING and RLSD false.
    return GetCtrlStatus(status) && (status & platform::ModemCts) != 0;
}

bool TCustomComm32::DSR()
{
    std::uint32_t status = 0;
    return GetCtrlStatus(status) && (status & platform::ModemDsr) != 0;
}

bool TCustomComm32::RING()
{
    std::uint32_t status = 0;
    return GetCtrlStatus(status) && (status & platform::ModemRing) != 0;
}

bool TCustomComm32::RLSD()
{
    std::uint32_t status = 0;
    return GetCtrlStatus(status) && (status & platform::ModemRlsd) != 0;
}

int TCustomComm32::Handle() const
{
    return FHandle->Handle();
}

bool TCustomComm32::MonitorRunning() const
{
    // The thread object stays after its loop has ended, so its existence alone does not prove that
    // it runs.
    return FThread && !FThread->isFinished();
}

void TCustomComm32::SetBaudRate(TBaudRate Value)
{
    // Stored even while closed; the next Open then applies it through ApplyLineSettings. The other
    // line setters work alike.
    FBaudRate = Value;
    if (Enabled())
        FHandle->SetBaudRate(BaudOf(FBaudRate));
}

void TCustomComm32::SetParity(TParity Value)
{
    FParity = Value;
    if (Enabled())
        FHandle->SetParity(ParityOf(FParity));
}

void TCustomComm32::SetStopbits(TStopbits Value)
{
    FStopbits = Value;
    if (Enabled())
        FHandle->SetStopBits(StopBitsOf(FStopbits));
}

void TCustomComm32::SetDatabits(TDatabits Value)
{
    FDatabits = Value;
    if (Enabled())
        FHandle->SetDataBits(DataBitsOf(FDatabits));
}

void TCustomComm32::SetFlowControl(TFlowControl Value)
{
    FFlowControl = Value;
    if (Enabled())
        ApplyFlowControl();
}

void TCustomComm32::SetXonChar(char Value)
{
    FXonChar = Value;
    // The device takes both characters in one call, so the unchanged one is sent along.
    if (Enabled())
        FHandle->SetXonXoffChars(static_cast<std::uint8_t>(FXonChar), static_cast<std::uint8_t>(FXoffChar));
}

void TCustomComm32::SetXoffChar(char Value)
{
    FXoffChar = Value;
    if (Enabled())
        FHandle->SetXonXoffChars(static_cast<std::uint8_t>(FXonChar), static_cast<std::uint8_t>(FXoffChar));
}

void TCustomComm32::SetOptions(TComm32Options Value)
{
    FOptions = Value;
    if (Enabled())
        ApplyOptions();
}

std::uint32_t TCustomComm32::ApplyLineSettings()
{
    LastError error;
    // The event character needs no device setting: the monitor looks for it itself.
    error.Note(FHandle->SetBaudRate(BaudOf(FBaudRate)));
    error.Note(FHandle->SetParity(ParityOf(FParity)));
    error.Note(FHandle->SetStopBits(StopBitsOf(FStopbits)));
    error.Note(FHandle->SetDataBits(DataBitsOf(FDatabits)));
    return error.code;
}

std::uint32_t TCustomComm32::ApplyOptions()
{
    LastError error;
    error.Note(FHandle->SetParityCheck(FOptions.Contains(osParityCheck)));
    // osDsrSensitivity, osIgnoreXOff and osErrorChar have no terminal counterpart.
    if (FQueues)
        FQueues->SetNullStrip(FOptions.Contains(osNullStrip));
    return error.code;
}

std::uint32_t TCustomComm32::ApplyFlowControl()
{
    // Leaves the handshake and both output lines as they are, so switching an open port to
    // fcDefault does not undo the previous mode.
    if (FFlowControl == fcDefault)
        return 0;
    LastError error;
    const auto xon = static_cast<std::uint8_t>(FXonChar);
    const auto xoff = static_cast<std::uint8_t>(FXoffChar);
    // Both handshakes are set on each pass, one of them usually to off, so changing from fcCTS to
    // fcSoftware also ends the hardware handshake.
    error.Note(FHandle->SetHardwareHandshake(FFlowControl == fcCTS));
    error.Note(FHandle->SetSoftwareFlowControl(FFlowControl == fcSoftware, xon, xoff));
    // Under fcCTS the kernel drives RTS from the input queue; it starts asserted. fcDTR and
    // fcRTSToggle have no terminal counterpart and keep both lines asserted.
    error.NoteLine(FHandle->SetDtr(true));
    error.NoteLine(FHandle->SetRts(true));
    return error.code;
}

void TCustomComm32::RefreshErrors()
{
    // TakeErrors clears what it returns, so FErrors holds just the flags gathered since the
    // previous call.
    if (FQueues)
        FErrors = FQueues->TakeErrors();
}

void TCustomComm32::DoSignal(std::uint32_t Status)
{
    if (!Enabled() || !FQueues)
        return;
    // Must precede the signals, since OnError passes on FErrors.
    RefreshErrors();
    // A receiver may close, reopen or delete the component; what follows is then not ours.
    const QPointer<TCustomComm32> self(this);
    const std::uint64_t generation = FGeneration;
    // Evaluated anew before each signal, and the pointer is tested before the generation, which
    // would otherwise be read from a deleted object. With status 0x0081 OnError fires first; if
    // its receiver closes the port, OnRxChar is dropped.
    auto due = [&](TC32EventState event) {
        return (Status & C32EventBit(event)) != 0 && !self.isNull() && FGeneration == generation;
    };

    if (due(evBreak))
        emit OnBreak();
    if (due(evCTS))
        emit OnCTS();
    if (due(evDSR))
        emit OnDSR();
    if (due(evError))
        emit OnError(FErrors);
    if (due(evRing))
        emit OnRing();
    if (due(evRlsd))
        emit OnRLSD();
    // The check also protects FQueues, which is null once a receiver has closed the port.
    if (due(evRxChar))
        emit OnRxChar(FQueues->InCount());
    if (due(evRxFlag))
        emit OnRxFlag();
    if (due(evTxEmpty))
        emit OnTxEmpty();
    // Bytes that came before the hang-up were handed on above; then the link ends.
    if ((Status & C32DeviceLostBit) != 0 && !self.isNull() && FGeneration == generation)
        DeviceGone();
}
