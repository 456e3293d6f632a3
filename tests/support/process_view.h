#pragma once

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace evalq74::test {

/// How many of this process's file descriptors refer to path (links followed): what the system
/// sees of a file or device the program holds open.
inline int DescriptorsOn(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return 0;
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget() == target ? 1 : 0;
    return count;
}

/// How many of this process's threads carry name, as the system lists them (a Qt thread is
/// named by its objectName, else by its class).
inline int ThreadsNamed(const QString& name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).trimmed() == name)
            ++count;
    }
    return count;
}

/// How many of this process's timer descriptors are armed: a tick that runs wakes the process
/// through one, a tick that rests or stopped has none armed.
inline int ArmedTimers()
{
    static const QRegularExpression value(QStringLiteral("^it_value: \\((\\d+), (\\d+)\\)$"),
                                          QRegularExpression::MultilineOption);
    int armed = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (!QFile::symLinkTarget(fds.filePath(fd)).endsWith(QStringLiteral("anon_inode:[timerfd]")))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QRegularExpressionMatch m = value.match(QString::fromLatin1(info.readAll()));
        armed += m.hasMatch() && (m.captured(1) != u"0" || m.captured(2) != u"0") ? 1 : 0;
    }
    return armed;
}

} // namespace evalq74::test
