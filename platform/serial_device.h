#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace evalq74::platform {

// A serial device on a Linux terminal (termios). What Linux cannot do, and what this
// header does instead:
// - 4 data bits and 1.5 stop bits do not exist in termios: SetDataBits(4) and
//   SetStopBits(OneAndHalf) leave the current setting unchanged and return EINVAL.
// - There is no DTR/DSR handshake and no RTS toggle while sending: the caller keeps both
//   lines asserted instead.
// - There is no "ignore bytes while DSR is off" and no error character for bytes with
//   parity errors; bytes with a parity error read as 0 while parity checking is on.
// - The output keeps running after the device itself sent XOFF; that cannot be switched.
// - Queue sizes are the kernel's and cannot be set.
// - Line changes (CTS, DSR, RLSD, ring) and line errors are visible only as counters
//   (Counters). The modem inputs have a wait of their own (TIOCMIWAIT) that no descriptor
//   can end, so ModemChangeWatch runs it on a thread of its own and ends it with a signal.
//   Breaks and line errors have no wait at all: they come with a received byte (a break
//   reads as a 0 byte), whose arrival is the moment to look at the counters.
// - Pseudo-terminals have no modem lines and no counters: ModemChangeWatch ends at once
//   there, and no line change is ever seen.

/// Parity of the character frame.
enum class SerialParity { None, Odd, Even, Mark, Space };

/// Stop bits of the character frame.
enum class SerialStopBits { One, OneAndHalf, Two };

/// Modem input bits as ModemStatus reports them.
inline constexpr std::uint32_t ModemCts = 0x10;
/// DSR input bit of ModemStatus.
inline constexpr std::uint32_t ModemDsr = 0x20;
/// Ring indicator bit of ModemStatus.
inline constexpr std::uint32_t ModemRing = 0x40;
/// Carrier detect (RLSD) bit of ModemStatus.
inline constexpr std::uint32_t ModemRlsd = 0x80;

/// Running counts of line changes and line errors since the driver started.
struct SerialCounters {
    std::uint32_t cts = 0;        ///< CTS input changes
    std::uint32_t dsr = 0;        ///< DSR input changes
    std::uint32_t ring = 0;       ///< ring indicator edges
    std::uint32_t rlsd = 0;       ///< carrier detect changes
    std::uint32_t frame = 0;      ///< framing errors
    std::uint32_t overrun = 0;    ///< hardware overruns
    std::uint32_t parity = 0;     ///< parity errors
    std::uint32_t brk = 0;        ///< breaks received
    std::uint32_t bufOverrun = 0; ///< bytes lost because the input buffer was full
};

/// A flag another thread raises to end a WaitForDevice (an eventfd); frees it on destruction.
class WakeSignal {
public:
    /// Creates the signal, lowered.
    WakeSignal();
    /// Releases the signal.
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    /// Raises the signal; any thread may call it.
    void Raise();
    /// Lowers the signal again.
    void Clear();
    /// The descriptor to wait on, or -1 when it could not be created.
    int Handle() const { return fd_; }

private:
    int fd_ = -1;
};

class SerialDevice;

/// Waits for changes of the modem inputs (CTS, DSR, RLSD, ring) on a thread of its own and
/// raises changed after each one. It ends by itself where the device cannot wait for them
/// (a pseudo-terminal) or is gone; the destructor ends it in any case (by a signal that
/// interrupts the wait) and joins it. Created and destroyed on one thread.
class ModemChangeWatch {
public:
    /// Starts watching device, which must stay open until this object is gone.
    ModemChangeWatch(const SerialDevice& device, WakeSignal& changed);
    /// Ends the wait and joins the thread.
    ~ModemChangeWatch();
    ModemChangeWatch(const ModemChangeWatch&) = delete;
    ModemChangeWatch& operator=(const ModemChangeWatch&) = delete;

