/*
 * Drives a serial line through ioctl, read and write on one non-blocking descriptor and reports
 * failures as error codes made from errno. The line settings live in the kernel alone: a setter
 * reads the termios2 state, changes its own bits and writes it back. While closed, fd_ is -1 and
 * the helpers answer EBADF. Waiting is kept apart from the device: WaitForDevice polls it together
 * with two eventfds, and ModemChangeWatch blocks in TIOCMIWAIT on its own thread and raises a
 * WakeSignal after a change.
 */
#include "platform/serial_device.h"

// termios2 comes from the kernel headers; <termios.h> would clash with them, so every line
// operation goes through ioctl.
#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace evalq74::platform {

namespace {

std::error_code Errno(int value)
{
    return {value, std::system_category()};
}

std::error_code LastError()
{
    return Errno(errno);
}

// Hands the current terminal state to change and writes the result back, so settings the callback
// leaves alone keep their values. The read and the write are two separate calls, so two changes to
// one device must not overlap.
template <typename Change>
std::error_code ModifyLine(int fd, Change change)
{
    if (fd < 0)
        return Errno(EBADF);
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return LastError();
    change(t);
    if (::ioctl(fd, TCSETS2, &t) != 0)
        return LastError();
    return {};
}

// For requests whose argument is a plain number; those that take a pointer, such as TIOCMBIS, make
// their own call.
std::error_code Ioctl(int fd, unsigned long request, long argument)
{
    if (fd < 0)
        return Errno(EBADF);
    if (::ioctl(fd, request, argument) != 0)
        return LastError();
    return {};
}

std::error_code ModemBits(int fd, bool set, int bits)
{
    if (fd < 0)
        return Errno(EBADF);
    // These requests touch only the lines named in bits, so DTR and RTS can be switched
    // independently without reading the lines first.
    if (::ioctl(fd, set ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        return LastError();
    return {};
}

// The classic speed codes; any other rate is set as a plain number with BOTHER.
speed_t ClassicSpeed(std::uint32_t baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    default: return BOTHER;
    }
}

// The signal that ends a modem-line wait. Its handler does nothing; it is installed without
// SA_RESTART, so the interrupted wait returns EINTR.
int InterruptSignal()
{
    return SIGRTMIN;
}

// Signal handlers belong to the whole process, so one installation serves every watch. It must
// come before the first pthread_kill, as the default action of a real-time signal ends the
// process.
void InstallInterruptHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(InterruptSignal(), &action, nullptr);
    });
}

} // namespace

// Shared by the owner and the watch thread, with lock guarding stop and finished. It sits on the
// heap, so the thread's plain pointer stays valid until the destructor has joined the thread.
struct ModemChangeWatch::State {
    std::mutex lock;
    std::condition_variable ended;
    bool stop = false;
    bool finished = false;
    std::thread thread;
};

ModemChangeWatch::ModemChangeWatch(const SerialDevice& device, WakeSignal& changed)
    : state_(std::make_unique<State>())
{
    InstallInterruptHandler();
    State* state = state_.get();
    // The thread keeps this number, not the device. Once closed, the number could be given to
    // another file, which is why the device has to outlive the watch.
    const int fd = device.Handle();
    state->thread = std::thread([state, fd, &changed] {
        sigset_t own;
        // A new thread inherits its creator's signal mask. If the signal were blocked there, the
        // destructor's signal would stay pending and the wait would go on.
        sigemptyset(&own);
        sigaddset(&own, InterruptSignal());
        pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
        for (;;) {
            {
                // The lock is held only for this look at the flag; kept during the wait, it would
                // stop the destructor from setting stop and block Running.
                std::lock_guard guard(state->lock);
                if (state->stop)
                    break;
            }
            // Success says that one of the four inputs changed, but not which; the woken thread
            // has to ask ModemStatus or Counters.
            if (::ioctl(fd, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG) == 0) {
                changed.Raise();
                continue;
            }
            // EINTR is the destructor's signal (or a stray one): look at the stop flag again.
            // Anything else (no modem lines, device gone) ends the watch.
            if (errno != EINTR)
                break;
        }
        // Both ways out of the loop pass here, so finished also turns true when the device cannot
        // wait. The destructor then skips its signals and goes straight to the join.
        std::lock_guard guard(state->lock);
        state->finished = true;
        state->ended.notify_all();
    });
}

