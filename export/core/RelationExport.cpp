/*
 * Turns rows of the relation table into semicolon-separated text, either line by line to a
 * callback or as UTF-8 bytes to a FileWriter. Walk and Write both run on ForEachRow, which fetches
 * the selection in pages and hands over one positioned query row at a time. Each builds its own
 * line from the same six columns, so a change of layout has to be made in both and in Header.
 * Codes become names through caches that last for one call.
 */
#include "export/core/RelationExport.h"

#include "base/FileWriter.h"
#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"

#include <QHash>
#include <QSqlQuery>

namespace {

// The columns of a line, then the order columns that continue the walk.
constexpr int KeyAt = 6;

// The names of a few codes, looked up once per export instead of once per row.
template <typename Text> class NameCache
{
public:
    explicit NameCache(std::function<Text(int)> lookup) : m_lookup(std::move(lookup)) {}
    // The reference points into the hash and may go stale at the next insertion, so it has to be
    // used up before another lookup.
    const Text& operator()(int code)
    {
        auto it = m_names.constFind(code);
        if (it == m_names.constEnd())
            it = m_names.insert(code, m_lookup(code));
        return it.value();
    }

private:
    std::function<Text(int)> m_lookup;
    QHash<int, Text> m_names;
};

// Reads the selection page by page and hands every row to row, positioned on it.
template <typename RowFn> int ForEachRow(Engine& db, const RelationSelection& s, int pageSize, RowFn&& row)
{
    // The order columns are selected again behind the six fixed ones, so that the key of a row can
    // be read from position 6 on, whatever the order is.
    const QString select =
        QStringLiteral("select Source_Type,Source_Name,Relation,Target_Type,Target_Name,Target_Descr,%1 from "
                       "QuorvaneBaseDB")
            .arg(s.order.join(QLatin1Char(',')));
    const QString order = Engine::OrderByText(s.order, false) + QStringLiteral(" limit %1").arg(pageSize);
    const int keys = static_cast<int>(s.order.size());
    QVariantList last;
    int total = 0;
    for (;;) {
        // Each page starts from the selection's own parameters, so the key values bound for the
        // page before do not pile up.
        QVariantMap params = s.params;
        QStringList conditions;
        // Without the brackets, an or in the filter would let rows past the key condition.
        if (!s.filter.isEmpty())
            conditions.append(QLatin1Char('(') + s.filter + QLatin1Char(')'));
        if (!last.isEmpty())
            conditions.append(db.KeysetCondition(s.order, last, true, false, params, QStringLiteral("xk")));
        const QString where = conditions.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" where ") + conditions.join(QLatin1String(" and "));
        QSqlQuery q = db.Execute(select + where + order, params);
        int n = 0;
        while (q.next()) {
            row(q);
            ++n;
            // Only a full page can have a successor, so the key is taken from its last row alone.
            // The order has to end in a unique column, or rows equal to this one in every order
            // column could be lost at the page change.
            if (n == pageSize) {
                last.clear();
                for (int k = 0; k < keys; ++k)
                    last.append(q.value(KeyAt + k));
            }
        }
        total += n;
        // With 5000 rows a page, 12000 rows take three reads; 10000 take three as well, the last
        // one empty, because a full page does not tell whether more follow.
        if (n < pageSize)
            return total;
    }
}

} // namespace

RelationExport::RelationExport(TDM_BDE& dm) : m_dm(dm) {}

QString RelationExport::Header(Form form)
{
    return form == Form::File
               ? QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;Target Description;")
               : QStringLiteral("Base Type;Base Name;Relation;Target Type;Target Name;Target Description");
}

RelationSelection RelationExport::TableSelection(TDM_BDE& dm)
{
    const Table& t = *dm.TableQuorvaneBaseDB;
    return {t.Filter(), t.FilterParams(), t.OrderColumns()};
}

// Takes over the table's current order but not its filter.
RelationSelection RelationExport::AllRows(TDM_BDE& dm)
{
    return {QString(), {}, dm.TableQuorvaneBaseDB->OrderColumns()};
}

int RelationExport::Walk(const RelationSelection& selection, Form form,
                         const std::function<void(const QString&)>& line)
{
    const bool file = form == Form::File;
    NameCache<QString> types(
        [this, file](int c) { return file ? m_dm.TypeShortName(c) : m_dm.TypeLongName(c); });
    NameCache<QString> relations(
        [this, file](int c) { return file ? m_dm.RelationShortName(c) : m_dm.RelationLongName(c); });
    const QChar sep = QLatin1Char(';');
    line(Header(form));
    return ForEachRow(m_dm.ParadoxDB(), selection, m_pageSize, [&](const QSqlQuery& q) {
        QString text = types(q.value(0).toInt()) + sep + q.value(1).toString() + sep +
                       relations(q.value(2).toInt()) + sep + types(q.value(3).toInt()) + sep +
                       q.value(4).toString() + sep + q.value(5).toString();
        if (file)
            text += sep;
        line(text);
    });
}

int RelationExport::Write(FileWriter& out, const RelationSelection& selection, Form form)
{
    // The lines go out in blocks of bytes; the names of codes are converted once. The file
    // form ends every line with CR LF; the clipboard form joins its lines with CR LF, as the
    // clipboard gets them.
    const bool file = form == Form::File;
    auto utf8 = [](const QString& s) { return s.toUtf8(); };
    NameCache<QByteArray> types(
        [&](int c) { return utf8(file ? m_dm.TypeShortName(c) : m_dm.TypeLongName(c)); });
    NameCache<QByteArray> relations(
        [&](int c) { return utf8(file ? m_dm.RelationShortName(c) : m_dm.RelationLongName(c)); });
    QByteArray block;
    constexpr qsizetype BlockSize = 1 << 16;
    block.reserve(BlockSize + 4096);
    auto flush = [&] {
        out.Write(block);
        // resize keeps the reserved memory for the next block, where clear would give it up.
        block.resize(0);
    };
    block += Header(form).toUtf8();
    if (file)
        block += "\r\n";
    const int rows = ForEachRow(m_dm.ParadoxDB(), selection, m_pageSize, [&](const QSqlQuery& q) {
        // Putting the line end before the row leaves none after the last one, and none at all when
        // there are no rows.
        if (!file)
            block += "\r\n";
        block += types(q.value(0).toInt());
        block += ';';
        block += q.value(1).toString().toUtf8();
        block += ';';
        block += relations(q.value(2).toInt());
        block += ';';
        block += types(q.value(3).toInt());
        block += ';';
        block += q.value(4).toString().toUtf8();
        block += ';';
        block += q.value(5).toString().toUtf8();
        if (file)
            block += ";\r\n";
        if (block.size() >= BlockSize)
            flush();
    });
    flush();
    return rows;
}

int RelationExport::WriteFile(const QString& path, const RelationSelection& selection, Form form)
{
    FileWriter out(path);
    const int rows = Write(out, selection, form);
    // Reached only when all rows went out; an exception from Write skips it, so no partly written
    // export is committed.
    out.Commit();
    return rows;
}

void RelationExport::CollectLines(const RelationSelection& selection, Form form, QStringList& lines)
{
    Walk(selection, form, [&lines](const QString& l) { lines.append(l); });
}
