#include "store/SqliteDialect.h"

QString SqliteDialect::AutoIncrementColumn() const
{
    return QStringLiteral("integer primary key autoincrement");
}

QString SqliteDialect::KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                                       bool inclusive, QVariantMap& params, const QString& prefix,
                                       bool nullsPossible) const
{
    // SQLite orders NULL before every value.
    return KeysetConditionWithNulls(columns, values, after, inclusive, params, prefix, nullsPossible, true);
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
