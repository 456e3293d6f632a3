#pragma once

#include <QIcon>
#include <QString>

#include <functional>

namespace evalq74::app {

/// The address the feature logo opens: configured when not empty, else a file:// URL of the
/// first existing page among the installed one (relative to exeDir) and the one in sourceDir;
/// empty when none exists.
QString FeaturePageAddressFor(const QString& configured, const QString& exeDir, const QString& sourceDir);

/// FeaturePageAddressFor with the build's setting, the running program's folder and the
/// source tree it was built from.
QString FeaturePageAddress();

/// Opens an address instead of the desktop shell; set by tests.
using AddressOpener = std::function<void(const QString& address)>;

/// Routes OpenAddress to opener until reset with an empty function. UI thread only.
void SetAddressOpener(AddressOpener opener);

/// Asks the desktop to show address in the default browser; the outcome is ignored.
void OpenAddress(const QString& address);

/// The program icon at 16, 32, 48 and 128 pixels.
QIcon ProgramIcon();

} // namespace evalq74::app
