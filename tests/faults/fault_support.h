#pragma once

// Helpers of the fault tests: register values to pin on the board and to read back from the
// window, a paint counter, a port lock held by another process, and a thread without some of
// the superuser's rights.
#include "tests/status/live_window.h"
#include "tests/support/named_widgets.h"

#include "app/form_controls.h"
#include "config/parameter_map.h"
#include "link/board_link.h"
#include "link/datagram.h"
#include "ui/int_spin_edit.h"
#include "tests/support/named_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faults {

/// The error report of a request the board left unanswered.
inline const QString NoResponse = QStringLiteral("The board does not respond!");

/// The suspend's 500 ms, the reply's 1200 ms, and room for a slow machine (sanitizers): a wait
/// that restarts on every event, or never ends, goes far past it.
inline constexpr std::uint32_t OperationCeilingMs = evalq74::link::BoardLink::SuspendTimeoutMs + evalq74::link::BoardLink::ReplyTimeoutMs + 4000;

/// A value in the field's range that differs between neighbouring seeds (check boxes and
/// two-item lists alternate); INTPOL stays clear, so MRES keeps its own value.
inline int FieldValue(const evalq74::config::ParameterField &field, int seed)
{
    if (field.mnemonic == "INTPOL")
        return 0;
    const int range = field.maximum - field.minimum + 1;
    return field.minimum + ((field.order * 3 + seed) % range + range) % range;
}

/// Stores every field of reg on the board as FieldValue(seed).
inline void PinRegister(evalq74::sim::PtyBoard &board, evalq74::config::RegisterId reg, int seed)
{
    for (const evalq74::config::ParameterField &field : evalq74::config::FieldsOf(reg))
        board.SetParameter(field.parameter, FieldValue(field, seed));
}

/// The value the window's control of field shows: tick, list index or box value.
inline int ShownValue(const QWidget &window, const evalq74::config::ParameterField &field)
{
    const QString name = QString::fromUtf8(field.control.data(), static_cast<int>(field.control.size()));
    switch (field.encoding) {
    case evalq74::config::FieldEncoding::CheckBox:
        return window.findChild<QCheckBox *>(name)->isChecked() ? 1 : 0;
    case evalq74::config::FieldEncoding::List:
        return window.findChild<QComboBox *>(name)->currentIndex();
    case evalq74::config::FieldEncoding::BoundedInteger:
    case evalq74::config::FieldEncoding::SignedInteger32:
        break;
    }
    return window.findChild<evalq74::ui::IntSpinEdit *>(name)->Value();
}

/// Puts FieldValue(seed) into the window's control of field, as code sets it.
inline void ShowValue(QWidget &window, const evalq74::config::ParameterField &field, int seed)
{
    const QString name = QString::fromUtf8(field.control.data(), static_cast<int>(field.control.size()));
    const int value = FieldValue(field, seed);
    switch (field.encoding) {
    case evalq74::config::FieldEncoding::CheckBox:
        window.findChild<QCheckBox *>(name)->setChecked(value != 0);
        return;
    case evalq74::config::FieldEncoding::List:
        window.findChild<QComboBox *>(name)->setCurrentIndex(value);
        return;
    case evalq74::config::FieldEncoding::BoundedInteger:
    case evalq74::config::FieldEncoding::SignedInteger32:
        break;
    }
    window.findChild<evalq74::ui::IntSpinEdit *>(name)->SetValue(value);
}

/// "MNEMONIC shows a, wants b" for every field of reg whose control differs from seed's value.
inline QStringList RegisterMismatches(const QWidget &window, evalq74::config::RegisterId reg, int seed)
{
    QStringList wrong;
    for (const evalq74::config::ParameterField &field : evalq74::config::FieldsOf(reg)) {
        const int shown = ShownValue(window, field);
        const int wanted = FieldValue(field, seed);
        if (shown != wanted)
            wrong << QStringLiteral("%1 shows %2, wants %3")
                         .arg(QString::fromUtf8(field.mnemonic.data(), static_cast<int>(field.mnemonic.size())))
                         .arg(shown)
                         .arg(wanted);
    }
    return wrong;
}

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    /// Paint events so far.
    int Count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++Count;
        return false;
    }

private:
    QWidget *widget_;
};

/// Asks a widget to repaint every 50 ms while it lives, as a busy desktop would.
class RepaintRequests {
public:
    explicit RepaintRequests(QWidget *widget)
    {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, widget, [widget] { widget->update(); });
        timer_.start();
    }

private:
    QTimer timer_;
};

