#include "store/SqliteDialect.h"

QString SqliteDialect::AutoIncrementColumn() const
{
    return QStringLiteral("integer primary key autoincrement");
}

QString SqliteDialect::KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                                       bool inclusive, QVariantMap& params, const QString& prefix,
                                       bool nullsPossible) const
{
    // SQLite orders NULL before every value. With no NULL in the position, a row value
    // comparison is exact and uses the index; rows with NULL in an order column then only
    // matter when reading backwards, which the caller handles with withNulls.
    bool anyNull = false;
    for (const QVariant& v : values)
        anyNull = anyNull || v.isNull();
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QStringLiteral("%1%2").arg(prefix, QString::number(i));
        names.append(QLatin1Char(':') + name);
        params.insert(name, values.value(i));
    }
    const QString op = after ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                             : (inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
    if (!anyNull && (after || !nullsPossible))
        return QStringLiteral("(%1) %2 (%3)")
            .arg(columns.join(QLatin1String(", ")), op, names.join(QLatin1String(", ")));

    // Expanded form: (c1 > v1) or (c1 = v1 and c2 > v2) or ... with NULL smallest.
    QStringList alternatives;
    for (int i = 0; i < columns.size(); ++i) {
        QStringList terms;
        for (int j = 0; j < i; ++j)
            terms.append(values.value(j).isNull() ? columns[j] + QStringLiteral(" is null")
                                                  : columns[j] + QStringLiteral(" = ") + names[j]);
        const bool last = i == columns.size() - 1;
        const QString strict = after ? QStringLiteral(">") : QStringLiteral("<");
        const QString cmp = last && inclusive ? op : strict;
        const QVariant& v = values.value(i);
        QString term;
        if (v.isNull()) {
            if (after)
                term = cmp.contains(QLatin1Char('=')) ? QStringLiteral("1 = 1")
                                                      : columns[i] + QStringLiteral(" is not null");
            else
                term = cmp.contains(QLatin1Char('=')) ? columns[i] + QStringLiteral(" is null")
                                                      : QStringLiteral("0 = 1");
        } else if (after) {
            term = columns[i] + QLatin1Char(' ') + cmp + QLatin1Char(' ') + names[i];
        } else {
            term = QStringLiteral("(%1 %2 %3 or %1 is null)").arg(columns[i], cmp, names[i]);
        }
        terms.append(term);
        alternatives.append(QLatin1Char('(') + terms.join(QLatin1String(" and ")) + QLatin1Char(')'));
    }
    return QLatin1Char('(') + alternatives.join(QLatin1String(" or ")) + QLatin1Char(')');
}

QString SqliteDialect::RowsFrom(const QString& select, int offset) const
{
    // A negative limit is no limit.
    return QStringLiteral("select * from (%1) as q__from limit -1 offset %2")
        .arg(select, QString::number(offset));
}

std::optional<std::pair<QString, QString>> SqliteDialect::CaselessPrefixRange(const QString& prefix,
                                                                              bool lowerAsciiOnly) const
{
    // With the binary order of UTF-8 texts and a lower() of A to Z only, a value matching an
    // ASCII prefix begins with the prefix's letters each in upper or lower case, all of them
    // between the prefix in capitals and the prefix in small letters. Any other character
    // matches only itself, so nothing outside that range matches.
    if (!lowerAsciiOnly || prefix.isEmpty())
        return std::nullopt;
    for (const QChar c : prefix)
        if (c.unicode() >= 0x80)
            return std::nullopt;
    QString lo = prefix;
    QString hi = prefix;
    for (int i = 0; i < prefix.size(); ++i) {
        const char16_t c = prefix.at(i).unicode();
        if (c >= u'a' && c <= u'z')
            lo[i] = QChar(c - u'a' + u'A');
        else if (c >= u'A' && c <= u'Z')
            hi[i] = QChar(c - u'A' + u'a');
    }
    // Past every text beginning with the small-letter prefix.
    hi[hi.size() - 1] = QChar(hi.at(hi.size() - 1).unicode() + 1);
    return std::make_pair(lo, hi);
}
