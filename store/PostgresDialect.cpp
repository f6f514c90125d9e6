#include "store/PostgresDialect.h"

#include "store/SqliteDialect.h"

#include <QRegularExpression>

QString PostgresDialect::AutoIncrementColumn() const
{
    return QStringLiteral("serial primary key");
}

QString PostgresDialect::MapColumnTypes(const QString& code) const
{
    static const QRegularExpression charType(QStringLiteral("\\bchar\\s*\\(\\s*(\\d+)\\s*\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out = code;
    out.replace(charType, QStringLiteral("varchar(\\1)"));
    return out;
}

QString PostgresDialect::KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                                         bool inclusive, QVariantMap& params, const QString& prefix,
                                         bool nullsPossible) const
{
    // PostgreSQL orders NULL after every value. With no NULL in the position a row value
    // comparison is exact and uses the index; rows with NULL in an order column then only
    // matter when reading forwards.
    bool anyNull = false;
    for (const QVariant& v : values)
        anyNull = anyNull || v.isNull();
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QStringLiteral("%1%2").arg(prefix).arg(i);
        names.append(QLatin1Char(':') + name);
        params.insert(name, values.value(i));
    }
    const QString op = after ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                             : (inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
    if (!anyNull && (!after || !nullsPossible))
        return QStringLiteral("(%1) %2 (%3)")
            .arg(columns.join(QLatin1String(", ")), op, names.join(QLatin1String(", ")));

    // Expanded form: (c1 > v1) or (c1 = v1 and c2 > v2) or ... with NULL largest.
    QStringList alternatives;
    for (int i = 0; i < columns.size(); ++i) {
        QStringList terms;
        for (int j = 0; j < i; ++j)
            terms.append(values.value(j).isNull() ? columns[j] + QStringLiteral(" is null")
                                                  : columns[j] + QStringLiteral(" = ") + names[j]);
        const bool last = i == columns.size() - 1;
        const QString strict = after ? QStringLiteral(">") : QStringLiteral("<");
        const QString cmp = last && inclusive ? op : strict;
        const bool orEqual = cmp.contains(QLatin1Char('='));
        const QVariant& v = values.value(i);
        QString term;
        if (v.isNull()) {
            if (after)
                term = orEqual ? columns[i] + QStringLiteral(" is null") : QStringLiteral("0 = 1");
            else
                term = orEqual ? QStringLiteral("1 = 1") : columns[i] + QStringLiteral(" is not null");
        } else if (after) {
            term = QStringLiteral("(%1 %2 %3 or %1 is null)").arg(columns[i], cmp, names[i]);
        } else {
            term = columns[i] + QLatin1Char(' ') + cmp + QLatin1Char(' ') + names[i];
        }
        terms.append(term);
        alternatives.append(QLatin1Char('(') + terms.join(QLatin1String(" and ")) + QLatin1Char(')'));
    }
    return QLatin1Char('(') + alternatives.join(QLatin1String(" or ")) + QLatin1Char(')');
}

QString PostgresDialect::RowsFrom(const QString& select, int offset) const
{
    return QStringLiteral("select * from (%1) as q__from offset %2").arg(select).arg(offset);
}

std::optional<std::pair<QString, QString>> PostgresDialect::CaselessPrefixRange(const QString& prefix,
                                                                                bool lowerAsciiOnly) const
{
    // Under the C collation texts compare by code point and lower() folds A to Z only: the
    // range is the one of the file engine.
    return SqliteDialect().CaselessPrefixRange(prefix, lowerAsciiOnly);
}
