#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

class Engine;
class MessageSink;
class TDM_BDE;

// The label tables Type_Code and Relation_Code: the readable names and view membership the
// analyst gives types and relations, applied to Types_LDB and Relations_LDB, and label files
// in CSV and SQL form for reuse across repositories. The label window and the command line
// tool both run these.
class LabelMaintenance
{
public:
    enum class Page
    {
        Types,
        Relations
    };
    enum class FileForm
    {
        Csv,
        Sql
    };

    explicit LabelMaintenance(TDM_BDE& dm);

    // Showing the window: every type and relation without a label gets one (long name equal
    // to the short name, types in the first three views, reverse name "<name> by"). Returns
    // the new names; when there are any, the sink shows "New types or relations forund:" with
    // them, separated by commas, each once. With storedWords (the words one import stored) the
    // message names only those: the others came from another user's work.
    QStringList AddMissingLabels(MessageSink* messages = nullptr, const QStringList* storedWords = nullptr);

    // Apply: labels to Types_LDB and Relations_LDB by short name, types in no view put into
    // the first three, the base/target use of every type recomputed, the lookups reloaded.
    // afterApply runs last (the windows empty their own type lists there).
    void Apply();
    std::function<void()> afterApply;

    // Reads a label file into the table of the page: ".sql" (any case) is the SQL form, else
    // CSV with a header line. Each line is stored on its own; a failing line is counted and
    // skipped. Blank lines are not records.
    struct ImportResult
    {
        int failed = 0;
        int processed = 0;
    };
    ImportResult ImportLabelFile(const QString& path, Page page);
    // "%d of %d records were duplicates and ignored" when any line failed.
    static QString ImportReport(const ImportResult& result);
    // Imports and reports through the sink (ShowError, going on) as the window does.
    ImportResult ImportLabelFile(const QString& path, Page page, MessageSink& messages);

    // Writes the page's table in the form. Raises EQuorvaneError naming the file.
    void ExportLabelFile(const QString& path, Page page, FileForm form);
    // The file's text as ExportLabelFile writes it.
    QString ExportText(Page page, FileForm form);

    // "Clear table contents": empties the page's table without asking.
    void ClearTable(Page page);

    // The navigator's insert: the values a new row of the page's table starts with (empty
    // names; a type in the first three views, an empty reverse name), by column name ...
    static QVariantMap NewRowValues(Page page);
    // ... and its post: stores the row when its short name is not blank (false, and nothing
    // stored, otherwise). Raises EQuorvaneError ("Key violation") for a short name that has
    // a label already.
    bool InsertNewRow(Page page, const QVariantMap& values);
    // The navigator's delete: the row of the page's table whose row key (Engine::RowKeyColumn)
    // holds rowKey.
    void DeleteRow(Page page, const QVariant& rowKey);

    // The SQL form of one row ("insert into Type_Code (...) values (...)").
    static QString SqlLiteral(const QString& text);
    // A line of an SQL label file as a row of the page's table: it must be one INSERT into
    // that table naming its columns, with string, integer or null values. nullopt otherwise.
    struct ParsedInsert
    {
        QStringList columns;
        QVariantList values;
    };
    static std::optional<ParsedInsert> ParseInsert(const QString& line, Page page);
    // A line of a CSV label file as the values of the page's columns, in their order: missing
    // layer flags are 0, commas and double quotes read as blanks. Raises EQuorvaneError for a
    // layer flag that is not a number.
    static QVariantList CsvLabelValues(const QString& line, Page page);

private:
    void insertRow(Page page, const QStringList& columns, const QVariantList& values);

    TDM_BDE& m_dm;
    Engine& m_db;
};
