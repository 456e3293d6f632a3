#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace evalq74::app {

/// Converts a "text|pattern|text|pattern" filter to Qt's name filters: one entry per pair,
/// the text with its pattern list in brackets ("*.a;*.b" becomes "*.a *.b"; "*.*" becomes "*",
/// which matches every file here, also those without a dot).
QStringList QtNameFilters(const QString& filter);

/// name with "." and extension appended when name has no extension of its own; extension may
/// start with a "." and may be empty (name then stays as it is).
QString WithDefaultExtension(const QString& name, const QString& extension);


/// A standard open or save dialog with its design settings; Execute shows it.
class FileDialog
{
public:
    /// Whether the dialog picks a file to read or a name to write.
    enum class Kind { Open, Save };

    /// Dialog options; hiding the read-only box needs no flag, as Qt's dialogs have none.
    struct Options
    {
        bool OverwritePrompt = false; ///< ask before replacing an existing file
        bool PathMustExist = false;   ///< the chosen folder must exist
        bool FileMustExist = false;   ///< the chosen file must exist
        bool Resizable = true;        ///< the dialog can be resized
    };

    /// Describes a dialog; filter is "text|pattern|..." and defaultExt may start with ".".
    FileDialog(Kind kind, QString title, QString filter, QString defaultExt, Options options);

    /// Shows the dialog modally over parent; on OK sets FileName (default extension applied)
    /// and returns true, on Cancel returns false and keeps FileName. UI thread only.
    bool Execute(QWidget* parent = nullptr);

    /// Open or save.
    Kind DialogKind;
    /// Title bar text.
    QString Title;
    /// Filter as "text|pattern" pairs.
    QString Filter;
    /// Extension added to a name typed without one.
    QString DefaultExt;
    /// The dialog's options.
    Options DialogOptions;
    /// The file chosen last (also the name the dialog starts with).
    QString FileName;
    /// The folder of the file chosen last; the dialog opens there while FileName is empty.
    QString Folder;
};

/// Answers a file dialog instead of a person: a file name for OK, nullopt for Cancel.
using FileDialogAnswerer = std::function<std::optional<QString>(const FileDialog& dialog)>;

/// Routes every FileDialog::Execute to answerer until reset with an empty function; tests
/// use it. The answer is taken as typed, so the default extension is still applied.
void SetFileDialogAnswerer(FileDialogAnswerer answerer);

} // namespace evalq74::app
