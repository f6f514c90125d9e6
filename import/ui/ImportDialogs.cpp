/*
 * Asks the user which files to import or export and whether to go on with a database on a
 * non-local drive. Each file dialog is prepared by StartDialogAtSetting from a remembered path
 * before it opens. The two label choosers write their result back to one shared setting, so an
 * export starts where the last import was and the reverse; the relation chooser only reads its
 * setting. No state is kept here between calls: the flags and forms live with the callers and are
 * passed by reference.
 */
#include "import/ui/ImportDialogs.h"

#include "base/Dialogs.h"
#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "import/core/RelationImporter.h"

#include <QFileInfo>

// For a remembered data/rel.v2.csv the directory is the absolute path of data and the name is
// rel.v2.csv, or rel.v2 without the extension, since completeBaseName cuts at the last dot only.
// With nothing remembered the options stay as the caller set them.
void TImportDialogs::StartDialogAtSetting(FileDialogOptions& options, const QString& setting,
                                          bool withExtension)
{
    const QString last = ReadSetting(setting);
    if (last.isEmpty())
        return;
    const QFileInfo info(last);
    options.directory = info.absolutePath();
    options.fileName = withExtension ? info.fileName() : info.completeBaseName();
}

QStringList TImportDialogs::ChooseRelationFiles()
{
    bool unused = false;
    return chooseRelationFiles(QString(), unused);
}

QStringList TImportDialogs::ChooseRelationFiles(bool& replaceSources)
{
    return chooseRelationFiles(QStringLiteral("Replace the relations of the sources in these files"),
                               replaceSources);
}

// checked is written only when the dialog is accepted. After a cancel it keeps the caller's value,
// so the caller should initialise it.
QStringList TImportDialogs::chooseRelationFiles(const QString& checkBox, bool& checked)
{
    FileDialogOptions options;
    options.checkBoxText = checkBox;
    options.title = QStringLiteral("Search for an importable CSV file");
    options.filter = QStringLiteral("CSV files(*.csv)");
    options.defaultSuffix = QStringLiteral("csv");
    options.allowMultiple = true;
    StartDialogAtSetting(options, QLatin1String(Setting::LastImportedFile), true);
    const FileDialogResult result = Dialogs::Current().OpenFile(options);
    if (!result.accepted)
        return {};
    checked = result.checked;
    return result.files;
}

void TImportDialogs::CheckImportTarget(const QString& databaseDir, bool& networkWarned, MessageSink& messages)
{
    // The flag is tested first, so once the user has chosen Ignore the drive is not examined
    // again.
    if (networkWarned || !IsNonLocalImportTarget(databaseDir))
        return;
    const QString text = QStringLiteral("You are going to import into a database on a non-local drive. This "
                                        "\r\ncan cause decreased performance, "
                                        "especially when loading \r\nlarge amount of data. In this case "
                                        "consider importing into a \r\ntemporary "
                                        "loacal database, and later move it to any final network "
                                        "\r\nlocation.\r\n\r\nWhen using network databases "
                                        "with the intent of changing their \r\ncontent, you should also read "
                                        "carefully the description of the "
                                        "\r\nPDOXUSRLocation parameter in the Quorvane.ini file. This can "
                                        "\r\nbe found in the same directory as "
                                        "Quorvane.exe");
    // Only Ignore lets the import go on; every other answer falls through to the abort below.
    if (Dialogs::Current().Message(text, MsgIcon::Warning, MsgButton::Abort | MsgButton::Ignore) ==
        MsgButton::Ignore) {
        networkWarned = true;
        return;
    }
    messages.ShowError(QStringLiteral("Importing into a database cancelled due to \"Network file\" warning "),
                       false);
    // A plain return would let the caller carry on with the import. networkWarned is still false
    // here, so the next attempt asks again.
    throw ESilentAbort();
}

QString TImportDialogs::ChooseLabelFileToImport()
{
    FileDialogOptions options;
    options.title = QStringLiteral("Search for an importable CSV or SQL file");
    options.filter = QStringLiteral("Importable files(*.csv *.sql)");
    options.defaultSuffix = QStringLiteral("csv");
    StartDialogAtSetting(options, QLatin1String(Setting::LastLabeFile), true);
    const FileDialogResult result = Dialogs::Current().OpenFile(options);
    if (!result.accepted || result.files.isEmpty())
        return {};
    // Written only after a choice, so a cancelled dialog leaves the remembered path alone.
    WriteSetting(QLatin1String(Setting::LastLabeFile), result.file());
    return result.file();
}

QString TImportDialogs::ChooseLabelFileToExport(LabelMaintenance::FileForm& form)
{
    FileDialogOptions options;
    options.title = QStringLiteral("Specify export file name");
    options.filter = QStringLiteral("CSV files(*.csv);;SQL files(*.SQL *.sql)");
    options.filterIndex = 0;
    options.defaultSuffix = QStringLiteral("csv");
    options.filterSuffixes = {QStringLiteral("csv"), QStringLiteral("sql")};
    options.overwritePrompt = true;
    // The name is offered without its extension: after labels.csv the dialog shows labels, and the
    // extension can come from the type picked this time.
    StartDialogAtSetting(options, QLatin1String(Setting::LastLabeFile), false);
    const FileDialogResult result = Dialogs::Current().SaveFile(options);
    if (!result.accepted || result.files.isEmpty())
        return {};
    // Index 1 is the SQL entry of the filter list above; any other index counts as CSV. form is
    // left untouched on a cancel.
    form = result.filterIndex == 1 ? LabelMaintenance::FileForm::Sql : LabelMaintenance::FileForm::Csv;
    // A name typed without extension gets the one of the chosen type, so that a later import
    // reads the file in the form it was written in.
    QString file = result.file();
    // With the SQL type chosen, labels becomes labels.sql, and that completed name is both
    // remembered and returned.
    if (QFileInfo(file).suffix().isEmpty())
        file += form == LabelMaintenance::FileForm::Sql ? QStringLiteral(".sql") : QStringLiteral(".csv");
    WriteSetting(QLatin1String(Setting::LastLabeFile), file);
    return file;
}
