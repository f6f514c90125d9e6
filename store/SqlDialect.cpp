/*
 * Works on SQL as plain text, with regular expressions and small character scans and no full
 * parser. Two scans carry most of it: one cuts a statement into code and quoted literals, so that
 * MapStatement rewrites the code pieces alone, the other walks named parameters for
 * ReplaceParameters and ParameterNames. ParseWrite pairs the values of an insert or update with
 * their columns and turns literals into parameters. The keyset functions build the condition and
 * order text for paging. No state is kept between calls: results go into return values or into the
 * maps the caller passes.
 */
#include "store/SqlDialect.h"

#include <QRegularExpression>

namespace {

// Splits SQL text into code and single-quoted literal pieces (a literal keeps its quotes;
// '' inside a literal stays in it).
struct Piece
{
    QString text;
    // Also true for a literal whose closing quote is missing, so the rest of such a statement is
    // left unmapped.
    bool literal = false;
};

// Joining the texts of the pieces gives back the input exactly, which MapStatement relies on. For
// example, a = 'it''s' or b gives three pieces: the code up to the blank after =, the literal
// 'it''s' with its quotes, and the remaining code.
QList<Piece> splitLiterals(const QString& sql)
{
    QList<Piece> pieces;
    QString current;
    bool inLiteral = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!inLiteral) {
            if (c == QLatin1Char('\'')) {
                if (!current.isEmpty())
                    pieces.append({current, false});
                current = c;
                inLiteral = true;
            } else {
                current += c;
            }
        } else {
            current += c;
            if (c == QLatin1Char('\'')) {
                // A doubled quote stands for one quote within the literal: both characters are
                // taken here, so the second one is not seen as the end.
                if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                    current += sql.at(++i);
                } else {
                    pieces.append({current, true});
                    current.clear();
                    inLiteral = false;
                }
            }
        }
    }
    if (!current.isEmpty())
        pieces.append({current, inLiteral});
    return pieces;
}

// Expects a complete literal with both quotes, as literalRe in ParseWrite has checked: 'it''s'
// gives it's, and '' gives an empty text.
QString literalValue(const QString& literal)
{
    QString s = literal.mid(1, literal.size() - 2);
    s.replace(QLatin1String("''"), QLatin1String("'"));
    return s;
}

// Splits a list at commas that stand outside parentheses and single-quoted literals.
QStringList splitTopLevel(const QString& s)
{
    // The parts keep their surrounding blanks, and an empty input gives one empty part. For
    // example, 1, f(a, b), 'x,y' gives three parts, since the second comma stands at depth 1 and
    // the last one inside a literal.
    QStringList parts;
    int depth = 0;
    bool inLiteral = false;
    QString current;
    for (const QChar c : s) {
        if (c == QLatin1Char('\''))
            inLiteral = !inLiteral; // '' inside a literal toggles twice
        else if (!inLiteral && c == QLatin1Char('('))
            ++depth;
        else if (!inLiteral && c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0 && !inLiteral) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

} // namespace

// ---- Literals and parameters -------------------------------------------------------------------

QString SqlDialect::ReplaceParameters(const QString& sql,
                                      const std::function<QString(const QString&)>& replacement)
{
    QString out;
    out.reserve(sql.size());
    // A null character means outside quotes; otherwise this holds the quote that ends the current
    // text. A doubled quote closes and reopens at once, so nothing between the two is read as
    // code.
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out.append(c);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out.append(c);
            continue;
        }
        // A name must follow the colon directly, and no colon may precede it: 12:30 and a::b are
        // copied as they are.
        if (c == QLatin1Char(':') && i + 1 < sql.size() &&
            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')) &&
            (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            // The replacement is appended without being scanned again, so a colon in it starts no
            // new parameter.
            out.append(replacement(sql.mid(i + 1, j - i - 1)));
            i = j - 1;
            continue;
        }
        out.append(c);
    }
    return out;
}

QStringList SqlDialect::ParameterNames(const QString& sql)
{
    // Uses ReplaceParameters only as a scanner and drops its result. Names differing only in case
    // count once, in their first spelling: :Id, :id gives Id.
    QStringList names;
    ReplaceParameters(sql, [&names](const QString& name) {
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
        return QString();
    });
    return names;
}

QVariant SqlDialect::ParameterValue(const QVariantMap& params, const QString& name, bool* found)
{
    // The exact spelling wins over one in another case. The flag tells a parameter bound to null
    // from one that is missing, since both can come back as a null value.
    auto it = params.constFind(name);
    if (it == params.constEnd()) {
        for (auto jt = params.constBegin(); jt != params.constEnd(); ++jt)
            if (jt.key().compare(name, Qt::CaseInsensitive) == 0) {
                *found = true;
                return jt.value();
            }
        *found = false;
        return {};
    }
    *found = true;
    return it.value();
}

// ---- Names -------------------------------------------------------------------------------------