ModemChangeWatch::~ModemChangeWatch()
{
    {
        // Seeing finished as false under this lock means the thread has not yet ended, so its
        // handle is still valid for pthread_kill.
        std::unique_lock guard(state_->lock);
        state_->stop = true;
        // A signal sent just before the thread enters its wait is lost, so it is sent again
        // until the thread has ended; it normally ends at the first.
        while (!state_->finished) {
            ::pthread_kill(state_->thread.native_handle(), InterruptSignal());
            // The wait gives up the lock, which the thread needs to read stop and to set finished.
            // After at most about 20 ms without an end the signal is sent again.
            state_->ended.wait_for(guard, std::chrono::milliseconds(20));
        }
    }
    state_->thread.join();
}

bool ModemChangeWatch::Running() const
{
    std::lock_guard guard(state_->lock);
    return !state_->finished;
}

// The non-blocking mode lets Raise and Clear return at once whatever the counter holds. If
// creation fails, fd_ is -1, both do nothing and WaitForDevice returns EBADF.
WakeSignal::WakeSignal()
    : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeSignal::~WakeSignal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeSignal::Raise()
{
    const std::uint64_t one = 1;
    if (fd_ >= 0) {
        // A full counter still reads as raised, so a failed write loses nothing.
        [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
    }
}

// One read sets the counter back to zero, so three raises are lowered by a single Clear. On a
// lowered signal the read fails with EAGAIN and nothing changes.
void WakeSignal::Clear()
{
    std::uint64_t value = 0;
    if (fd_ >= 0) {
        [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof value);
    }
}

SerialDevice::~SerialDevice()
{
    Close();
}

// Works on a local descriptor and stores it in fd_ only after the last step, so a failed Open
// leaves the object closed. A device that was open before is closed first, even if the new path
// then fails.
std::error_code SerialDevice::Open(const std::string& path)
{
    Close();
    // O_NOCTTY keeps the device from becoming the program's controlling terminal, and O_NONBLOCK
    // also keeps the open itself from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LastError();
    // The error comes in as an argument because close may overwrite errno.
    auto fail = [fd](int error) {
        ::close(fd);
        return Errno(error);
    };
    // flock also stops root, whom TIOCEXCL lets through.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail(errno);
    const std::error_code raw = ModifyLine(fd, [](struct termios2& t) {
        // Raw bytes both ways; the handshake flags stay as the driver had them.
        t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL);
        // Without output processing a line feed leaves as the single byte 0x0A and gains no
        // carriage return.
        t.c_oflag &= ~tcflag_t(OPOST);
        // With ICANON off, bytes arrive without waiting for a line end; with ISIG off, 0x03 is
        // data and no interrupt.
        t.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
        // CREAD turns the receiver on; CLOCAL ignores the carrier input, so a cable without that
        // line still works.
        t.c_cflag |= CREAD | CLOCAL;
        // VMIN 1 makes an empty non-blocking read EAGAIN, so a read of 0 means hang-up.
        t.c_cc[VMIN] = 1;
        // SetReadMinimum relies on this 0 and refuses a line with a timer.
        t.c_cc[VTIME] = 0;
    });
    if (raw)
        return fail(raw.value());
    fd_ = fd;
    return {};
}

void SerialDevice::Close()
{
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        // Makes a second Close, such as the destructor's, harmless: the old number may by then
        // belong to another file.
        fd_ = -1;
    }
}

std::error_code SerialDevice::SetBaudRate(std::uint32_t baud)
{
    // In the terminal interface speed 0 means hang up, so it is refused as a rate.
    if (baud == 0)
        return Errno(EINVAL);
    return ModifyLine(fd_, [baud](struct termios2& t) {
        const speed_t code = ClassicSpeed(baud);
        // The speed code sits in c_cflag twice, for output and, shifted by IBSHIFT, for input.
        // Both fields are cleared first, or old bits would mix with the new code. For 250000,
        // which is not in the table, the code is BOTHER and the kernel takes the rate from the two
        // speed fields below.
        t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
        t.c_cflag |= code | (code << IBSHIFT);
        t.c_ispeed = baud;
        t.c_ospeed = baud;
    });
}

std::error_code SerialDevice::SetDataBits(int bits)
{
    tcflag_t size = 0;
    switch (bits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return Errno(EINVAL);
    }
    return ModifyLine(fd_, [size](struct termios2& t) {
        // CSIZE is a field of several bits, and CS5 is 0: without the mask, going from 8 to 5 bits
        // would change nothing.
        t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | size;
    });
}

