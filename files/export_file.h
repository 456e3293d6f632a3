#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <string_view>

namespace evalq74::files {

/// The export's creation-date text: the locale's short date, a blank and its long time (the
/// time zone left out, as a clock's long time shows none). UI thread or any.
QString ExportCreationDate(const QDateTime& when, const QLocale& locale);

/// Creates path (emptying an existing file) and writes text; false on any failure to create,
/// write or close, with whatever was written before the failure left in the file.
bool WriteExportFile(const QString& path, std::string_view text);

} // namespace evalq74::files