QString SqlDialect::TableNameOf(const QString& name)
{
    QString n = name.trimmed();
    if (n.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
        n.chop(3);
    return n;
}

bool SqlDialect::IsIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

bool SqlDialect::IsDefinition(const QString& sql)
{
    // The word boundary keeps a longer word such as created from matching.
    static const QRegularExpression re(QStringLiteral("^\\s*(create|alter|drop)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// ---- Writes ------------------------------------------------------------------------------------

QString SqlDialect::FitText(const QString& text, int width)
{
    // Cut first, then strip: the cut itself can leave blanks at the end. With width 4, "ab  cd"
    // becomes "ab  " and then "ab". Only blanks are removed, not tabs or line ends, and a text of
    // blanks becomes empty.
    QString s = width > 0 ? text.left(width) : text;
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    s.truncate(end);
    return s;
}

std::optional<SqlDialect::WriteTarget>
SqlDialect::ParseWrite(const QString& sql, const std::function<QStringList(const QString&)>& columnsOf)
{
    // Group 4, the values, is greedy and runs to the last closing parenthesis that still lets the
    // tail match, so function calls inside the values stay in it. Groups 2 and 3 are the column
    // list with and without its parentheses.
    static const QRegularExpression insertRe(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(\\(([^)]*)\\))?\\s*values\\s*\\(("
                       ".*)\\)\\s*(returning\\s+[A-Za-z_][A-Za-z0-9_]*\\s*)?;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression updateRe(
        QStringLiteral("^\\s*update\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+set\\s+(.*?)(\\swhere\\s.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Matches a value that is one parameter and nothing else; an expression such as :a + 1 is
    // passed through with no column recorded.
    static const QRegularExpression paramRe(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_]*)$"));
    static const QRegularExpression literalRe(QStringLiteral("^'(?:[^']|'')*'$"));
    static const QRegularExpression assignRe(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(.*?)\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);

    WriteTarget t;
    int literalNo = 0;
    // Returns the text to put in the statement and records the column on the way. For insert into
    // T (A, B) values (:x, 'it''s') the values become :x,:q__lit0, with x going to A, q__lit0 to
    // B, and it's kept as the literal's text.
    auto valueFor = [&](const QString& column, const QString& value) -> QString {
        const QString v = value.trimmed();
        const auto pm = paramRe.match(v);
        if (pm.hasMatch()) {
            t.columnOfParam.insert(pm.captured(1).toLower(), column);
            return value;
        }
        if (literalRe.match(v).hasMatch()) {
            const QString name = QStringLiteral("q__lit%1").arg(literalNo++);
            t.literals.insert(name, literalValue(v));
            t.columnOfParam.insert(name.toLower(), column);
            return QLatin1Char(':') + name;
        }
        return value;
    };

    if (const auto m = insertRe.match(sql); m.hasMatch()) {
        t.table = m.captured(1);
        QStringList columns;
        if (!m.captured(2).isEmpty()) {
            for (const QString& c : m.captured(3).split(QLatin1Char(',')))
                columns.append(c.trimmed());
        } else {
            // A table for which no columns come back fails the count check below, as the values
            // always split into at least one part.
            columns = columnsOf(t.table);
        }
        QStringList values = splitTopLevel(m.captured(4));
        if (values.size() != columns.size())
            return std::nullopt; // let the engine report the mismatch
        for (int i = 0; i < values.size(); ++i)
            values[i] = valueFor(columns[i], values[i]);
        // Only the span of the values is exchanged, by its offsets in the original text, so the
        // column list before it and a returning clause after it stay as written.
        t.sql = sql.left(m.capturedStart(4)) + values.join(QLatin1Char(',')) + sql.mid(m.capturedEnd(4));
        return t;
    }
    if (const auto m = updateRe.match(sql); m.hasMatch()) {
        t.table = m.captured(1);
        QStringList assignments = splitTopLevel(m.captured(2));
        for (QString& a : assignments) {
            const auto am = assignRe.match(a);
            if (!am.hasMatch())
                return std::nullopt;
            // The assignment is rebuilt with its own spacing; a value that is neither a lone
            // parameter nor a lone literal, such as N + 1, keeps its text.
            a = QLatin1Char(' ') + am.captured(1) + QStringLiteral(" = ") +
                valueFor(am.captured(1), am.captured(2));
        }
        t.sql = sql.left(m.capturedStart(2)) + assignments.join(QLatin1Char(',')) + sql.mid(m.capturedEnd(2));
        return t;
    }
    return std::nullopt;
}

// ---- Statements --------------------------------------------------------------------------------

QString SqlDialect::MapStatement(const QString& sql) const
{
    static const QRegularExpression dbSuffix(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\.DB\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dropIndex(
        QStringLiteral("^(\\s*drop\\s+index\\s+)[A-Za-z_][A-Za-z0-9_]*\\.([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createTable(QStringLiteral("^\\s*create\\s+table\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression autoinc(QStringLiteral("\\bautoinc\\b"),
                                            QRegularExpression::CaseInsensitiveOption);

    QList<Piece> pieces = splitLiterals(sql);
    bool first = true;
    // Both tests look at the whole statement, because pieces after a literal no longer hold its
    // beginning: an autoinc following a default 'x' must still be replaced.
    const bool isCreateTable = createTable.match(sql).hasMatch();
    const bool isDefinition = IsDefinition(sql);
    for (Piece& p : pieces) {
        if (p.literal)
            continue;
        if (first)
            p.text.replace(dropIndex, QStringLiteral("\\1\\2"));
        first = false;
        p.text.replace(dbSuffix, QStringLiteral("\\1"));
        if (isCreateTable)
            p.text.replace(autoinc, AutoIncrementColumn());
        if (isDefinition)
            p.text = MapColumnTypes(p.text);
        // The order matters to overrides: the text from AutoIncrementColumn has already passed
        // through MapColumnTypes, and this step sees the result of both. Each hook gets one piece
        // at a time, so its patterns cannot reach across a literal.
        p.text = MapCollations(p.text);
    }
    QString out;
    for (const Piece& p : pieces)
        out += p.text;
    return out;
}

// ---- Keyset paging -----------------------------------------------------------------------------

QString SqlDialect::KeysetConditionWithNulls(const QStringList& columns, const QVariantList& values,
                                             bool after, bool inclusive, QVariantMap& params,
                                             const QString& prefix, bool nullsPossible, bool nullsFirst)
{
    // Reading towards the nulls (backwards when they come first, forwards when they come last)
    // must take in the rows with a null in an order column. Without one in the position and
    // reading away from them, a row value comparison is exact and uses the index.
    const bool towardNulls = nullsFirst ? !after : after;
    bool anyNull = false;
    for (const QVariant& v : values)
        anyNull = anyNull || v.isNull();
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = prefix + QString::number(i);
        names.append(QLatin1Char(':') + name);
        // Every value is bound, also a null one, which the expanded form below never names. Two
        // conditions in one statement need different prefixes, or the second overwrites the values
        // of the first.
        params.insert(name, values.value(i));
    }
    const QString op = after ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                             : (inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
    if (!anyNull && (!towardNulls || !nullsPossible))
        return QStringLiteral("(%1) %2 (%3)")
            .arg(columns.join(QLatin1String(", ")), op, names.join(QLatin1String(", ")));

    // Expanded form: (c1 > v1) or (c1 = v1 and c2 > v2) or ..., NULL at its end of the order.
    QStringList alternatives;
    // Alternative i takes the rows equal to the position in the columns before i and beyond it in
    // column i. Before (B, 7) in Name, Id with nulls first: ((Name < :k0 or Name is null)) or
    // (Name = :k0 and (Id < :k1 or Id is null)).
    for (int i = 0; i < columns.size(); ++i) {
        QStringList terms;
        for (int j = 0; j < i; ++j)
            terms.append(values.value(j).isNull() ? columns[j] + QStringLiteral(" is null")
                                                  : columns[j] + QStringLiteral(" = ") + names[j]);
        // Only the last column may compare with "or equal". In an earlier column it would let in
        // rows that tie there but lie on the wrong side in a later column; ties are left to the
        // next alternative.
        const bool last = i == columns.size() - 1;
        const QString strict = after ? QStringLiteral(">") : QStringLiteral("<");
        const QString cmp = last && inclusive ? op : strict;
        const bool orEqual = cmp.contains(QLatin1Char('='));
        // After (null, 7) with nulls first, the alternatives are Name is not null, and Name is
        // null and Id > :k1.
        QString term;
        if (values.value(i).isNull()) {
            // Towards the nulls only other nulls (or this row) follow; away from them every value.
            if (towardNulls)
                term = orEqual ? columns[i] + QStringLiteral(" is null") : QStringLiteral("0 = 1");
            else
                term = orEqual ? QStringLiteral("1 = 1") : columns[i] + QStringLiteral(" is not null");
        } else if (towardNulls) {
            // A comparison with null is never true in SQL, so the rows with a null need a test of
            // their own.
            term = QStringLiteral("(%1 %2 %3 or %1 is null)").arg(columns[i], cmp, names[i]);
        } else {
            // Here the rows with a null lie on the other side of the position, and the plain
            // comparison leaves them out.
            term = columns[i] + QLatin1Char(' ') + cmp + QLatin1Char(' ') + names[i];
        }
        terms.append(term);
        alternatives.append(QLatin1Char('(') + terms.join(QLatin1String(" and ")) + QLatin1Char(')'));
    }
    return QLatin1Char('(') + alternatives.join(QLatin1String(" or ")) + QLatin1Char(')');
}

QString SqlDialect::OrderByText(const QStringList& columns, bool descending)
{
    // In SQL desc applies only to the column it follows, so a reversed order needs it on each:
    // order by Name desc, Id desc. The text begins with a blank so that it can be appended to a
    // select.
    QStringList parts;
    for (const QString& c : columns)
        parts.append(descending ? c + QStringLiteral(" desc") : c);
    return QStringLiteral(" order by ") + parts.join(QLatin1String(", "));
}

// ---- Searches ----------------------------------------------------------------------------------

std::optional<std::pair<QString, QString>> SqlDialect::CaselessPrefixRange(const QString&, bool) const
{
    return std::nullopt; // no range known: the search reads every row
}
