#pragma once

#include "store/SqlDialect.h"

// The dialect of SQLite: "autoinc" is an integer primary key with autoincrement, and NULL
// orders before every value.
class SqliteDialect : public SqlDialect
{
public:
    QString KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                            bool inclusive, QVariantMap& params, const QString& prefix,
                            bool nullsPossible) const override;
    QString RowsFrom(const QString& select, int offset) const override;
    std::optional<std::pair<QString, QString>> CaselessPrefixRange(const QString& prefix,
                                                                   bool lowerAsciiOnly) const override;

protected:
    QString AutoIncrementColumn() const override;
};
