#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <string_view>
#include <system_error>

namespace evalq74::files {

/// The export's creation-date text: the locale's short date, a blank and its long time (the
/// time zone left out, as a clock's long time shows none). UI thread or any.
QString ExportCreationDate(const QDateTime& when, const QLocale& locale);

/// Replaces path with text whole or not at all (platform::WriteFileWhole): a failure leaves an
/// existing file as it was. Returns the first failure.
std::error_code WriteExportFile(const QString& path, std::string_view text);

/// What the user is told when a file could not be written: "File write error!" and a second
/// line naming the file and the reason.
QString FileWriteErrorText(const QString& path, const std::error_code& error);
/// FileWriteErrorText with the reason as text.
QString FileWriteErrorText(const QString& path, const QString& reason);

} // namespace evalq74::files
