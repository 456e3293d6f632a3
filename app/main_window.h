#pragma once

// The program's main window for programs outside app/ that drive it as a user does (benches):
// they find its widgets and menu items by objectName and need nothing of its class.
#include <QStringList>

#include <memory>

class QMainWindow;

namespace evalq74::app {

/// The main window as the program makes it, with commandLineDevices listed after the
/// enumerated ports in Interface > Open.
std::unique_ptr<QMainWindow> MakeMainWindow(const QStringList& commandLineDevices = {});

/// Holds (true) or resumes (false) the polling of window's open port, as an operation that
/// talks to the board does: the 1 ms ticks go on with nothing to send. window is one that
/// MakeMainWindow made.
void HoldPolling(QMainWindow& window, bool hold);

} // namespace evalq74::app
