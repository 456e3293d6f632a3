#pragma once

// The far end of a pseudo-terminal: the test holds the master, the component opens the slave.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

/// The master side of a fresh pseudo-terminal; closes it on destruction.
class PtyFarEnd {
public:
    /// Opens a master and unlocks its slave.
    PtyFarEnd()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            Hang();
            return;
        }
        if (const char* name = ::ptsname(master_))
            path_ = QString::fromLocal8Bit(name);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyFarEnd() { Hang(); }
    PtyFarEnd(const PtyFarEnd&) = delete;
    PtyFarEnd& operator=(const PtyFarEnd&) = delete;

    /// True when the pseudo-terminal exists.
    bool IsValid() const { return master_ >= 0 && !path_.isEmpty(); }
    /// Path of the slave device.
    QString Path() const { return path_; }
    /// The master descriptor, -1 after Hang.
    int Master() const { return master_; }

    /// Writes all of bytes, waiting for room as needed; false on an error.
    bool Send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                struct pollfd p { master_, POLLOUT, 0 };
                ::poll(&p, 1, 100);
            } else {
                return false;
            }
        }
        return true;
    }

    /// Reads whatever the slave has sent so far, without waiting.
    QByteArray Take()
    {
        QByteArray out;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            out.append(chunk, n);
        }
        return out;
    }

    /// The slave's line settings (a master's TCGETS2 reports its slave's).
    struct termios2 Line() const
    {
        struct termios2 t {};
        ::ioctl(master_, TCGETS2, &t);
        return t;
    }

    /// Changes the slave's line settings from this side.
    bool SetLine(const struct termios2& t) { return ::ioctl(master_, TCSETS2, &t) == 0; }

    /// Closes the master: the slave sees a hang-up, like a pulled USB board.
    void Hang()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString path_;
};

/// Pumps events as the link's waits do (user input excluded) until done() holds or a
/// generous bound passes (a guard against a hang, not a speed check).
template <typename Done>
bool PumpUntil(Done done, int boundMs = 20000)
{
    QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(1);
    }
    return true;
}