std::error_code SerialDevice::SetParity(SerialParity parity)
{
    return ModifyLine(fd_, [parity](struct termios2& t) {
        // All three bits go first, since going from Odd to Even would otherwise leave PARODD set.
        // Under CMSPAR the same PARODD bit separates mark (set) from space (clear).
        t.c_cflag &= ~tcflag_t(PARENB | PARODD | CMSPAR);
        switch (parity) {
        case SerialParity::None: break;
        case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
        case SerialParity::Even: t.c_cflag |= PARENB; break;
        case SerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
        }
    });
}

std::error_code SerialDevice::SetStopBits(SerialStopBits stopBits)
{
    if (stopBits == SerialStopBits::OneAndHalf)
        return Errno(EINVAL);
    return ModifyLine(fd_, [stopBits](struct termios2& t) {
        if (stopBits == SerialStopBits::Two)
            t.c_cflag |= CSTOPB;
        else
            t.c_cflag &= ~tcflag_t(CSTOPB);
    });
}

std::error_code SerialDevice::SetParityCheck(bool on)
{
    return ModifyLine(fd_, [on](struct termios2& t) {
        if (on)
            t.c_iflag |= INPCK;
        else
            t.c_iflag &= ~tcflag_t(INPCK);
    });
}

std::error_code SerialDevice::SetHardwareHandshake(bool on)
{
    return ModifyLine(fd_, [on](struct termios2& t) {
        if (on)
            t.c_cflag |= CRTSCTS;
        else
            t.c_cflag &= ~tcflag_t(CRTSCTS);
    });
}

std::error_code SerialDevice::SetSoftwareFlowControl(bool on, std::uint8_t xonChar, std::uint8_t xoffChar)
{
    return ModifyLine(fd_, [=](struct termios2& t) {
        // IXANY is cleared in both cases, so that only the XON character, not just any byte,
        // restarts stopped output. The two characters are stored even when the control is switched
        // off.
        t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        if (on)
            t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = xonChar;
        t.c_cc[VSTOP] = xoffChar;
    });
}

std::error_code SerialDevice::SetXonXoffChars(std::uint8_t xonChar, std::uint8_t xoffChar)
{
    return ModifyLine(fd_, [=](struct termios2& t) {
        t.c_cc[VSTART] = xonChar;
        t.c_cc[VSTOP] = xoffChar;
    });
}

std::error_code SerialDevice::SetDtr(bool on)
{
    return ModemBits(fd_, on, TIOCM_DTR);
}

std::error_code SerialDevice::SetRts(bool on)
{
    return ModemBits(fd_, on, TIOCM_RTS);
}

std::error_code SerialDevice::SetBreak(bool on)
{
    return Ioctl(fd_, on ? TIOCSBRK : TIOCCBRK, 0);
}

std::error_code SerialDevice::SetOutputFlow(bool resume)
{
    return Ioctl(fd_, TCXONC, resume ? TCOON : TCOOFF);
}

std::error_code SerialDevice::ModemStatus(std::uint32_t& bits) const
{
    // Cleared first, so a failed call leaves no old bits. TIOCMGET also reports the outputs DTR
    // and RTS, which are not passed on.
    bits = 0;
    if (fd_ < 0)
        return Errno(EBADF);
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0)
        return LastError();
    if (lines & TIOCM_CTS)
        bits |= ModemCts;
    if (lines & TIOCM_DSR)
        bits |= ModemDsr;
    if (lines & TIOCM_RI)
        bits |= ModemRing;
    if (lines & TIOCM_CD)
        bits |= ModemRlsd;
    return {};
}

std::error_code SerialDevice::Counters(SerialCounters& counters) const
{
    counters = {};
    if (fd_ < 0)
        return Errno(EBADF);
    struct serial_icounter_struct c {};
    if (::ioctl(fd_, TIOCGICOUNT, &c) != 0)
        return LastError();
    // Unsigned values keep differences right when a count wraps: from 0xFFFFFFFF to 1 is 2
    // changes.
    counters.cts = static_cast<std::uint32_t>(c.cts);
    counters.dsr = static_cast<std::uint32_t>(c.dsr);
    counters.ring = static_cast<std::uint32_t>(c.rng);
    counters.rlsd = static_cast<std::uint32_t>(c.dcd);
    counters.frame = static_cast<std::uint32_t>(c.frame);
    counters.overrun = static_cast<std::uint32_t>(c.overrun);
    counters.parity = static_cast<std::uint32_t>(c.parity);
    counters.brk = static_cast<std::uint32_t>(c.brk);
    counters.bufOverrun = static_cast<std::uint32_t>(c.buf_overrun);
    return {};
}

