// Configuration file, register export and load log handlers.
#include "app/form_evalq74_main.h"

#include "app/window_controls.h"
#include "files/config_controls.h"
#include "files/config_file.h"
#include "files/export_file.h"
#include "files/register_words.h"
#include "link/comm32.h"
#include "platform/ini_profile.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPushButton>

#include <string>
#include <string_view>

namespace {

using namespace evalq74::files;
namespace platform = evalq74::platform;

void ShowError(const QString& text)
{
    ShowMessageDialog(text, MessageKind::Error, MessageButtons{MessageButton::OK}, 0);
}

QString Reason(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

} // namespace

void TFormEvalQ74Main::ItemFileSaveClick(QObject*)
{
    if (!SaveDialog.Execute(this))
        return;
    const QString path = SaveDialog.FileName;
    const std::string file = QFile::encodeName(path).toStdString();

    platform::IniDocument document;
    if (const auto error = platform::ReadIniFile(file, document);
        error && error != std::errc::no_such_file_or_directory) {
        // Writing without the file's own lines would lose them.
        ShowError(QStringLiteral("The configuration file %1 could not be read to update it: %2.").arg(path, Reason(error)));
        return;
    }
    StoreConfig(document, ReadConfigControls(WindowControls(*this)));
    if (const auto error = platform::WriteIniFile(file, document))
        ShowError(QStringLiteral("The configuration file %1 could not be written: %2.").arg(path, Reason(error)));
}

void TFormEvalQ74Main::ItemFileLoadClick(QObject*)
{
    if (!OpenDialog.Execute(this))
        return;
    // A file that cannot be read holds no keys: every control gets its default.
    platform::IniDocument document;
    (void)platform::ReadIniFile(QFile::encodeName(OpenDialog.FileName).toStdString(), document);
    WindowControls controls(*this);
    ApplyConfigControls(controls, LoadConfig(document), WindowDriverFields(*this));

    if (Comm32 != nullptr && Comm32->Enabled()) {
        BtnDrvCtrlSetClick(BtnDrvCtrlSet);
        BtnChopConfSetClick(BtnChopConfSet);
        BtnFtConfSetClick(BtnFtConfSet);
        BtnLWSConfSetClick(BtnLWSConfSet);
        BtnDrvConfSetClick(BtnDrvConfSet);
    }
}

void TFormEvalQ74Main::ItemFileExportClick(QObject*)
{
    const RegisterFieldValues values = ReadRegisterFields(WindowControls(*this));
    // Checked before a name is asked for: a field without a value would only be guessed at.
    if (const auto message = UnfitFieldMessage(values)) {
        ShowError(QString::fromStdString(*message));
        return;
    }
    if (!ExportDialog.Execute(this))
        return;

    const QByteArray created = ExportCreationDate(QDateTime::currentDateTime(), QLocale::system()).toLocal8Bit();
    const std::string text = ExportFileText(PackRegisters(values), std::string_view(created.constData(), created.size()));
    if (!WriteExportFile(ExportDialog.FileName, text))
        ShowError(QStringLiteral("File write error!"));
}

void TFormEvalQ74Main::ItemFileStartLoggingClick(QObject*)
{
    FileLogging = false;
    if (LogFile) {
        // Only reachable when Start is used while a log runs: that log ends whole first.
        CloseLoadLog();
        ItemFileStartLogging->setEnabled(true);
        ItemFileStopLogging->setEnabled(false);
    }
    if (!LogDialog.Execute(this))
        return;

    // Unbuffered: LogWriter is the buffer, so the file sees whole blocks and nothing is copied twice.
    auto file = std::make_unique<QFile>(LogDialog.FileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return;
    if (!LogWriter.Start(file.get()))
        return;
    LogFile = std::move(file);
    FileLogging = true;
    ItemFileStartLogging->setEnabled(false);
    ItemFileStopLogging->setEnabled(true);
}

void TFormEvalQ74Main::ItemFileStopLoggingClick(QObject*)
{
    FileLogging = false;
    ItemFileStartLogging->setEnabled(true);
    ItemFileStopLogging->setEnabled(false);
    CloseLoadLog();
}

void TFormEvalQ74Main::CloseLoadLog()
{
    FileLogging = false;
    if (!LogFile)
        return;
    // The log reports no errors; what could not be written is lost.
    (void)LogWriter.Finish();
    LogFile->close();
    LogFile.reset();
}

void TFormEvalQ74Main::WriteLogSample(quint32 loadWatch, quint32 fluxTrim)
{
    if (FileLogging)
        LogWriter.WriteSample(loadWatch, fluxTrim);
}
