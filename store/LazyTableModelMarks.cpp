#include "store/LazyTableModel.h"

#include "store/Engine.h"
#include "store/ParallelRangeCount.h"

#include <QSqlRecord>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>

namespace {
// The order of the engine's stored values: nulls, then numbers, then texts (their UTF-8
// bytes), then blobs; nulls last on an engine that orders them after every value.
int StorageClass(const QVariant& v, bool nullsFirst)
{
    if (!v.isValid() || v.isNull())
        return nullsFirst ? 0 : 4;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return 1;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 2;
    }
}

int CompareStored(const QVariant& a, const QVariant& b, bool nullsFirst)
{
    const int ca = StorageClass(a, nullsFirst);
    const int cb = StorageClass(b, nullsFirst);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0 || ca == 4)
        return 0;
    if (ca == 1) {
        const bool integral = a.typeId() != QMetaType::Double && a.typeId() != QMetaType::Float &&
                              b.typeId() != QMetaType::Double && b.typeId() != QMetaType::Float;
        if (integral) {
            const qlonglong x = a.toLongLong();
            const qlonglong y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QByteArray x = ca == 2 ? a.toString().toUtf8() : a.toByteArray();
    const QByteArray y = cb == 2 ? b.toString().toUtf8() : b.toByteArray();
    const int common = std::min(x.size(), y.size());
    const int c = common > 0 ? std::memcmp(x.constData(), y.constData(), size_t(common)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

int CompareKeys(const QVariantList& a, const QVariantList& b, bool nullsFirst)
{
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (const int c = CompareStored(a.at(i), b.at(i), nullsFirst); c != 0)
            return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Where key lies between lo and hi (0 to 1), from the first column in which they differ: by
// value for numbers, by the eight bytes after their common start for texts; 1 when unknown
// (counting from the upper mark, as a plain count of the rows after a key does).
// What a count of rows between two keys costs against one from a key to the end of the order.
constexpr double BoundedCountCost = 3.0;

quint64 Leading(const QByteArray& text, int from)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | (from + i < text.size() ? quint8(text.at(from + i)) : 0u);
    return v;
}

double GuessFraction(const QVariantList& lo, const QVariantList& key, const QVariantList& hi, bool nullsFirst)
{
    for (int i = 0; i < std::min({lo.size(), key.size(), hi.size()}); ++i) {
        if (CompareStored(lo.at(i), hi.at(i), nullsFirst) == 0)
            continue;
        const int c = StorageClass(key.at(i), nullsFirst);
        if (c != StorageClass(lo.at(i), nullsFirst) || c != StorageClass(hi.at(i), nullsFirst) || c == 4)
            return 1.0;
        double a = 0;
        double k = 0;
        double b = 0;
        if (c == 1) {
            a = lo.at(i).toDouble();
            k = key.at(i).toDouble();
            b = hi.at(i).toDouble();
        } else if (c >= 2) {
            const QByteArray x = c == 2 ? lo.at(i).toString().toUtf8() : lo.at(i).toByteArray();
            const QByteArray y = c == 2 ? key.at(i).toString().toUtf8() : key.at(i).toByteArray();
            const QByteArray z = c == 2 ? hi.at(i).toString().toUtf8() : hi.at(i).toByteArray();
            int common = 0;
            while (common < x.size() && common < z.size() && x.at(common) == z.at(common))
                ++common;
            a = double(Leading(x, common));
            k = double(Leading(y, common));
            b = double(Leading(z, common));
        }
        return b > a ? std::clamp((k - a) / (b - a), 0.0, 1.0) : 1.0;
    }
    return 1.0;
}
} // namespace

// ---- Rows of keys by marks ---------------------------------------------------------------------
//
// Counting the rows before a key costs a walk over them. The model keeps the keys of the rows
// whose numbers it has found (the first, the last, every row looked up since the last reset);
// a key is counted from the nearer of the two marks around it, guessed from where its value
// lies between theirs. A lookup costs at most the rows between those marks, however far from
// an end of the order it lies, and lookups near one another (a search typed key by key) cost
// a short count each. While the program waits, marks are added every FillSpacing rows from the
// first row on, so that a later lookup anywhere costs a short count.

bool LazyTableModel::marksFit() const
{
    return (!m_table.isEmpty() || m_keyed) && rowCount() > m_marksFrom;
}

QStringList LazyTableModel::rangeTerms(Bound lower, Bound upper, QVariantMap& params) const
{
    // Disjoint conditions, in the order of the keys, each a range of one index: with an equal
    // prefix, the next column from or up to its value.
    const QStringList keys = keyColumns();
    const bool nulls = nullsInOrder();
    const bool nullsFirst = m_engine.NullsOrderFirst();
    QStringList terms;
    auto bind = [&params](const QVariant& v) {
        QString name;
        int n = static_cast<int>(params.size());
        do
            name = QStringLiteral("mk%1").arg(n++);
        while (params.contains(name));
        params.insert(name, v);
        return QLatin1Char(':') + name;
    };
    auto eq = [&](int i, const QVariant& v) {
        return v.isNull() ? keys[i] + QStringLiteral(" is null") : keys[i] + QStringLiteral(" = ") + bind(v);
    };
    // Empty text: always true; no value: never. Nulls lie at the end of the order where the
    // engine puts them: from a null up is every value where nulls come first, only nulls where
    // they come last.
    auto fromNull = [&](int i, bool inclusive, bool atTheStart) -> std::optional<QString> {
        if (atTheStart)
            return inclusive ? QString() : keys[i] + QStringLiteral(" is not null");
        return inclusive ? std::optional<QString>(keys[i] + QStringLiteral(" is null")) : std::nullopt;
    };
    auto above = [&](int i, const QVariant& v, bool inclusive) -> std::optional<QString> {
        if (v.isNull())
            return fromNull(i, inclusive, nullsFirst);
        const QString test = keys[i] + (inclusive ? QStringLiteral(" >= ") : QStringLiteral(" > ")) + bind(v);
        return nulls && !nullsFirst && i + 1 < keys.size()
                   ? QStringLiteral("(%1 is null or %2)").arg(keys[i], test)
                   : test;
    };
    auto below = [&](int i, const QVariant& v, bool inclusive) -> std::optional<QString> {
        if (v.isNull())
            return fromNull(i, inclusive, !nullsFirst);
        const QString test = keys[i] + (inclusive ? QStringLiteral(" <= ") : QStringLiteral(" < ")) + bind(v);
        return nulls && nullsFirst && i + 1 < keys.size()
                   ? QStringLiteral("(%1 is null or %2)").arg(keys[i], test)
                   : test;
    };
    auto add = [&](QStringList conditions, std::initializer_list<std::optional<QString>> more) {
        for (const std::optional<QString>& c : more) {
            if (!c)
                return;
            if (!c->isEmpty())
                conditions.append(*c);
        }
        terms.append(conditions.isEmpty() ? QStringLiteral("1 = 1")
                                          : conditions.join(QLatin1String(" and ")));
    };
    std::function<void(int, const QStringList&, const QVariantList*, bool, const QVariantList*, bool)> walk;
    walk = [&](int i, const QStringList& prefix, const QVariantList* lo, bool loIn, const QVariantList* hi,
               bool hiIn) {
        const bool last = i + 1 == keys.size();
        if (lo && hi) {
            const int c = CompareStored(lo->value(i), hi->value(i), nullsFirst);
            if (c > 0)
                return;
            if (c == 0) {
                if (!last)
                    walk(i + 1, prefix + QStringList{eq(i, lo->value(i))}, lo, loIn, hi, hiIn);
                else if (loIn && hiIn)
                    add(prefix, {eq(i, lo->value(i))});
                return;
            }
        }
        const QString none;
        if (last) {
            add(prefix, {lo ? above(i, lo->value(i), loIn) : none, hi ? below(i, hi->value(i), hiIn) : none});
            return;
        }
        if (lo)
            walk(i + 1, prefix + QStringList{eq(i, lo->value(i))}, lo, loIn, nullptr, false);
        add(prefix, {lo ? above(i, lo->value(i), false) : none, hi ? below(i, hi->value(i), false) : none});
        if (hi)
            walk(i + 1, prefix + QStringList{eq(i, hi->value(i))}, nullptr, false, hi, hiIn);
    };
    walk(0, {}, lower.key, lower.inclusive, upper.key, upper.inclusive);
    return terms;
}

QString LazyTableModel::rangeCountSql(Bound lower, Bound upper, QVariantMap& params) const
{
    const QString base = sourceSql();
    const QString glue = sourceHasWhere() ? QStringLiteral(" and (") : QStringLiteral(" where (");
    const QStringList terms = rangeTerms(lower, upper, params);
    if (terms.isEmpty())
        return QStringLiteral("select 0");
    QStringList counts;
    for (int i = 0; i < terms.size(); ++i)
        counts.append(QStringLiteral("(select count(*) from (%2%3%4)) as q__range%1)")
                          .arg(QString::number(i), base, glue, terms[i]));
    return QStringLiteral("select ") + counts.join(QLatin1String(" + "));
}

int LazyTableModel::countRange(Bound lower, Bound upper) const
{
    QVariantMap params = sourceParams();
    const QString sql = rangeCountSql(lower, upper, params);
    return const_cast<Engine&>(m_engine).SelectValue(sql, params).toInt();
}

QVariantList LazyTableModel::keyAtDistance(const QVariantList& from, int distance) const
{
    const QStringList keys = keyColumns();
    // Of a table, only the key columns: the engine walks the order's index alone.
    QString base = sourceSql();
    if (!m_table.isEmpty()) {
        base = QStringLiteral("select %1 from %2").arg(keys.join(QLatin1String(", ")), m_table);
        if (!m_filter.isEmpty())
            base += QStringLiteral(" where (") + m_filter + QLatin1Char(')');
    }
    const QString glue = sourceHasWhere() ? QStringLiteral(" and (") : QStringLiteral(" where (");
    QVariantMap params = sourceParams();
    int remaining = distance;
    for (const QString& term : rangeTerms({&from, true}, {}, params)) {
        const QList<QSqlRecord> rows =
            select(base + glue + term + QLatin1Char(')') + Engine::OrderByText(keys, false) +
                       QStringLiteral(" limit 1 offset %1").arg(remaining),
                   params);
        if (!rows.isEmpty()) {
            QVariantList key;
            for (const QString& k : keys)
                key.append(rows.first().value(k));
            return key;
        }
        remaining -=
            const_cast<Engine&>(m_engine)
                .SelectValue(
                    QStringLiteral("select count(*) from (%1%2%3)) as q__part").arg(base, glue, term), params)
                .toInt();
    }
    return {};
}

void LazyTableModel::scheduleFill() const
{
    if (m_fillQueued || rowCount() <= 2 * FillSpacing)
        return;
    m_fillQueued = true;
    const quint64 generation = m_generation;
    auto* self = const_cast<LazyTableModel*>(this);
    QTimer::singleShot(0, self, [self, generation] {
        self->m_fillQueued = false;
        if (generation != self->m_generation || self->m_marks.size() < 2 || self->m_marks.size() >= MaxMarks)
            return;
        try {
            for (qsizetype i = 0; i + 1 < self->m_marks.size(); ++i) {
                const Mark& lo = self->m_marks.at(i);
                if (self->m_marks.at(i + 1).row - lo.row <= FillSpacing)
                    continue;
                const int row = lo.row + FillSpacing;
                const QVariantList key = self->keyAtDistance(lo.key, FillSpacing);
                const bool nullsFirst = self->m_engine.NullsOrderFirst();
                if (key.isEmpty() || CompareKeys(lo.key, key, nullsFirst) >= 0 ||
                    CompareKeys(key, self->m_marks.at(i + 1).key, nullsFirst) >= 0)
                    return; // the engine orders otherwise than assumed: no more marks
                self->m_marks.insert(i + 1, Mark{row, key});
                self->scheduleFill();
                return;
            }
        } catch (...) {
            // Marks are only a help: a failing read leaves the lookups to their counts.
        }
    });
}

const LazyTableModel::Mark* LazyTableModel::markWithin(int first, int last) const
{
    const auto it = std::lower_bound(m_marks.cbegin(), m_marks.cend(), first,
                                     [](const Mark& m, int r) { return m.row < r; });
    return it != m_marks.cend() && it->row <= last ? &*it : nullptr;
}

const LazyTableModel::Mark* LazyTableModel::nearestMark(int first, int last) const
{
    // The mark at or before first, or the one at or after last, whichever is nearer.
    const auto after = std::lower_bound(m_marks.cbegin(), m_marks.cend(), last,
                                        [](const Mark& m, int r) { return m.row < r; });
    const auto before = std::upper_bound(m_marks.cbegin(), m_marks.cend(), first,
                                         [](int r, const Mark& m) { return r < m.row; });
    const Mark* up = after == m_marks.cend() ? nullptr : &*after;
    const Mark* down = before == m_marks.cbegin() ? nullptr : &*(before - 1);
    if (up && down)
        return up->row - last < first - down->row ? up : down;
    return up ? up : down;
}

void LazyTableModel::noteMark(int row, const QVariantList& keyValues) const
{
    if (m_marks.size() < 2 || !marksFit())
        return;
    const bool nullsFirst = m_engine.NullsOrderFirst();
    const auto it = std::upper_bound(
        m_marks.cbegin(), m_marks.cend(), keyValues,
        [nullsFirst](const QVariantList& k, const Mark& m) { return CompareKeys(k, m.key, nullsFirst) < 0; });
    if (it == m_marks.cbegin() || it == m_marks.cend())
        return;
    const Mark& lo = *(it - 1);
    if (CompareKeys(lo.key, keyValues, nullsFirst) == 0 || row <= lo.row || row >= it->row)
        return;
    m_marks.insert(it - m_marks.cbegin(), Mark{row, keyValues});
}

bool LazyTableModel::endMarks() const
{
    if (!m_marks.isEmpty())
        return true;
    const QStringList keys = keyColumns();
    const QString base = sourceSql();
    const QVariantMap params = sourceParams();
    const QList<QSqlRecord> first =
        select(base + Engine::OrderByText(keys, false) + QStringLiteral(" limit 1"), params);
    const QList<QSqlRecord> last =
        select(base + Engine::OrderByText(keys, true) + QStringLiteral(" limit 1"), params);
    if (first.isEmpty() || last.isEmpty())
        return false;
    Mark a{0, {}};
    Mark b{rowCount() - 1, {}};
    for (const QString& k : keys) {
        a.key.append(first.first().value(k));
        b.key.append(last.first().value(k));
    }
    m_marks = {a, b};
    scheduleFill();
    return true;
}

int LazyTableModel::rowByMarks(const QVariantList& keyValues) const
{
    const int count = rowCount();
    if (!endMarks())
        return -1;
    const bool nullsFirst = m_engine.NullsOrderFirst();
    const auto it = std::upper_bound(
        m_marks.cbegin(), m_marks.cend(), keyValues,
        [nullsFirst](const QVariantList& k, const Mark& m) { return CompareKeys(k, m.key, nullsFirst) < 0; });
    if (it == m_marks.cbegin())
        return -1; // before the first row: left to a plain count
    const Mark& lo = *(it - 1);
    if (CompareKeys(lo.key, keyValues, nullsFirst) == 0)
        return lo.row;
    if (it == m_marks.cend())
        return -1;
    const Mark& hi = *it;
    // A range with an upper end costs the engine a comparison of every row it passes, about
    // three times the walk itself; the rows from the key to the end of the order are walked
    // without one. So the end of the order is the cheaper place to count from unless a mark
    // is more than three times nearer.
    const double guess = lo.row + GuessFraction(lo.key, keyValues, hi.key, nullsFirst) * (hi.row - lo.row);
    const double down = BoundedCountCost * (guess - lo.row);
    const double up = BoundedCountCost * (hi.row - guess);
    const double toEnd = count - guess;
    int row = 0;
    int first = 0; // the row of the first row counted
    QList<Mark> splits;
    if (toEnd <= down && toEnd <= up) {
        row = count - countLongRange({&keyValues, true}, {}, count - lo.row, &splits);
        first = row;
    } else if (down < up) {
        row = lo.row + countLongRange({&lo.key, true}, {&keyValues, false}, hi.row - lo.row, &splits);
        first = lo.row;
    } else {
        row = hi.row - countLongRange({&keyValues, true}, {&hi.key, false}, hi.row - lo.row, &splits);
        first = row;
    }
    if (row <= lo.row || row >= hi.row) {
        m_marks.clear(); // the engine orders otherwise than assumed: count plainly
        return -1;
    }
    if (m_marks.size() >= MaxMarks) {
        m_marks = {m_marks.first(), m_marks.last()};
        scheduleFill();
    }
    noteMark(row, keyValues);
    // The rows of the keys a long count was split at are known as well.
    for (const Mark& split : std::as_const(splits))
        noteMark(first + split.row, split.key);
    return row;
}

// ---- Long counts in parts ----------------------------------------------------------------------
//
// A count of millions of rows is a walk of the order's index that one thread makes at some
// tens of nanoseconds a row. On a file repository it is split at the keys of sample rows into
// parts counted at once, each on a connection of its own. The sample rows are read at evenly
// spread row keys of the table (a seek each), those of the model's rows strictly inside the
// range kept, and put in order by the engine itself, so the parts are exactly the rows between
// consecutive keys of the order as the engine orders them. The parts are counted only while
// this connection holds no state of its own (no transaction, no statement half read), and the
// sum stands only when the engine's change stamp is the same after the counts as before: the
// other connections then read what this one would have. Otherwise the range is counted again
// the plain way, which raises what fails.

QList<QPair<int, QVariantList>> LazyTableModel::heldMarks() const
{
    QList<QPair<int, QVariantList>> marks;
    for (const Mark& m : m_marks)
        marks.append({m.row, m.key});
    return marks;
}

void LazyTableModel::setSplitCountFrom(int rows, int threads, int samples)
{
    m_splitFrom = std::max(0, rows);
    m_splitThreads = std::max(0, threads);
    m_splitSamples = std::max(0, samples);
}

int LazyTableModel::rowsBetween(const QVariantList& lower, bool lowerInclusive, const QVariantList& upper,
                                bool upperInclusive) const
{
    ensureLayout();
    return countLongRange({lower.isEmpty() ? nullptr : &lower, lowerInclusive},
                          {upper.isEmpty() ? nullptr : &upper, upperInclusive}, rowCount(), nullptr);
}

int LazyTableModel::countLongRange(Bound lower, Bound upper, int mostRows, QList<Mark>* splits) const
{
    if (const std::optional<int> rows = countSplit(lower, upper, mostRows, splits))
        return *rows;
    if (splits)
        splits->clear();
    return countRange(lower, upper);
}

std::optional<int> LazyTableModel::countSplit(Bound lower, Bound upper, int mostRows,
                                              QList<Mark>* splits) const
{
    Engine& engine = const_cast<Engine&>(m_engine);
    const int threads = m_splitThreads > 0 ? m_splitThreads : ParallelRangeCount::Threads();
    if (m_table.isEmpty() || engine.IsServer() || threads < 2 || mostRows <= m_splitFrom ||
        engine.Path().isEmpty())
        return std::nullopt;
    try {
        if (engine.HoldsSnapshot())
            return std::nullopt;
        const QString stamp = engine.ChangeStamp();
        double rowsPerSample = 0;
        const QList<QVariantList> keys =
            splitKeys(lower, upper, mostRows, threads * PartsPerThread, rowsPerSample);
        // The samples inside tell about how many rows the range holds.
        if (keys.isEmpty() || double(keys.size()) * rowsPerSample <= m_splitFrom)
            return std::nullopt;
        QList<ParallelRangeCount::Statement> parts;
        Bound from = lower;
        for (const QVariantList& key : keys) {
            ParallelRangeCount::Statement part{{}, sourceParams()};
            part.sql = rangeCountSql(from, {&key, false}, part.params);
            parts.append(part);
            from = {&key, true};
        }
        ParallelRangeCount::Statement last{{}, sourceParams()};
        last.sql = rangeCountSql(from, upper, last.params);
        parts.append(last);
        const std::optional<QList<qint64>> counts =
            ParallelRangeCount::Run(engine.Path(), engine.FileName(), parts, threads);
        if (m_afterSplitParts)
            m_afterSplitParts();
        if (!counts || engine.ChangeStamp() != stamp) {
            ++m_splitFallbacks;
            return std::nullopt;
        }
        qint64 rows = 0;
        if (splits)
            splits->clear();
        for (qsizetype i = 0; i < counts->size(); ++i) {
            if (splits && i > 0)
                splits->append(Mark{int(rows), keys.at(i - 1)});
            rows += counts->at(i);
        }
        ++m_splitCounts;
        return int(rows);
    } catch (const std::exception&) {
        ++m_splitFallbacks;
        return std::nullopt;
    }
}

QList<QVariantList> LazyTableModel::splitKeys(Bound lower, Bound upper, int mostRows, int parts,
                                              double& rowsPerSample) const
{
    Engine& engine = const_cast<Engine&>(m_engine);
    const QStringList keys = keyColumns();
    const QList<QSqlRecord> span = select(
        QStringLiteral("select (select min(%1) from %2), (select max(%1) from %2)").arg(m_key, m_table), {});
    if (span.isEmpty() || span.first().isNull(0) || span.first().isNull(1))
        return {};
    const qint64 low = span.first().value(0).toLongLong();
    const qint64 high = span.first().value(1).toLongLong();
    // Enough samples for about parts of them inside the range when it holds as many rows as it
    // can, whatever share of the table that is.
    const double rowKeys = double(high - low + 1);
    const double share = std::clamp(mostRows / rowKeys, 1e-9, 1.0);
    const int samples = m_splitSamples > 0
                            ? m_splitSamples
                            : int(std::clamp(parts / share, double(parts), double(MaxSamples)));
    rowsPerSample = rowKeys / samples;
    QVariantMap params = sourceParams();
    params.insert(QStringLiteral("q__low"), low);
    params.insert(QStringLiteral("q__span"), high - low);
    params.insert(QStringLiteral("q__samples"), samples);
    // Strictly inside the range, whatever its ends include.
    const QStringList inside = rangeTerms({lower.key, false}, {upper.key, false}, params);
    if (inside.isEmpty())
        return {};
    QStringList conditions;
    if (!m_filter.isEmpty())
        conditions.append(QLatin1Char('(') + m_filter + QLatin1Char(')'));
    conditions.append(QStringLiteral("((") + inside.join(QLatin1String(") or (")) + QStringLiteral("))"));
    // The samples first (a cross join keeps that order): a seek of the row key each.
    const QString sql =
        QStringLiteral(
            "with recursive q__points(i) as (select 1 union all select i + 1 from q__points where i < "
            ":q__samples) "
            "select %1 from (select distinct (select %2 from %3 where %2 >= :q__low + (:q__span * i) / "
            "(:q__samples + 1) order by %2 limit 1) as q__key from q__points) as q__sample cross join %3 "
            "on %3.%2 = q__sample.q__key where %4%5")
            .arg(keys.join(QLatin1String(", ")), m_key, m_table, conditions.join(QLatin1String(" and ")),
                 Engine::OrderByText(keys, false));
    QList<QVariantList> found;
    for (const QSqlRecord& r : engine.SelectAll(sql, params)) {
        QVariantList key;
        for (const QString& k : keys)
            key.append(r.value(k));
        found.append(key);
    }
    return found;
}
