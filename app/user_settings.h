#pragma once

#include <QMap>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <optional>

namespace evalq74::app {

/// What the desk remembers between runs; a value that is missing or not understood is unset.
struct RememberedDesk {
    std::optional<QString> LastPort;            ///< Device path of the port opened last.
    bool OpenLastPortAtStart = false;           ///< Open LastPort when the program starts.
    std::optional<bool> ReopenReturningBoard;   ///< Interface > Reopen a returning board.
    std::optional<unsigned> SpanMs;             ///< View > Span, one of the span choices.
    std::optional<QPoint> WindowPlace;          ///< Top-left of the window's frame.
    QMap<QString, QString> Folders;             ///< Last folder of each file dialog, by key; existing ones only.
};

/// Keys of the settings file.
namespace settings_keys {
inline constexpr char LastPort[] = "port/last";
inline constexpr char OpenLastPortAtStart[] = "port/openLastAtStart";
inline constexpr char ReopenReturningBoard[] = "port/reopenReturningBoard";
inline constexpr char SpanMs[] = "chart/spanMs";
inline constexpr char WindowX[] = "window/x";
inline constexpr char WindowY[] = "window/y";
inline constexpr char FolderGroup[] = "folders";
} // namespace settings_keys

/// The user's settings file, evalq74/evalq74.conf in the XDG config folder: INI text, one
/// section per group ("port", "chart", ...), values as plain text ("true"/"false" for yes and
/// no; quoted, with backslash escapes, where a value's own characters would not survive).
/// Reading never fails: a file that is missing, unreadable, not a regular file or over
/// platform::MaxIniFileSize reads as unset values, and a line that is no section, key or comment
/// is skipped while the rest is kept. Writing goes through the whole-file safe writer (a link is
/// followed to its regular file; a device, pipe or folder is refused and left as it is) and
/// writes the file clean: every value that could be read, the new ones, nothing else. A write
/// that cannot be stored is dropped; the program goes on as it would without one. UI thread.
class UserSettings
{
public:
    /// Where the settings live now (follows XDG_CONFIG_HOME and the test mode of QStandardPaths).
    static QString FilePath();
    /// Everything remembered, each value checked.
    static RememberedDesk Read();
    /// Stores the values over those already there; false when the file could not be written.
    static bool Write(const QMap<QString, QVariant>& values);

};

} // namespace evalq74::app
