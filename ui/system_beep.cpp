#include "ui/system_beep.h"

#include <QApplication>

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
