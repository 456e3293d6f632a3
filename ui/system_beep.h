#pragma once

namespace evalq74::ui {

/// Sounds the desktop's default beep; UI thread only. Every call is counted.
void SystemBeep();

/// How many times SystemBeep has sounded since the program started.
int SystemBeepCount();

} // namespace evalq74::ui
