#pragma once

#include "import/core/LabelMaintenance.h"

#include <QString>
#include <QStringList>

class MessageSink;
struct FileDialogOptions;

// The questions and file dialogs around an import, asked through the dialog seam: the main
// window's import command, the content window and the label window ask here and hand the
// answers to the import and label classes.
class TImportDialogs
{
public:
    // A file dialog starts in the directory of the file a setting remembers, with its name
    // (without its extension unless withExtension).
    static void StartDialogAtSetting(FileDialogOptions& options, const QString& setting, bool withExtension);

    // Relation files chosen in the open dialog ("Search for an importable CSV file"),
    // starting at "LastImportedFile". Empty when cancelled.
    static QStringList ChooseRelationFiles();
    // The same with the check box "Replace the relations of the sources in these files",
    // whose state goes to replaceSources.
    static QStringList ChooseRelationFiles(bool& replaceSources);

    // Before importing into a repository on a non-local drive: asks once (Abort or Ignore) and
    // remembers Ignore in networkWarned. On Abort the message sink ends the caller's operation.
    static void CheckImportTarget(const QString& databaseDir, bool& networkWarned, MessageSink& messages);

    // The label window's import and export files (start from and write "LastLabeFile").
    // Empty when cancelled; the export dialog's filter chooses the form.
    static QString ChooseLabelFileToImport();
    static QString ChooseLabelFileToExport(LabelMaintenance::FileForm& form);

private:
    static QStringList chooseRelationFiles(const QString& checkBox, bool& checked);
};
