#pragma once

#include <QIcon>
#include <QString>

namespace evalq74 {

/// The address the feature logo opens: configured when not empty, else a file:// URL of the
/// first existing page among the installed one (relative to exeDir) and the one in sourceDir;
/// empty when none exists.
QString FeaturePageAddressFor(const QString& configured, const QString& exeDir, const QString& sourceDir);

/// FeaturePageAddressFor with the build's setting, the running program's folder and the
/// source tree it was built from.
QString FeaturePageAddress();

/// The program icon at 16, 32, 48 and 128 pixels.
QIcon ProgramIcon();

} // namespace evalq74
