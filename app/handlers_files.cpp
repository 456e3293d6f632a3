// Configuration file, register export and load log handlers.
#include "app/form_evalq74_main.h"

#include "config/register_ops.h"
#include "files/config_file.h"
#include "files/export_file.h"
#include "files/register_words.h"
#include "link/comm32.h"
#include "platform/ini_profile.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/msg_box.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPushButton>

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace evalq74::files;
namespace platform = evalq74::platform;

// The window's control of this component name (every widget's objectName is its name), so
// the key and field tables can name the controls they read and write.
QWidget* Control(TFormEvalQ74Main& form, std::string_view name)
{
    if (auto* widget = form.findChild<QWidget*>(ControlName(name)))
        return widget;
    throw std::logic_error("The window has no control " + std::string(name));
}

// A check box's 0/1, a list's item index (-1 for none) or an integer box's number.
int IntegerOf(QWidget* control)
{
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? 1 : 0;
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentIndex();
    if (auto* spin = qobject_cast<TSpinEdit*>(control))
        return spin->Value();
    throw std::logic_error("No integer control: " + control->objectName().toStdString());
}

ConfigValues ReadConfigControls(TFormEvalQ74Main& form)
{
    ConfigValues values = DefaultConfigValues();
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i) {
        QWidget* control = Control(form, ConfigKeys[i].control);
        switch (ConfigKeys[i].type) {
        case ConfigValueType::Boolean:
        case ConfigValueType::Integer:
            values[i].integer = IntegerOf(control);
            break;
        case ConfigValueType::Float:
            values[i].real = qobject_cast<TFloatSpinEdit*>(control)->Value();
            break;
        case ConfigValueType::String:
            values[i].text = qobject_cast<QComboBox*>(control)->currentText().toLocal8Bit().toStdString();
            break;
        }
    }
    return values;
}

// Puts each value into its control in key order, so the INTPOL reaction comes before the MRES
// index and the file's MRES index wins.
void ApplyConfigControls(TFormEvalQ74Main& form, const ConfigValues& values)
{
    for (std::size_t i = 0; i < ConfigKeys.size(); ++i) {
        QWidget* control = Control(form, ConfigKeys[i].control);
        const ConfigValue& value = values[i];
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(value.integer != 0); // a change runs the box's click reaction
        } else if (auto* spin = qobject_cast<TSpinEdit*>(control)) {
            spin->SetValue(value.integer);
        } else if (auto* decimal = qobject_cast<TFloatSpinEdit*>(control)) {
            decimal->SetValue(value.real); // a change of its text runs EditRSenseChange
        } else if (auto* list = qobject_cast<QComboBox*>(control); list && list->isEditable()) {
            list->setEditText(QString::fromLocal8Bit(value.text));
            form.CbMotorFullStepsChange(list);
        } else if (list) {
            // An index outside the list is limited to it, like a spin box's value, rather than
            // leaving the list empty for the next Set to send as -1. Setting an index from code
            // runs no handler, so the clock list's click does not reach the board.
            list->setCurrentIndex(qBound(0, value.integer, list->count() - 1));
        }
    }
}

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
    StoreConfig(document, ReadConfigControls(*this));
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
    ApplyConfigControls(*this, LoadConfig(document));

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
    RegisterFieldValues values{};
    for (std::size_t i = 0; i < ParameterMap.size(); ++i)
        values[i] = IntegerOf(Control(*this, ParameterMap[i].control));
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
