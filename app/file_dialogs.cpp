/*
 * Turns a dialog description into a running Qt file dialog and records the chosen name. Execute
 * takes its answer from the process-wide answerer when one is set, otherwise from a QFileDialog
 * whose filters come from QtNameFilters. Both routes then share the same ending: an empty answer
 * counts as Cancel, and an accepted name gets its default extension before FileName and Folder are
 * updated.
 */
#include "app/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace evalq74::app {

namespace {

FileDialogAnswerer& answerer()
{
    // Built on the first call, so it is ready even when used during another file's static
    // initialisation.
    static FileDialogAnswerer instance;
    return instance;
}

} // namespace

QStringList QtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Steps over text and pattern pairs; a last part without a partner is dropped. For example
    // "Logs (*.txt)|*.txt;*.csv" gives the single entry "Logs (*.txt *.csv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            patterns << (p == u"*.*" ? QStringLiteral("*") : p);
        }
        // The shown text often repeats its patterns in brackets; Qt reads the patterns from
        // there, so the bracket is rebuilt from the pattern part.
        static const QRegularExpression trailingBracket(QStringLiteral("\\s*\\([^()]*\\)$"));
        text.remove(trailingBracket);
        result << QStringLiteral("%1 (%2)").arg(text, patterns.join(u' '));
    }
    return result;
}

QString WithDefaultExtension(const QString& name, const QString& extension)
{
    QString ext = extension;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    // Whatever follows the last dot counts as an extension: with "txt", "run" becomes "run.txt"
    // but "run.v2" stays.
    if (name.isEmpty() || ext.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + u'.' + ext;
}

void SetFileDialogAnswerer(FileDialogAnswerer newAnswerer)
{
    answerer() = std::move(newAnswerer);
}


FileDialog::FileDialog(Kind kind, QString title, QString filter, QString defaultExt, Options options)
    : DialogKind(kind)
    , Title(std::move(title))
    , Filter(std::move(filter))
    , DefaultExt(std::move(defaultExt))
    , DialogOptions(options)
{
}

bool FileDialog::Execute(QWidget* parent)
{
    std::optional<QString> chosen;
    if (answerer()) {
        chosen = answerer()(*this);
    } else {
        QFileDialog dialog(parent, Title);
        dialog.setAcceptMode(DialogKind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(DialogOptions.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilters(evalq74::app::QtNameFilters(Filter));
        dialog.setDefaultSuffix(DefaultExt);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !DialogOptions.OverwritePrompt);
        dialog.setSizeGripEnabled(DialogOptions.Resizable);
        // A remembered file name takes precedence over the remembered folder.
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        else if (!Folder.isEmpty())
            dialog.setDirectory(Folder);
        // A refused name shows the same dialog again with its settings kept; Cancel ends the loop
        // with chosen still unset.
        while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const QString name = dialog.selectedFiles().constFirst();
            // Qt's own dialog lets a missing folder through in save mode; refuse it as the
            // option asks and let the user choose again.
            if (DialogOptions.PathMustExist && !QFileInfo(name).absoluteDir().exists())
                continue;
            chosen = name;
            break;
        }
    }
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = evalq74::app::WithDefaultExtension(*chosen, DefaultExt);
    // Taken from the completed name; a relative one is resolved against the current directory.
    Folder = QFileInfo(FileName).absolutePath();
    return true;
}

} // namespace evalq74::app
