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

/// The user's settings file, evalq74/evalq74.conf in the XDG config folder. Reading never
/// fails: a file that is missing, unreadable or garbage reads as unset values. A write that
/// cannot be stored is dropped; the program goes on as it would without one.
class UserSettings
{
public:
    /// Where the settings live now (follows XDG_CONFIG_HOME and the test mode of QStandardPaths).
    static QString FilePath();
    /// Everything remembered, each value checked.
    static RememberedDesk Read();
    /// Stores the values; false when the file could not be written.
    static bool Write(const QMap<QString, QVariant>& values);
};

} // namespace evalq74::app
