/*
 * Finds the address of the feature page, passes addresses to the desktop or to a replacement
 * opener, and builds the program's icon. FeaturePageAddress feeds the build's settings and the
 * program's folder into FeaturePageAddressFor, whose result depends only on its arguments and on
 * the files present. The opener is one shared object that SetAddressOpener writes and OpenAddress
 * reads, without a lock.
 */
#include "app/app_resources.h"

#include "platform/shell_open.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace evalq74::app {

QString FeaturePageAddressFor(const QString& configured, const QString& exeDir, const QString& sourceDir)
{
    if (!configured.isEmpty())
        return configured;
    auto existingPage = [](const QString& base, const QString& relative) -> QString {
        if (base.isEmpty())
            return {};
        // With exeDir "/usr/bin" this names "/usr/bin/../share/evalq74/feature/index.html"; the
        // canonical path below removes the ".." and resolves links, which works only for a file
        // that exists.
        const QFileInfo page(QDir(base).filePath(relative));
        return page.isFile() ? QUrl::fromLocalFile(page.canonicalFilePath()).toString() : QString();
    };
    // The installed page first, so an installed program never depends on its source tree.
    const QString installed = existingPage(exeDir, QStringLiteral("../share/evalq74/feature/index.html"));
    if (!installed.isEmpty())
        return installed;
    return existingPage(sourceDir, QStringLiteral("packaging/feature/index.html"));
}

QString FeaturePageAddress()
{
    return FeaturePageAddressFor(QStringLiteral(EVALQ74_FEATURE_URL), QCoreApplication::applicationDirPath(),
                                 QStringLiteral(EVALQ74_SOURCE_DIR));
}

namespace {

AddressOpener& opener()
{
    static AddressOpener instance;
    return instance;
}

} // namespace

void SetAddressOpener(AddressOpener newOpener)
{
    opener() = std::move(newOpener);
}

void OpenAddress(const QString& address)
{
    // A replacement opener gets every address, even an empty one; the check for empty below guards
    // the shell only.
    if (opener()) {
        opener()(address);
        return;
    }
    // A missing opener or page shows nothing.
    if (!address.isEmpty())
        (void)platform::ShellOpen(address.toStdString());
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 128})
        icon.addFile(QStringLiteral(":/evalq74/icons/evalq74-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace evalq74::app
