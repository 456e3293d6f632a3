#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace evalq74::test {

/// Handles events until done() holds or timeoutMs passed; the result of the last check. The
/// short sleep between looks keeps a test from spinning while the board's thread works.
template <typename Done>
bool WaitUntil(Done done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

} // namespace evalq74::test
