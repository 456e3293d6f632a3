#include "app/user_settings.h"

#include "platform/file_name.h"
#include "platform/file_write.h"
#include "platform/ini_profile.h"
#include "status/graph_span.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>

using namespace evalq74::status;

namespace evalq74::app {

namespace {

const QString GeneralGroup = QStringLiteral("General");

// Only what this program writes counts: "true" or "false".
std::optional<bool> readBool(const QMap<QString, QString>& file, const char* key)
{
    const QString text = file.value(QLatin1String(key));
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

std::optional<int> readInt(const QMap<QString, QString>& file, const char* key)
{
    bool ok = false;
    const int value = file.value(QLatin1String(key)).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::string pathBytes(const QString& path)
{
    return platform::FileNameBytes(path.toStdU16String());
}

QString trimmed(QStringView text)
{
    return text.trimmed().toString();
}

// A value in quotes with its escapes undone; unquoted text as it stands.
QString unquoted(const QString& text)
{
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return text;
    QString out;
    const QStringView inner = QStringView(text).mid(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c != u'\\' || i + 1 == inner.size()) {
            out += c;
            continue;
        }
        const QChar e = inner[++i];
        if (e == u'n')
            out += u'\n';
        else if (e == u'r')
            out += u'\r';
        else if (e == u't')
            out += u'\t';
        else if (e == u'0')
            out += QChar(0);
        else if (e == u'x') {
            qsizetype digits = 0;
            while (digits < 4 && i + 1 + digits < inner.size() && isxdigit(inner[i + 1 + digits].toLatin1()))
                ++digits;
            out += QChar(static_cast<char16_t>(inner.mid(i + 1, digits).toUInt(nullptr, 16)));
            i += digits;
        } else
            out += e;
    }
    return out;
}

// Plain where the text reads back as it is; quoted with escapes where blanks at its ends, quotes,
// backslashes, separators or control characters would be lost or misread.
QString quoted(const QString& text)
{
    const bool plain = !text.isEmpty() && text.front() != u' ' && text.back() != u' '
                       && std::none_of(text.begin(), text.end(), [](QChar c) {
                              return c.unicode() < 0x20 || c == u'"' || c == u'\\' || c == u';' || c == u',' || c == u'\x7f';
                          });
    if (plain)
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\', out += c;
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c == u'\x7f')
            out += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

// The values of a settings text by "group/key" (a key without a group is in "General"), each
// line that is none of section, key and comment skipped.
QMap<QString, QString> parseText(const std::string& text)
{
    QMap<QString, QString> values;
    QString group = GeneralGroup;
    QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);
    for (const QStringView rawLine : QStringView(all).split(u'\n')) {
        QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Keys after a broken header are not taken into the section before it.
            group = line.endsWith(u']') && line.size() > 2 ? trimmed(line.mid(1, line.size() - 2)) : QString();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (group.isEmpty() || equals <= 0)
            continue;
        const QString key = trimmed(line.left(equals)).replace(u'\\', u'/');
        if (key.isEmpty() || key.contains(QChar(0)))
            continue;
        const QString name = group == GeneralGroup ? key : group + u'/' + key;
        // The first of two equal keys counts, as in a configuration file.
        if (!values.contains(name))
            values.insert(name, unquoted(trimmed(line.mid(equals + 1))));
    }
    return values;
}

// values as settings text that parseText reads back as they are.
std::string formatText(const QMap<QString, QString>& values)
{
    QMap<QString, QStringList> groups;
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        const qsizetype slash = value.key().indexOf(u'/');
        const QString group = slash < 0 ? GeneralGroup : value.key().left(slash);
        const QString key = slash < 0 ? value.key() : value.key().mid(slash + 1);
        // A line break or "=" in a key would make another line or another key of it.
        if (group.isEmpty() || key.isEmpty() || key.contains(u'=') || key.contains(u'\n') || key.contains(u'\r')
            || group.contains(u']') || group.contains(u'\n') || group.contains(u'\r'))
            continue;
        groups[group] << QString(key).replace(u'/', u'\\') + u'=' + quoted(value.value());
    }
    QString text;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + group.key() + QStringLiteral("]\n") + group.value().join(u'\n') + u'\n';
    }
    return text.toStdString();
}

// What could be read of the file; nothing for one that is missing, too big or no regular file.
QMap<QString, QString> readFile(const QString& path)
{
    platform::IniDocument document;
    if (platform::ReadIniFile(pathBytes(path), document))
        return {};
    return parseText(document.Text());
}

} // namespace

QString UserSettings::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/evalq74/evalq74.conf");
}

RememberedDesk UserSettings::Read()
{
    RememberedDesk desk;
    const QMap<QString, QString> file = readFile(FilePath());

    const QString port = file.value(QLatin1String(settings_keys::LastPort));
    if (!port.isEmpty() && !port.contains(QChar(0)))
        desk.LastPort = port;
    desk.OpenLastPortAtStart = readBool(file, settings_keys::OpenLastPortAtStart).value_or(false) && desk.LastPort;
    desk.ReopenReturningBoard = readBool(file, settings_keys::ReopenReturningBoard);
    if (const auto span = readInt(file, settings_keys::SpanMs);
        span && std::find(GraphSpanChoicesMs.begin(), GraphSpanChoicesMs.end(), static_cast<std::uint32_t>(*span)) != GraphSpanChoicesMs.end()
        && *span >= 0)
        desk.SpanMs = static_cast<unsigned>(*span);
    const auto x = readInt(file, settings_keys::WindowX);
    const auto y = readInt(file, settings_keys::WindowY);
    if (x && y)
        desk.WindowPlace = QPoint(*x, *y);

    const QString group = QLatin1String(settings_keys::FolderGroup) + u'/';
    for (auto value = file.cbegin(); value != file.cend(); ++value) {
        if (!value.key().startsWith(group))
            continue;
        const QString& folder = value.value();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            desk.Folders.insert(value.key().mid(group.size()), folder);
    }
    return desk;
}

bool UserSettings::Write(const QMap<QString, QVariant>& values)
{
    const QString path = FilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QMap<QString, QString> file = readFile(path);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        file.insert(value.key(), value.value().toString());
    return !platform::WriteFileWhole(pathBytes(path), formatText(file));
}

} // namespace evalq74::app
