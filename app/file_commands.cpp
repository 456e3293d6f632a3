#include "app/file_commands.h"

#include "config/control_access.h"
#include "config/driver_fields.h"
#include "files/config_controls.h"
#include "files/config_file.h"
#include "files/export_file.h"
#include "files/register_words.h"
#include "platform/file_name.h"
#include "platform/file_write.h"
#include "platform/ini_profile.h"
#include "ui/msg_box.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

#include <string>
#include <string_view>

#include <unistd.h>

using namespace evalq74::config;

namespace evalq74::app {

namespace {

using namespace evalq74::files;

const QString FilterConfiguration = QStringLiteral("KVXQ74 configuration files (*.Q74)|*.Q74|All files (*.*)|*.*");
constexpr FileDialog::Options SaveOptions{.OverwritePrompt = true, .PathMustExist = true, .FileMustExist = false, .Resizable = true};
constexpr FileDialog::Options OpenOptions{.OverwritePrompt = false, .PathMustExist = true, .FileMustExist = true, .Resizable = true};

void ShowError(const QString& text)
{
    ShowMessageDialog(text, MessageKind::Error, MessageButtons{MessageButton::OK}, 0);
}

QString Reason(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

std::string Bytes(const QString& path)
{
    return platform::FileNameBytes(path.toStdU16String());
}

} // namespace

FileCommands::FileCommands(QWidget& window)
    : SaveDialog(FileDialog::Kind::Save, QStringLiteral("Save KVXQ74 configuration"), FilterConfiguration, QStringLiteral("Q74"), SaveOptions)
    , OpenDialog(FileDialog::Kind::Open, QStringLiteral("Load KVXQ74 configuration file"), FilterConfiguration, QStringLiteral("Q74"), OpenOptions)
    , ExportDialog(FileDialog::Kind::Save, QStringLiteral("Export KVXQ74 configuration"), QStringLiteral("C files (*.c)|*.c|All files (*.*)|*.*"), QStringLiteral("c"), SaveOptions)
    , LogDialog(FileDialog::Kind::Save, QStringLiteral("Create new log file"), QStringLiteral("Log files (*.log)|*.log|All files (*.*)|*.*"), QStringLiteral(".log"), SaveOptions)
    , window_(window)
{
}

FileCommands::~FileCommands()
{
    CloseLoadLog();
}

void FileCommands::Save(const ControlAccess& controls)
{
    if (!SaveDialog.Execute(&window_))
        return;
    const QString path = SaveDialog.FileName;
    const std::string file = Bytes(path);

    platform::IniDocument document;
    if (const auto error = platform::ReadIniFile(file, document);
        error && error != std::errc::no_such_file_or_directory) {
        // Writing without the file's own lines would lose them.
        ShowError(QStringLiteral("The configuration file %1 could not be read to update it: %2.").arg(path, Reason(error)));
        return;
    }
    StoreConfig(document, ReadConfigControls(controls));
    if (const auto error = platform::WriteIniFile(file, document))
        ShowError(FileWriteErrorText(path, error));
}

bool FileCommands::Load(ControlAccess& controls, const DriverFields& fields)
{
    if (!OpenDialog.Execute(&window_))
        return false;
    // A file that could not be read is no file without keys: taking it for one would reset every
    // control and send the defaults to the board.
    platform::IniDocument document;
    if (const auto error = platform::ReadIniFile(Bytes(OpenDialog.FileName), document)) {
        ShowError(QStringLiteral("The configuration file %1 could not be read: %2.").arg(OpenDialog.FileName, Reason(error)));
        return false;
    }
    if (ConfigFileProblem(document, ConfigUse::Window)) {
        ShowError(QStringLiteral("The file %1 holds no configuration: none of the configuration file's keys is in it.")
                      .arg(OpenDialog.FileName));
        return false;
    }
    ApplyConfigControls(controls, LoadConfig(document), fields);
    return true;
}

void FileCommands::Export(const ControlAccess& controls)
{
    const RegisterFieldValues values = ReadRegisterFields(controls);
    // Checked before a name is asked for: a field without a value would only be guessed at.
    if (const auto message = UnfitFieldMessage(values)) {
        ShowError(QString::fromStdString(*message));
        return;
    }
    if (!ExportDialog.Execute(&window_))
        return;

    const QByteArray created = ExportCreationDate(QDateTime::currentDateTime(), QLocale::system()).toLocal8Bit();
    const std::string text = ExportFileText(PackRegisters(values), std::string_view(created.constData(), created.size()));
    if (const auto error = WriteExportFile(ExportDialog.FileName, text))
        ShowError(FileWriteErrorText(ExportDialog.FileName, error));
}

QString CaptionWhileLogging(const QString& caption, const QString& logName)
{
    return logName.isEmpty() ? caption : caption + QStringLiteral(" - logging to ") + logName;
}

QString StopLoggingItemText(const QString& logName)
{
    QString text = QStringLiteral("St&op file logging");
    if (!logName.isEmpty())
        text += QStringLiteral(" to ") + QString(logName).replace(u'&', QStringLiteral("&&"));
    return text;
}

QString FileCommands::LogName() const
{
    return fileLogging_ && logFile_ ? QFileInfo(LogDialog.FileName).fileName() : QString();
}

void FileCommands::StartLogging()
{
    fileLogging_ = false;
    if (logFile_) {
        // Only reachable when Start is used while a log runs: that log ends whole first.
        CloseLoadLog();
        emit loggingChanged(false);
    }
    if (!LogDialog.Execute(&window_))
        return;

    std::error_code error;
    const int fd = platform::CreateStreamFile(Bytes(LogDialog.FileName), error);
    if (fd < 0) {
        // A log that cannot be created stays off without a word; a pipe or device given for
        // one is told, as it is no file to log into.
        if (error == platform::FileError::NotRegularFile)
            ShowError(FileWriteErrorText(LogDialog.FileName, error));
        return;
    }
    // Unbuffered: the log writer is the buffer, so the file sees whole blocks and nothing is copied twice.
    auto file = std::make_unique<QFile>(LogDialog.FileName);
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    if (!logWriter_.Start(file.get()))
        return;
    logFile_ = std::move(file);
    fileLogging_ = true;
    emit loggingChanged(true);
}

void FileCommands::StopLogging()
{
    fileLogging_ = false;
    emit loggingChanged(false);
    CloseLoadLog();
}

void FileCommands::CloseLoadLog()
{
    fileLogging_ = false;
    if (!logFile_)
        return;
    // The log reports no errors; what could not be written is lost.
    (void)logWriter_.Finish();
    logFile_->close();
    logFile_.reset();
}

void FileCommands::WriteLogSample(quint32 loadWatch, quint32 fluxTrim)
{
    if (!fileLogging_ || logWriter_.WriteSample(loadWatch, fluxTrim))
        return;
    // A log that lost lines is no record any more: it ends as Stop ends it, and the user is told
    // once the poll reply that brought the sample has been handled.
    const QString message = FileWriteErrorText(LogDialog.FileName, logFile_->errorString());
    StopLogging();
    QMetaObject::invokeMethod(this, [message] { ShowError(message); }, Qt::QueuedConnection);
}

} // namespace evalq74::app