/// Another process that opens path and holds the exclusive lock on it until this object goes.
class LockHolder {
public:
    explicit LockHolder(const std::string &path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
            const char answer = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            [[maybe_unused]] const auto written = ::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        if (pid_ > 0 && ::read(ready[0], &answer, 1) == 1)
            locked_ = answer == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    /// True when the other process holds the lock.
    bool Locked() const { return locked_; }

    /// Ends the other process, which drops its lock.
    void Release()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        locked_ = false;
    }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

/// Takes capabilities out of the calling thread's effective set for its lifetime (they stay
/// permitted and come back afterwards); capabilities are per thread on Linux. Root loses, for
/// example, the right to open any file whatever its permissions (CAP_DAC_OVERRIDE) or to open a
/// terminal another program holds exclusively (CAP_SYS_ADMIN).
class WithoutCapabilities {
public:
    explicit WithoutCapabilities(std::initializer_list<int> capabilities)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int capability : capabilities)
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        active_ = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~WithoutCapabilities()
    {
        if (active_) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &header, saved_);
        }
    }
    WithoutCapabilities(const WithoutCapabilities &) = delete;
    WithoutCapabilities &operator=(const WithoutCapabilities &) = delete;

    /// True when the thread now works as an ordinary user's would: the drop worked, or the
    /// program runs as one.
    bool Applies() const { return active_ || ::geteuid() != 0; }

private:
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

/// How many read requests for parameter the board received (since its last ClearReceived).
inline std::size_t ReadsOf(const evalq74::sim::PtyBoard &board, int parameter)
{
    std::size_t n = 0;
    for (const CommandDatagram &d : board.ReceivedCommands())
        n += d[1] == cmdReadParameter && d[2] == parameter;
    return n;
}

/// The commands the board received that are no status reads of the polling.
inline std::vector<CommandDatagram> UserCommands(const std::vector<CommandDatagram> &commands)
{
    std::vector<CommandDatagram> user;
    for (const CommandDatagram &d : commands)
        if (!IsStatusRead(d))
            user.push_back(d);
    return user;
}

/// Seed of the field values the window shows after opening.
inline constexpr int Before = 1;
/// Seed of the field values the board holds afterwards.
inline constexpr int After = 0;

/// Stores every field of the five registers on the board as FieldValue(seed).
inline void PinAll(evalq74::sim::PtyBoard &board, int seed)
{
    for (const evalq74::config::RegisterInfo &reg : evalq74::config::Registers)
        PinRegister(board, reg.id, seed);
}

/// Opens the board's port and waits until the opening's reads are done and the polling runs.
inline bool OpenAndSettle(LiveWindow &live)
{
    if (!live.Open())
        return false;
    return LiveWindow::WaitUntil([&] {
        const std::vector<int> reads = live.ReadTypes();
        return std::count(reads.begin(), reads.end(), 180) >= 2;
    });
}

/// Lets the polling run until it has shown these values and moved on by a few passes.
inline bool PollingShows(LiveWindow &live, int fluxTrim, int loadWatch)
{
    TFormEvalQ74Main &w = live.Window;
    if (!LiveWindow::WaitUntil([&] {
            return evalq74::test::Widget<evalq74::app::StaticText>(w, "StaticDrvStatusFT")->text() == QString::number(fluxTrim)
                   && evalq74::test::Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text() == QString::number(loadWatch);
        }, 8000))
        return false;
    // Each new pass starts with a request for 180, sent once the last pass's sample was taken.
    const std::size_t passes = ReadsOf(live.Board, 180);
    return LiveWindow::WaitUntil([&] { return ReadsOf(live.Board, 180) >= passes + 3; }, 8000)
           && evalq74::test::Widget<evalq74::app::StaticText>(w, "StaticDrvStatusFT")->text() == QString::number(fluxTrim)
           && evalq74::test::Widget<evalq74::app::StaticText>(w, "StaticDrvStatusLW")->text() == QString::number(loadWatch);
}

/// The list as one line for a failure message.
inline QString Joined(const QStringList &list)
{
    return list.join(QStringLiteral("; "));
}

/// A board that answers each request 40 ms late: the window for a second command is wide open.
constexpr std::uint32_t SlowReplyMs = 40;

/// "command:type" of a datagram as the board's log is compared, and ":value" for a motion,
/// driver or clock command, whose value the tests know beforehand.
inline QString Request(const CommandDatagram &d)
{
    QString text = QStringLiteral("%1:%2").arg(d[1]).arg(d[2]);
    if (d[1] != cmdReadParameter && d[1] != cmdWriteParameter)
        text += QStringLiteral(":%1").arg(evalq74::link::DatagramLongValue(d));
    return text;
}

inline QStringList FieldRequests(int command, std::initializer_list<evalq74::config::RegisterId> regs)
{
    QStringList requests;
    for (const evalq74::config::RegisterId reg : regs)
        for (const evalq74::config::ParameterField &field : evalq74::config::FieldsOf(reg))
            requests << QStringLiteral("%1:%2").arg(command).arg(field.parameter);
    return requests;
}

inline QStringList Reads(std::initializer_list<evalq74::config::RegisterId> regs)
{
    return FieldRequests(cmdReadParameter, regs);
}

} // namespace faults
