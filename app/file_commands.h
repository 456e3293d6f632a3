#pragma once

#include "app/file_dialogs.h"
#include "files/load_log.h"

#include <QObject>

#include <memory>

class QFile;
class QWidget;

namespace evalq74::config {
class ControlAccess;
struct DriverFields;
}

namespace evalq74::app {

/// The window's caption while a log is written: caption and " - logging to " the log's file
/// name; caption as it is when logName is empty.
QString CaptionWhileLogging(const QString& caption, const QString& logName);

/// File > Stop file logging's text: naming the log's file while one is written.
QString StopLoggingItemText(const QString& logName);

/// The File menu's configuration Save and Load, the register Export and the load log, with
/// their dialogs and the log's state. The window owns it, hands it its controls for each command
/// and writes the registers to the board after a Load. UI thread only.
class FileCommands : public QObject
{
    Q_OBJECT
public:
    /// Commands whose dialogs and messages belong to window.
    explicit FileCommands(QWidget& window);
    ~FileCommands() override;

    /// "Save KVXQ74 configuration".
    FileDialog SaveDialog;
    /// "Load KVXQ74 configuration file".
    FileDialog OpenDialog;
    /// "Export KVXQ74 configuration".
    FileDialog ExportDialog;
    /// "Create new log file".
    FileDialog LogDialog;

    /// Asks for a file and writes the controls' values into it, keeping its other lines.
    void Save(const evalq74::config::ControlAccess& controls);
    /// Asks for a file and puts its values into the controls; true when it did, so the caller
    /// writes the registers to the board. A file that cannot be read or holds none of the keys
    /// is told and changes nothing.
    bool Load(evalq74::config::ControlAccess& controls, const evalq74::config::DriverFields& fields);
    /// Checks the register fields, asks for a file and writes their datagrams into it.
    void Export(const evalq74::config::ControlAccess& controls);
    /// Ends a running log, asks for a file and starts logging into it.
    void StartLogging();
    /// Ends logging and closes the log.
    void StopLogging();
    /// Stops logging and closes the log if one runs, without touching the menu (window close).
    void CloseLoadLog();
    /// Writes one sample line while logging is on.
    void WriteLogSample(quint32 loadWatch, quint32 fluxTrim);

    /// A line is written for each sample.
    bool FileLogging() const { return fileLogging_; }
    /// The load log while logging is on, else null.
    const QFile* LogFile() const { return logFile_.get(); }
    /// The file name of the log being written, without its folder; empty while none is.
    QString LogName() const;

signals:
    /// Logging went on or off by a command (not by CloseLoadLog): the menu follows it.
    void loggingChanged(bool on);

private:
    QWidget& window_;
    std::unique_ptr<QFile> logFile_;
    bool fileLogging_ = false;
    files::LoadLogWriter logWriter_;
};

} // namespace evalq74::app
