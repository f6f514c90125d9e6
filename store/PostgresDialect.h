#pragma once

#include "store/SqlDialect.h"

// The dialect of PostgreSQL: "autoinc" is a serial primary key, a char(n) column is stored as
// varchar(n) (char(n) would give its values back padded with blanks), and NULL orders after
// every value.
class PostgresDialect : public SqlDialect
{
public:
    QString KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                            bool inclusive, QVariantMap& params, const QString& prefix,
                            bool nullsPossible) const override;
    QString RowsFrom(const QString& select, int offset) const override;
    bool NullsOrderFirst() const override { return false; }
    std::optional<std::pair<QString, QString>> CaselessPrefixRange(const QString& prefix,
                                                                   bool lowerAsciiOnly) const override;

protected:
    QString AutoIncrementColumn() const override;
    QString MapColumnTypes(const QString& code) const override;
    QString MapCollations(const QString& code) const override;
};
