#pragma once

#include "app/error_guard.h"
#include "tests/support/named_widgets.h"
#include "app/form_evalq74_main.h"
#include "link/datagram.h"
#include "sim/pty_board.h"
#include "tests/support/wait_until.h"
#include "ui/msg_box.h"
#include "tests/support/window_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QMenu>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <vector>

/// True for a read of one of the status polling's parameters (180, 182, 206, 207, 208).
inline bool IsStatusRead(const CommandDatagram &d)
{
    const int type = d[2];
    return d[1] == cmdReadParameter && (type == 180 || type == 182 || type == 206 || type == 207 || type == 208);
}

/// The real main window with the simulated board on a pseudo-terminal listed in Interface > Open.
/// Error reports and message dialogs are collected instead of shown.
class LiveWindow {
public:
    /// A board with the given faults; extraDevices are listed after the board's port.
    explicit LiveWindow(const evalq74::sim::BoardFaults &faults = {}, const QStringList &extraDevices = {})
        : Board(faults),
          dialogs_([this](const QString &text, MessageKind kind, MessageButtons buttons) {
              Dialogs.push_back({text, kind, buttons});
              return mrOk;
          }),
          Window(QStringList{QString::fromStdString(Board.SlavePath())} + extraDevices)
    {
        evalq74::app::SetErrorReporter([this](const QString &text) { Errors << text; });
    }

    ~LiveWindow() { evalq74::app::SetErrorReporter({}); }

    LiveWindow(const LiveWindow &) = delete;
    LiveWindow &operator=(const LiveWindow &) = delete;

    /// One message dialog as it would have been shown.
    struct Dialog {
        QString Text;
        MessageKind Kind;
        MessageButtons Buttons;
    };

    /// The port item whose device path is path, or nullptr.
    QAction *Item(const QString &path) const
    {
        for (QAction *action : evalq74::test::Widget<QMenu>(Window, "ItemInterfaceOpen")->actions())
            if (action->data().toString() == path)
                return action;
        return nullptr;
    }

    /// The simulated board's port item.
    QAction *BoardItem() const { return Item(QString::fromStdString(Board.SlavePath())); }

    /// Chooses the board's item, as the user would; true if the port is open afterwards.
    bool Open()
    {
        QAction *item = BoardItem();
        if (!item)
            return false;
        item->trigger();
        const bool open = evalq74::test::Action(Window, "ItemInterfaceClose")->isEnabled();
        if (!open) {
            // Say why, so that a failure on a loaded machine can be told from a fault.
            QStringList shown = Errors;
            for (const Dialog &dialog : Dialogs)
                shown << dialog.Text;
            qWarning("The board's port did not open; reported: [%s]", qPrintable(shown.join(QStringLiteral(" | "))));
        }
        return open;
    }

    /// Handles events until the board has received at least count commands or timeoutMs passed.
    bool WaitForCommands(std::size_t count, int timeoutMs = 5000)
    {
        return WaitUntil([&] { return Board.ReceivedCount() >= count; }, timeoutMs);
    }

    /// The polling runs, as the board and the caption see it: two more status reads reach the
    /// board and the caption tells of no trouble.
    bool PollingRuns(int timeoutMs = 5000)
    {
        const std::size_t before = StatusReads();
        return WaitUntil([&] { return StatusReads() >= before + 2 && evalq74::test::PollingOn(Window); }, timeoutMs);
    }

    /// How many status reads the board received.
    std::size_t StatusReads() const
    {
        const std::vector<CommandDatagram> commands = Board.ReceivedCommands();
        return std::size_t(std::count_if(commands.begin(), commands.end(), IsStatusRead));
    }

    /// Handles events until done() holds or timeoutMs passed; the result of the last check.
    template <typename Done>
    static bool WaitUntil(Done done, int timeoutMs = 5000)
    {
        return evalq74::test::WaitUntil(done, timeoutMs);
    }

    /// Handles events for ms milliseconds.
    static void Run(int ms)
    {
        WaitUntil([] { return false; }, ms);
    }

    /// Parameter numbers of the read requests the board received, oldest first.
    std::vector<int> ReadTypes() const
    {
        std::vector<int> types;
        for (const CommandDatagram &command : Board.ReceivedCommands())
            if (command[1] == cmdReadParameter)
                types.push_back(command[2]);
        return types;
    }

    /// The simulated board.
    evalq74::sim::PtyBoard Board;

private:
    evalq74::ui::ScopedMessageDialogHandler dialogs_;

public:
    /// Message dialogs that would have been shown, in order.
    std::vector<Dialog> Dialogs;
    /// Texts of the error reports that would have been shown, in order.
    QStringList Errors;
    /// The program's main window.
    TFormEvalQ74Main Window;
};
