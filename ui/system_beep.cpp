/*
 * Wraps Qt's application beep and keeps a process-wide count of the calls.
 */
#include "ui/system_beep.h"

#include <QApplication>

namespace evalq74::ui {

namespace {
int beepCount = 0;
}

void SystemBeep()
{
    ++beepCount;
    QApplication::beep();
}

int SystemBeepCount()
{
    return beepCount;
}

} // namespace evalq74::ui
