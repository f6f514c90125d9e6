/*
 * Keeps the editable label tables Type_Code and Relation_Code and carries their texts and flags
 * over to Types_LDB and Relations_LDB. Names that came in with an import first get a default label
 * row; labels are then edited, imported from or exported to CSV or SQL text, and take effect in
 * the other two tables when Apply runs. File import and single new rows both end in insertRow,
 * which refuses a second label for a short name. The SQL form of an export is what ParseInsert
 * reads back, so a change to one needs the matching change to the other.
 */
#include "import/core/LabelMaintenance.h"

#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "store/BDE_Data.h"
#include "store/BatchTransaction.h"
#include "store/Engine.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The order carries meaning: the first column is the key insertRow tests for duplicates, and a CSV
// field belongs to the column at the same position. Names beginning with isLayer are read as
// numbers, the others as text.
const QStringList kTypeColumns{QStringLiteral("type_short"), QStringLiteral("type_long"),
                               QStringLiteral("isLayer1"),   QStringLiteral("isLayer2"),
                               QStringLiteral("isLayer3"),   QStringLiteral("isLayer4")};
const QStringList kRelationColumns{QStringLiteral("rel_short"), QStringLiteral("rel_long"),
                                   QStringLiteral("rev_rel_long")};

const QStringList& ColumnsOf(LabelMaintenance::Page page)
{
    return page == LabelMaintenance::Page::Types ? kTypeColumns : kRelationColumns;
}

QString TableOf(LabelMaintenance::Page page)
{
    return page == LabelMaintenance::Page::Types ? QStringLiteral("Type_Code")
                                                 : QStringLiteral("Relation_Code");
}

// A layer flag as the label files write it: "0" followed by the stored value.
QString FlagText(const QVariant& v)
{
    // A stored 1 gives "01" and a null gives "0" alone. Both import forms read "01" back as 1.
    return QStringLiteral("0") + (v.isNull() ? QString() : QString::number(v.toInt()));
}

// A null flag counts as 0, so Apply binds a number for each layer.
int FlagValue(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}

// A small reader for the one statement shape an SQL label file may hold.
class InsertReader
{
public:
    explicit InsertReader(const QString& text) : m_s(text) {}

