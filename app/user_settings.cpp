/*
 * Keeps the remembered desk in an INI file. Read starts from an unset desk and fills in a value
 * only when its text passes that value's check, so a bad entry does not spoil the others. Write
 * merges the given values into the same file. Each call opens the file anew, so nothing is cached
 * between calls.
 */
#include "app/user_settings.h"

#include "status/graph_span.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

using namespace evalq74::status;

namespace evalq74::app {

namespace {

// Only what this program writes counts: "true" or "false".
std::optional<bool> readBool(const QSettings& file, const char* key)
{
    const QString text = file.value(QLatin1String(key)).toString();
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

std::optional<int> readInt(const QSettings& file, const char* key)
{
    // toInt gives 0 on failure, so ok is what tells a stored "0" from text such as "12x" or a
    // missing key.
    bool ok = false;
    const int value = file.value(QLatin1String(key)).toString().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString UserSettings::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/evalq74/evalq74.conf");
}

RememberedDesk UserSettings::Read()
{
    RememberedDesk desk;
    const QString path = FilePath();
    if (!QFileInfo(path).isFile())
        return desk;
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return desk;

    const QString port = file.value(QLatin1String(settings_keys::LastPort)).toString();
    if (!port.isEmpty() && !port.contains(QChar(0)))
        desk.LastPort = port;
    // Needs LastPort read first: without a usable port the flag stays false, whatever the file
    // says.
    desk.OpenLastPortAtStart = readBool(file, settings_keys::OpenLastPortAtStart).value_or(false) && desk.LastPort;
    desk.ReopenReturningBoard = readBool(file, settings_keys::ReopenReturningBoard);
    // The cast turns -1 into 4294967295, so the sign is tested as well as the list of choices.
    if (const auto span = readInt(file, settings_keys::SpanMs);
        span && std::find(GraphSpanChoicesMs.begin(), GraphSpanChoicesMs.end(), static_cast<std::uint32_t>(*span)) != GraphSpanChoicesMs.end()
        && *span >= 0)
        desk.SpanMs = static_cast<unsigned>(*span);
    const auto x = readInt(file, settings_keys::WindowX);
    const auto y = readInt(file, settings_keys::WindowY);
    // A place needs both coordinates; one alone leaves it unset.
    if (x && y)
        desk.WindowPlace = QPoint(*x, *y);

    // The slash is part of the prefix, so "folders/load" is stored under "load".
    const QString group = QLatin1String(settings_keys::FolderGroup) + u'/';
    for (const QString& key : file.allKeys()) {
        if (!key.startsWith(group))
            continue;
        const QString folder = file.value(key).toString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            desk.Folders.insert(key.mid(group.size()), folder);
    }
    return desk;
}

bool UserSettings::Write(const QMap<QString, QVariant>& values)
{
    const QString path = FilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || QFileInfo(path).isDir())
        return false;
    QSettings file(path, QSettings::IniFormat);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        file.setValue(value.key(), value.value());
    // setValue changes only memory; sync writes the file, so status is read after it.
    file.sync();
    return file.status() == QSettings::NoError;
}

} // namespace evalq74::app
