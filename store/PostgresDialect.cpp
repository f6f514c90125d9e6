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
    // Texts compare by their bytes whatever the database's own collation, as on the file
    // engine: the same orders, ranges and keyset pages, served by the same indexes.
    QString out = code;
    out.replace(charType, QStringLiteral("varchar(\\1) collate \"C\""));
    return out;
}

QString PostgresDialect::MapCollations(const QString& code) const
{
    // The byte order of the file engine is the C collation's, that of the text columns.
    static const QRegularExpression binary(QStringLiteral("\\bcollate\\s+binary\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!code.contains(QLatin1String("collate"), Qt::CaseInsensitive))
        return code;
    QString out = code;
    out.replace(binary, QStringLiteral("collate \"C\""));
    return out;
}

QString PostgresDialect::KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                                         bool inclusive, QVariantMap& params, const QString& prefix,
                                         bool nullsPossible) const
{
    // PostgreSQL orders NULL after every value.
    return KeysetConditionWithNulls(columns, values, after, inclusive, params, prefix, nullsPossible, false);
}

QString PostgresDialect::RowsFrom(const QString& select, int offset) const
{
    return QStringLiteral("select * from (%1) as q__from offset %2").arg(select, QString::number(offset));
}

std::optional<std::pair<QString, QString>> PostgresDialect::CaselessPrefixRange(const QString& prefix,
                                                                                bool lowerAsciiOnly) const
{
    // Under the C collation texts compare by code point and lower() folds A to Z only: the
    // range is the one of the file engine.
    return SqliteDialect().CaselessPrefixRange(prefix, lowerAsciiOnly);
}