std::error_code SerialDevice::FlushInput()
{
    return Ioctl(fd_, TCFLSH, TCIFLUSH);
}

std::error_code SerialDevice::FlushOutput()
{
    return Ioctl(fd_, TCFLSH, TCOFLUSH);
}

std::error_code SerialDevice::InputCount(int& count) const
{
    count = 0;
    if (fd_ < 0)
        return Errno(EBADF);
    if (::ioctl(fd_, FIONREAD, &count) != 0)
        return LastError();
    return {};
}

std::error_code SerialDevice::OutputCount(int& count) const
{
    count = 0;
    if (fd_ < 0)
        return Errno(EBADF);
    if (::ioctl(fd_, TIOCOUTQ, &count) != 0)
        return LastError();
    return {};
}

// Does not use ModifyLine, because it has to look at VTIME and may refuse before writing, which a
// callback without a result cannot report. The upper limit of 255 is what the one-byte c_cc entry
// holds.
std::error_code SerialDevice::SetReadMinimum(std::size_t count)
{
    if (fd_ < 0)
        return Errno(EBADF);
    if (count < 1 || count > 255)
        return Errno(EINVAL);
    struct termios2 t {};
    if (::ioctl(fd_, TCGETS2, &t) != 0)
        return LastError();
    if (t.c_cc[VTIME] != 0)
        return Errno(ENOTSUP);
    t.c_cc[VMIN] = static_cast<cc_t>(count);
    if (::ioctl(fd_, TCSETS2, &t) != 0)
        return LastError();
    return {};
}

std::error_code SerialDevice::Read(void* buffer, std::size_t max, std::size_t& got)
{
    got = 0;
    if (fd_ < 0)
        return Errno(EBADF);
    // A read of 0 bytes may return 0, which the loop below would take for a hang-up.
    if (max == 0)
        return {};
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, max);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (n == 0)
            return Errno(EIO);
        if (errno == EINTR)
            continue;
        // Nothing waiting is a success with got at 0; the caller goes back to WaitForDevice.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {};
        return LastError();
    }
}

std::error_code SerialDevice::Write(const void* buffer, std::size_t count, std::size_t& written)
{
    written = 0;
    if (fd_ < 0)
        return Errno(EBADF);
    if (count == 0)
        return {};
    for (;;) {
        const ssize_t n = ::write(fd_, buffer, count);
        // Unlike in Read, 0 is no error here. If 60 of 100 bytes are taken, written is 60 and the
        // caller sends the other 40 later.
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return {};
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {};
        return LastError();
    }
}

std::error_code WaitForDevice(const SerialDevice& device, bool wantRead, bool wantWrite,
                              const WakeSignal& close, const WakeSignal& nudge,
                              SerialReadiness& readiness, bool watchHangUp)
{
    readiness = {};
    if (!device.IsOpen() || close.Handle() < 0 || nudge.Handle() < 0)
        return Errno(EBADF);
    struct pollfd fds[3] = {};
    // poll skips a negative descriptor.
    fds[0].fd = (wantRead || wantWrite || watchHangUp) ? device.Handle() : -1;
    // poll reports hang-up and error conditions even when no events are asked for, so watchHangUp
    // works without wantRead or wantWrite.
    fds[0].events = static_cast<short>((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0));
    fds[1].fd = close.Handle();
    fds[1].events = POLLIN;
    fds[2].fd = nudge.Handle();
    fds[2].events = POLLIN;
    for (;;) {
        // With no time limit, only an event or a signal handler ends the call; after EINTR the
        // same wait starts again.
        const int n = ::poll(fds, 3, -1);
        if (n > 0)
            break;
        if (n < 0 && errno != EINTR)
            return LastError();
    }
    // Several flags can be true together, for example readable and close, so the caller checks
    // each one. A device left out of the wait has no revents, and its three flags stay false.
    readiness.readable = (fds[0].revents & POLLIN) != 0;
    readiness.writable = (fds[0].revents & POLLOUT) != 0;
    readiness.hangUp = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    readiness.close = (fds[1].revents & POLLIN) != 0;
    readiness.nudge = (fds[2].revents & POLLIN) != 0;
    return {};
}

} // namespace evalq74::platform
