#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class FileWriter;
class TDM_BDE;

// The relation rows an export reads: a condition on the relation table with its bound values
// (empty: every row) and the order, whose last column makes it unique (the row key).
struct RelationSelection
{
    QString filter;
    QVariantMap params;
    QStringList order;
};

// "Export relations" and "Copy relations to clipboard": the relation rows of a selection in its
// order, as a relation file in the import format (short names, a trailing separator) or as the
// clipboard text (long names). The rows are read page by page, each page continuing after the
// key of the one before, so that an export of any size holds one page in memory.
class RelationExport
{
public:
    enum class Form
    {
        File,
        Clipboard
    };

    explicit RelationExport(TDM_BDE& dm);

    static QString Header(Form form);
    // What the content window shows: the filter and the order of the data module's relation
    // table.
    static RelationSelection TableSelection(TDM_BDE& dm);
    // Every row of the selection in its order and filter, without any condition.
    static RelationSelection AllRows(TDM_BDE& dm);

    // Calls line with the header, then with the line of every row. Returns the rows passed.
    int Walk(const RelationSelection& selection, Form form, const std::function<void(const QString&)>& line);
    // Writes the header and the rows as UTF-8: in the file form each line ended by CR LF, in
    // the clipboard form joined by CR LF as the clipboard text. Returns the rows written.
    int Write(FileWriter& out, const RelationSelection& selection, Form form);
    // Creates or replaces the file through a FileWriter; raises EQuorvaneError naming the file
    // when it cannot be written, leaving the file as it was.
    int WriteFile(const QString& path, const RelationSelection& selection, Form form = Form::File);
    // Appends the header and the lines to lines as they are read: a failure part-way leaves the
    // lines read before it.
    void CollectLines(const RelationSelection& selection, Form form, QStringList& lines);

    void SetPageSize(int rows) { m_pageSize = rows < 1 ? 1 : rows; }
    int PageSize() const { return m_pageSize; }

private:
    TDM_BDE& m_dm;
    int m_pageSize = 5000;
};