    /// True while the thread still waits; false once the device turned out unable to wait.
    bool Running() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// What ended a WaitForDevice.
struct SerialReadiness {
    bool readable = false; ///< bytes are waiting in the kernel
    bool writable = false; ///< the kernel takes more output
    bool hangUp = false;   ///< the device is gone (hang-up or error condition)
    bool close = false;    ///< the close signal is raised
    bool nudge = false;    ///< the nudge signal is raised
};

/// One terminal device opened exclusively; every call returns at once. Closed on destruction.
class SerialDevice {
public:
    SerialDevice() = default;
    /// Closes the device if it is open.
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    /// Opens path for reading and writing, non-blocking, held exclusively (TIOCEXCL and an
    /// exclusive flock, so a port another program holds fails with EBUSY/EWOULDBLOCK), and
    /// puts the line into raw mode.
    std::error_code Open(const std::string& path);
    /// Closes the device; does nothing when closed.
    void Close();
    /// True while the device is open.
    bool IsOpen() const { return fd_ >= 0; }
    /// The file descriptor, or -1 while closed.
    int Handle() const { return fd_; }

    /// Sets the line rate in baud; rates outside the classic table go through termios2/BOTHER.
    std::error_code SetBaudRate(std::uint32_t baud);
    /// Sets 5 to 8 data bits; any other count changes nothing and returns EINVAL.
    std::error_code SetDataBits(int bits);
    /// Sets the parity; mark and space use CMSPAR.
    std::error_code SetParity(SerialParity parity);
    /// Sets the stop bits; OneAndHalf changes nothing and returns EINVAL.
    std::error_code SetStopBits(SerialStopBits stopBits);
    /// Switches the parity check of received bytes (INPCK).
    std::error_code SetParityCheck(bool on);
    /// Switches the RTS/CTS hardware handshake (CRTSCTS).
    std::error_code SetHardwareHandshake(bool on);
    /// Switches XON/XOFF flow control on output and input and sets its two characters.
    std::error_code SetSoftwareFlowControl(bool on, std::uint8_t xonChar, std::uint8_t xoffChar);
    /// Sets only the XON and XOFF characters.
    std::error_code SetXonXoffChars(std::uint8_t xonChar, std::uint8_t xoffChar);

    /// Asserts (true) or clears (false) DTR.
    std::error_code SetDtr(bool on);
    /// Asserts (true) or clears (false) RTS.
    std::error_code SetRts(bool on);
    /// Starts (true) or ends (false) a break on the output line.
    std::error_code SetBreak(bool on);
    /// Resumes (true) or suspends (false) output as if XON/XOFF had been received.
    std::error_code SetOutputFlow(bool resume);
    /// Reads the modem inputs as Modem* bits.
    std::error_code ModemStatus(std::uint32_t& bits) const;
    /// Reads the line change and error counters (not offered by pseudo-terminals).
    std::error_code Counters(SerialCounters& counters) const;

    /// Discards what the kernel holds in its input queue.
    std::error_code FlushInput();
    /// Discards what the kernel holds in its output queue.
    std::error_code FlushOutput();
    /// Bytes in the kernel's input queue.
    std::error_code InputCount(int& count) const;
    /// Bytes in the kernel's output queue.
    std::error_code OutputCount(int& count) const;

    /// Sets how many bytes (1 to 255) must wait in the kernel before the device reports itself
    /// readable (VMIN); non-blocking reads still take whatever is there. A line whose reads
    /// wait on a timer (VTIME) is left as it is with ENOTSUP, the count meaning something else
    /// there; a count out of range changes nothing and returns EINVAL.
    std::error_code SetReadMinimum(std::size_t count);

    /// Reads what is waiting, up to max bytes; got is 0 when nothing waits. A hung-up device
    /// returns an error (EIO).
    std::error_code Read(void* buffer, std::size_t max, std::size_t& got);
    /// Writes what the kernel takes at once, up to count bytes; written may be short or 0.
    std::error_code Write(const void* buffer, std::size_t count, std::size_t& written);

private:
    int fd_ = -1;
};

/// Waits with no time limit until the device is readable (if wantRead) or writable (if
/// wantWrite) or hangs up (if watchHangUp), or close or nudge is raised. Without any of the
/// three the device is left out of the wait: a thread waiting on a terminal is woken by every
/// byte that arrives, whatever it waits for. Re-entering after a wake-up is the caller's
/// part; the signals are not lowered here.
std::error_code WaitForDevice(const SerialDevice& device, bool wantRead, bool wantWrite,
                              const WakeSignal& close, const WakeSignal& nudge,
                              SerialReadiness& readiness, bool watchHangUp = true);

} // namespace evalq74::platform
