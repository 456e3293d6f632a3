/*
 * Builds the locale-dependent date text for an export, writes the finished text to disk and words
 * the message for a failed write. The error-code overload only turns the code into text and passes
 * it to the other, so both give the same layout.
 */
#include "files/export_file.h"

#include "platform/file_name.h"
#include "platform/file_write.h"

namespace evalq74::files {

namespace {

// Removes the time-zone fields ("t", "tt", ...) of a time format, keeping quoted text.
QString WithoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        // A doubled quote flips the state twice and so leaves it unchanged.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    // Dropping the zone leaves its blank behind: "HH:mm:ss t" becomes "HH:mm:ss " and is trimmed
    // here.
    return out.simplified();
}

} // namespace

QString ExportCreationDate(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.date(), QLocale::ShortFormat) + u' '
        + locale.toString(when.time(), WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

std::error_code WriteExportFile(const QString& path, std::string_view text)
{
    return platform::WriteFileWhole(platform::FileNameBytes(path.toStdU16String()), text);
}

QString FileWriteErrorText(const QString& path, const std::error_code& error)
{
    return FileWriteErrorText(path, QString::fromLocal8Bit(error.message()));
}

QString FileWriteErrorText(const QString& path, const QString& reason)
{
    return QStringLiteral("File write error!\n%1: %2").arg(path, reason);
}

} // namespace evalq74::files