    // Everything up to character 32 is a blank, so tabs and a stray carriage return at the end of
    // a line do not count as content.
    void SkipBlanks()
    {
        while (m_i < m_s.size() && m_s.at(m_i).unicode() <= 32)
            ++m_i;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_i >= m_s.size();
    }
    // Consumes the character only when it matches. On a miss only blanks have been passed, so the
    // caller can test for another symbol at the same place, as the comma loops of ParseInsert do
    // before they ask for the closing bracket.
    bool Symbol(QChar c)
    {
        SkipBlanks();
        if (m_i < m_s.size() && m_s.at(m_i) == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    // Takes ASCII letters, digits, underscore and dot; the dot lets "Type_Code.DB" come out as one
    // word. Returns an empty text when none stands here, which ParseInsert then refuses because it
    // matches no table or column.
    QString Identifier()
    {
        SkipBlanks();
        const qsizetype start = m_i;
        while (m_i < m_s.size() &&
               (m_s.at(m_i).isLetterOrNumber() || m_s.at(m_i) == QLatin1Char('_') ||
                m_s.at(m_i) == QLatin1Char('.')) &&
               m_s.at(m_i).unicode() < 128)
            ++m_i;
        return m_s.mid(start, m_i - start);
    }
    // Compares the whole word, so "nullable" is not taken for null. On a mismatch the position
    // goes back, which lets Value try null first and then read a number from the same character.
    bool Keyword(const char* word)
    {
        const qsizetype save = m_i;
        if (Identifier().compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
        m_i = save;
        return false;
    }
    // A string literal, an integer or null; false for anything else.
    bool Value(QVariant& value)
    {
        SkipBlanks();
        if (m_i >= m_s.size())
            return false;
        if (m_s.at(m_i) == QLatin1Char('\'')) {
            QString text;
            // Two apostrophes in a row stand for one in the text, and a single one ends it:
            // 'it''s' gives it's. The extra step over the second apostrophe keeps it from being
            // taken as the end.
            for (++m_i; m_i < m_s.size(); ++m_i) {
                if (m_s.at(m_i) == QLatin1Char('\'')) {
                    if (m_i + 1 < m_s.size() && m_s.at(m_i + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        ++m_i;
                        continue;
                    }
                    ++m_i;
                    value = text;
                    return true;
                }
                text += m_s.at(m_i);
            }
            return false; // unterminated
        }
        if (Keyword("null")) {
            value = QVariant();
            return true;
        }
        // An optional sign and digits. A lone sign, no digit at all or a number too large for int
        // makes toInt fail. In "12x" the 12 is accepted and the x is left for the caller, whose
        // next Symbol test fails.
        const qsizetype start = m_i;
        if (m_s.at(m_i) == QLatin1Char('-') || m_s.at(m_i) == QLatin1Char('+'))
            ++m_i;
        while (m_i < m_s.size() && m_s.at(m_i) >= QLatin1Char('0') && m_s.at(m_i) <= QLatin1Char('9'))
            ++m_i;
        bool ok = false;
        const int number = m_s.mid(start, m_i - start).toInt(&ok);
        if (!ok)
            return false;
        value = number;
        return true;
    }

private:
    QString m_s;
    qsizetype m_i = 0;
};

} // namespace

LabelMaintenance::LabelMaintenance(TDM_BDE& dm) : m_dm(dm), m_db(dm.ParadoxDB()) {}

// Returns the names that got a row, types first, in the order of their codes. A word new both as
// type and as relation is in the result twice but in the warning once. storedWords narrows only
// the warning, never the rows added or the result; without it all added names are listed.
QStringList LabelMaintenance::AddMissingLabels(MessageSink* messages, const QStringList* storedWords)
{
    QStringList added;
    // Under the write lock from the first read to the last row: two imports ending together
    // would otherwise both find a new name unlabelled and both give it a row.
    BatchTransaction write(m_db);
    // Short names of the code table without a row of that name in the label table get one.
    const auto addMissing = [&](const QString& labelsSql, const QString& namesSql, const QString& insertSql) {
        QSet<QString> labelled;
        for (const QSqlRecord& r : m_db.SelectAll(labelsSql))
            labelled.insert(r.value(0).toString());
        for (const QSqlRecord& r : m_db.SelectAll(namesSql)) {
            const QString name = RelationFile::AsciiUpper(r.value(0).toString());
            if (name.isEmpty() || labelled.contains(name))
                continue;
            // Marked as labelled at once, so names that differ only in the case of ASCII letters,
            // such as Call and CALL, get one row between them.
            labelled.insert(name);
            added.append(name);
            // The parameter is named type_short for both tables because this one call serves both
            // statements. For a relation CALL it fills the short and long name with CALL and the
            // reverse name with "CALL by".
            m_db.Exec(insertSql, {{QStringLiteral("type_short"), name}});
        }
    };
    addMissing(
        QStringLiteral("select type_short from Type_Code"),
        QStringLiteral("select Type_SName from Types_LDB order by Type_Code"),
        QStringLiteral("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                       "values (:type_short,:type_short,1,1,1,0) "));
    addMissing(QStringLiteral("select rel_short from Relation_Code"),
               QStringLiteral("select Relation_SName from Relations_LDB order by Relation_Code"),
               QStringLiteral("insert into Relation_Code (rel_short,rel_long,rev_rel_long) "
                              "values (:type_short,:type_short,:type_short || ' by') "));
    // Committed before the warning goes out, so the message is shown with the new rows already
    // stored.
    write.Commit();
    // A type and a relation of the same word are one word to the reader.
    QStringList listed;
    for (const QString& name : std::as_const(added))
        if (!listed.contains(name) && (!storedWords || storedWords->contains(name, Qt::CaseInsensitive)))
            listed.append(name);
    if (!listed.isEmpty() && messages)
        messages->ShowWarning(QStringLiteral("New types or relations forund:") +
                              listed.join(QLatin1Char(',')));
    return added;
}

// Copies the labels to the tables the rest of the program reads, works out anew which types occur
// as source or target, and then reloads what was derived from them.
void LabelMaintenance::Apply()
{
    // The label table is closed around the update and opened again only if it was open before, so
    // it then reads the changed flags.
    Table* labels = m_dm.TablType_Code;
    const bool wasOpen = labels && labels->Active();
    if (wasOpen)
        labels->Close();
    // A type with all four flags at 0 gets 1,1,1,0, the same defaults AddMissingLabels and
    // NewRowValues give. This must come before the loop below, which copies the flags on.
    m_db.Exec(
        QStringLiteral("Update Type_Code set isLayer1 = 1,isLayer2 = 1,isLayer3 = 1,isLayer4 = 0  where "
                       "isLayer1 = 0 and  isLayer2 = 0  and isLayer3 = 0  and isLayer4 = 0 "));
    if (wasOpen)
        labels->Open();

    {
        BatchTransaction batch(m_db);
        for (const QSqlRecord& r : m_db.SelectAll(QStringLiteral(
                 "select type_short, type_long, isLayer1, isLayer2, isLayer3, isLayer4 from Type_Code"))) {
            // The short name is upper-cased before the match, so the label "call" reaches the type
            // stored as CALL. A label without a matching type changes nothing.
            m_db.Exec(
                QStringLiteral("Update Types_LDB  set Type_LName = :Type_LName     ,isLayer1 = :isLayer1     "
                               ",isLayer2 = :isLayer2     ,isLayer3 = :isLayer3     ,isLayer4 = :isLayer4  "
                               "where Type_SName = :Type_SName"),
                {{QStringLiteral("Type_SName"), RelationFile::AsciiUpper(r.value(0).toString())},
                 {QStringLiteral("Type_LName"), r.value(1).toString()},
                 {QStringLiteral("isLayer1"), FlagValue(r.value(2))},
                 {QStringLiteral("isLayer2"), FlagValue(r.value(3))},
                 {QStringLiteral("isLayer3"), FlagValue(r.value(4))},
                 {QStringLiteral("isLayer4"), FlagValue(r.value(5))}});
            batch.Step();
        }
        for (const QSqlRecord& r :
             m_db.SelectAll(QStringLiteral("select rel_short, rel_long, rev_rel_long from Relation_Code"))) {
            m_db.Exec(QStringLiteral("Update Relations_LDB set Relation_LName = :Relation_LName   "
                                     ",Relation_LName_Rev = :Relation_LName_Rev where Relation_SName = "
                                     ":Relation_SName"),
                      {{QStringLiteral("Relation_SName"), RelationFile::AsciiUpper(r.value(0).toString())},
                       {QStringLiteral("Relation_LName"), r.value(1).toString()},
                       {QStringLiteral("Relation_LName_Rev"), r.value(2).toString()}});
            batch.Step();
        }
        // Cleared for all types first, then set for those the relation table still uses; otherwise
        // a type whose last row was deleted would keep its old mark. Keep batch.Step() out from
        // between these three statements, so that they stay together up to the commit.
        m_db.Exec(QStringLiteral("update Types_LDB set isSource_type = 0, isTarget_Type=0"));
        m_db.Exec(QStringLiteral("update Types_LDB set isSource_type = 1 where Type_code in (select distinct "
                                 "Source_Type from quorvanebasedb)"));
        m_db.Exec(QStringLiteral("update Types_LDB set isTarget_type = 1 where Type_code in (select distinct "
                                 "target_type from quorvanebasedb)"));
        batch.Commit();
    }

    // Runs after the block above has committed and ended its batch, so the lookups are read from
    // the finished tables. The callback is optional and comes last, when the lookups are already
    // new.
    m_dm.ReloadLookups();
    m_dm.GetSourceLib();
    m_dm.GetCommentLib();
    if (afterApply)
        afterApply();
}

// Accepts exactly one insert into the page's own label table and gives nothing for any other text.
// Columns may come in any order and some may be left out, but none twice. For example, insert into
// type_code.db (TYPE_SHORT, isLayer1) values ('CALL', 01); gives the columns type_short and
// isLayer1 with the values CALL and 1.
std::optional<LabelMaintenance::ParsedInsert> LabelMaintenance::ParseInsert(const QString& line, Page page)
{
    InsertReader in(line);
    if (!in.Keyword("insert") || !in.Keyword("into"))
        return std::nullopt;
    QString table = in.Identifier();
    if (table.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
        table.chop(3);
    if (table.compare(TableOf(page), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    ParsedInsert parsed;
    if (!in.Symbol(QLatin1Char('(')))
        return std::nullopt;
    do {
        const QString name = in.Identifier();
        const QStringList& known = ColumnsOf(page);
        const auto it = std::find_if(known.begin(), known.end(), [&](const QString& c) {
            return c.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == known.end() || parsed.columns.contains(*it))
            return std::nullopt;
        // The spelling of the known list is kept, not that of the line: insertRow puts column
        // names into the statement as plain text, so no text from the file may get there.
        parsed.columns.append(*it);
    } while (in.Symbol(QLatin1Char(',')));
    if (!in.Symbol(QLatin1Char(')')) || !in.Keyword("values") || !in.Symbol(QLatin1Char('(')))
        return std::nullopt;
    do {
        QVariant value;
        if (!in.Value(value))
            return std::nullopt;
        parsed.values.append(value);
    } while (in.Symbol(QLatin1Char(',')));
    if (!in.Symbol(QLatin1Char(')')))
        return std::nullopt;
    // The closing semicolon is optional, so the result is not tested. Anything after it, a second
    // statement included, fails the AtEnd test below.
    in.Symbol(QLatin1Char(';'));
    // insertRow pairs columns and values by index, so their numbers must be equal.
    if (!in.AtEnd() || parsed.values.size() != parsed.columns.size())
        return std::nullopt;
    return parsed;
}

QVariantList LabelMaintenance::CsvLabelValues(const QString& line, Page page)
{
    // Supplies flags a short line leaves out: "CALL;Calls" becomes "CALL;Calls;0;0;0;0". On a full
    // line the added fields lie beyond the last column and are not read.
    QString text = line + QStringLiteral(";0;0;0;0");
    // Commas and double quotes turn into blanks before the split. Quotes therefore do not protect
    // a semicolon, which still separates fields.
    text.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char('"'), QLatin1Char(' '));
    const QStringList fields = text.split(QLatin1Char(';'));
    QVariantList values;
    const QStringList& columns = ColumnsOf(page);
    for (int i = 0; i < columns.size(); ++i) {
        const QString field = TrimSet(fields.value(i));
        if (columns.at(i).startsWith(QLatin1String("isLayer"))) {
            bool ok = false;
            const int flag = field.toInt(&ok);
            // An empty flag between two semicolons is no number either and ends here.
            // ImportLabelFile catches this and counts the line as failed.
            if (!ok)
                throw EQuorvaneError(QStringLiteral("Not a layer flag: %1").arg(field));
            values.append(flag);
        } else {
            values.append(field);
        }
    }
    return values;
}

// Column names go into the statement as text and values are bound, so callers must pass names
// taken from ColumnsOf and one value for each. Throws EQuorvaneError when the short name already
// has a label.
void LabelMaintenance::insertRow(Page page, const QStringList& columns, const QVariantList& values)
{
    // A short name has one label: a second row for it is refused like a duplicate key, also
    // in a repository whose label tables carry no unique index.
    const QString key = ColumnsOf(page).first();
    // An SQL line may leave out the short name; there is then nothing to compare and the duplicate
    // test is skipped.
    const qsizetype at = columns.indexOf(key);
    if (at >= 0) {
        const QVariant shortName = m_db.FitValue(TableOf(page), key, values.at(at));
        if (m_db.SelectValue(
                    QStringLiteral("select count(*) from %1 where %2 = :short").arg(TableOf(page), key),
                    {{QStringLiteral("short"), shortName}})
                .toInt() > 0)
            throw EQuorvaneError(
                QStringLiteral("Key violation: %1 already has a label").arg(shortName.toString()));
    }
    QStringList params;
    QVariantMap bound;
    for (int i = 0; i < columns.size(); ++i) {
        // Each column name serves as its own parameter name: type_short,type_long goes with
        // :type_short,:type_long.
        params.append(QLatin1Char(':') + columns.at(i));
        bound.insert(columns.at(i), values.at(i));
    }
    m_db.Exec(QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(TableOf(page), columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
              bound);
}

// Adds the rows of one file and counts the lines. A line refused with an EQuorvaneError is counted
// and the next one is tried; any other exception ends the import and leaves this method.
LabelMaintenance::ImportResult LabelMaintenance::ImportLabelFile(const QString& path, Page page)
{
    QStringList lines = RelationImporter::ReadLines(path);
    // The file name's ending alone decides the form: .sql in any letter case is SQL, everything
    // else CSV. Only CSV loses its first line, without a look at what it holds, so a CSV file must
    // start with a header.
    const bool sql = QFileInfo(path).suffix().toLower() == QLatin1String("sql");
    if (!sql && !lines.isEmpty())
        lines.removeFirst(); // the header
    ImportResult result;
    BatchTransaction batch(m_db);
    for (const QString& line : lines) {
        if (TrimSet(line).isEmpty())
            continue;
        // Blank lines are passed over before this, so processed counts lines with content, and
        // failed is a part of it: ten lines with two refused give 10 and 2.
        ++result.processed;
        try {
            if (sql) {
                // Only the one statement a label file holds is run, with its values bound: a
                // line that is anything else is a failed line, never a statement of its own.
                const auto parsed = ParseInsert(line, page);
                if (!parsed) {
                    ++result.failed;
                    continue;
                }
                insertRow(page, parsed->columns, parsed->values);
            } else {
                insertRow(page, ColumnsOf(page), CsvLabelValues(line, page));
            }
        } catch (const EQuorvaneError&) {
            ++result.failed;
        }
        batch.Step();
    }
    batch.Commit();
    return result;
}

// The failed count comes first: 2 failed of 10 gives "2 of 10 records were duplicates and
// ignored". It includes lines that could not be read as well as repeated names.
QString LabelMaintenance::ImportReport(const ImportResult& result)
{
    return QStringLiteral("%1 of %2 records were duplicates and ignored")
        .arg(QString::number(result.failed), QString::number(result.processed));
}

// Runs the import above for a window: reports refused lines and brings the open label tables up to
// date, whether the import ends normally or by an exception.
LabelMaintenance::ImportResult LabelMaintenance::ImportLabelFile(const QString& path, Page page,
                                                                 MessageSink& messages)
{
    ImportResult result;
    try {
        result = ImportLabelFile(path, page);
    } catch (...) {
        // Refreshed on failure too, so the open tables show what is stored at that point; the same
        // exception then goes on to the caller.
        if (m_dm.TablType_Code && m_dm.TablType_Code->Active())
            m_dm.TablType_Code->Refresh();
        if (m_dm.TableRelation_Code && m_dm.TableRelation_Code->Active())
            m_dm.TableRelation_Code->Refresh();
        throw;
    }
    if (result.failed > 0)
        messages.ShowError(ImportReport(result), true);
    if (m_dm.TablType_Code && m_dm.TablType_Code->Active())
        m_dm.TablType_Code->Refresh();
    if (m_dm.TableRelation_Code && m_dm.TableRelation_Code->Active())
        m_dm.TableRelation_Code->Refresh();
    return result;
}

// Doubles each apostrophe and puts the text between two: it's becomes 'it''s', which
// InsertReader::Value turns back into it's.
QString LabelMaintenance::SqlLiteral(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Builds the whole file as text. A type CALL with the long name Calls and flags 1,1,1,0 gives
// CALL;Calls;01;01;01;00; in CSV and values ('CALL','Calls',01,01,01,00) in SQL. The SQL form has
// no header and one statement to a line, because the import keeps its first line and parses each
// line by itself.
QString LabelMaintenance::ExportText(Page page, FileForm form)
{
    const QString crlf = QStringLiteral("\r\n");
    QString out;
    if (page == Page::Types) {
        if (form == FileForm::Csv)
            out += QStringLiteral("type_short;type_long;isLayer1;isLayer2;isLayer3;isLayer4;") + crlf;
        for (const QSqlRecord& r : m_db.SelectAll(QStringLiteral("Select * from Type_Code"))) {
            // Values are fetched by column name, so the order in which "select *" returns them
            // does not matter.
            const QString s = r.value(QStringLiteral("type_short")).toString();
            const QString l = r.value(QStringLiteral("type_long")).toString();
            QStringList flags;
            for (int i = 1; i <= 4; ++i)
                flags.append(FlagText(r.value(QStringLiteral("isLayer%1").arg(i))));
            if (form == FileForm::Csv)
                out += QStringList{s, l, flags.join(QLatin1Char(';'))}.join(QLatin1Char(';')) +
                       QLatin1Char(';') + crlf;
            else
                out += QStringLiteral(
                           "insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4)"
                           " values (%1,%2,%3)")
                           .arg(SqlLiteral(s), SqlLiteral(l), flags.join(QLatin1Char(','))) +
                       crlf;
        }
    } else {
        if (form == FileForm::Csv)
            out += QStringLiteral("rel_short;rel_long;rev_rel_long;") + crlf;
        for (const QSqlRecord& r : m_db.SelectAll(QStringLiteral("Select * from Relation_Code"))) {
            const QString s = r.value(QStringLiteral("rel_short")).toString();
            const QString l = r.value(QStringLiteral("rel_long")).toString();
            const QString v = r.value(QStringLiteral("rev_rel_long")).toString();
            if (form == FileForm::Csv)
                out += QStringList{s, l, v}.join(QLatin1Char(';')) + QLatin1Char(';') + crlf;
            else
                out += QStringLiteral(
                           "insert into relation_code (rel_short,rel_long,rev_rel_long) values (%1,%2,%3)")
                           .arg(SqlLiteral(s), SqlLiteral(l), SqlLiteral(v)) +
                       crlf;
        }
    }
    return out;
}

void LabelMaintenance::ExportLabelFile(const QString& path, Page page, FileForm form)
{
    // The text is complete before the file is opened, so an error while reading the table leaves
    // an existing file untouched. Opening truncates it.
    const QByteArray bytes = ExportText(page, form).toUtf8();
    QFile file(path);
    // A write that takes fewer bytes than given is an error just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EQuorvaneError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// Empties only the label table; Types_LDB and Relations_LDB keep the names and flags last applied.
// An open table is refreshed so it does not go on showing deleted rows.
void LabelMaintenance::ClearTable(Page page)
{
    m_db.Exec(page == Page::Types ? QStringLiteral("delete from Type_Code ")
                                  : QStringLiteral("delete from relation_code "));
    Table* table = page == Page::Types ? m_dm.TablType_Code : m_dm.TableRelation_Code;
    if (table && table->Active())
        table->Refresh();
}

QVariantMap LabelMaintenance::NewRowValues(Page page)
{
    // Empty names, not null ones: a label is text.
    const QString empty = QStringLiteral("");
    if (page == Page::Types)
        return {{QStringLiteral("type_short"), empty}, {QStringLiteral("type_long"), empty},
                {QStringLiteral("isLayer1"), 1},       {QStringLiteral("isLayer2"), 1},
                {QStringLiteral("isLayer3"), 1},       {QStringLiteral("isLayer4"), 0}};
    return {{QStringLiteral("rel_short"), empty},
            {QStringLiteral("rel_long"), empty},
            {QStringLiteral("rev_rel_long"), empty}};
}

// Stores nothing and returns false when the short name is missing or blank. Other columns not
// given take their defaults: type_short CALL alone is stored with an empty long name and the flags
// 1,1,1,0. Entries for unknown columns are ignored, and a short name already labelled throws from
// insertRow.
bool LabelMaintenance::InsertNewRow(Page page, const QVariantMap& values)
{
    const QStringList& columns = ColumnsOf(page);
    if (values.value(columns.first()).toString().trimmed().isEmpty())
        return false;
    const QVariantMap defaults = NewRowValues(page);
    QVariantList ordered;
    for (const QString& c : columns)
        ordered.append(values.contains(c) ? values.value(c) : defaults.value(c));
    insertRow(page, columns, ordered);
    return true;
}

// rowKey must be a value of the column the engine names as the table's row key, which need not be
// the short name. Unlike ClearTable, this refreshes no open table.
void LabelMaintenance::DeleteRow(Page page, const QVariant& rowKey)
{
    const QString table = TableOf(page);
    m_db.Exec(QStringLiteral("delete from %1 where %2 = :k").arg(table, m_db.RowKeyColumn(table)),
              {{QStringLiteral("k"), rowKey}});
}
