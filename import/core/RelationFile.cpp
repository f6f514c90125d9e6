/*
 * Turns lines of relation text into fields and back, and puts them in an order in which repeats
 * are neighbours. Splitting yields views into the caller's own text, and the record tests read
 * those views, with overloads that wrap a string list in views first. Sorting compares packed
 * 32-byte prefixes and falls back to the full line comparison on a tie. Repeat removal looks at
 * adjacent lines only, so it relies on sorting having run before it. The remaining routines build
 * error entries, sibling file names and the extra lines derived from one record; apart from the
 * progress stepping, everything works on its arguments alone.
 */
#include "import/core/RelationFile.h"

#include "base/ProgressSink.h"
#include "base/TextRoutines.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <future>
#include <vector>

namespace RelationFile {

// The fields stay usable only while text lives and is not modified, since they point into its
// buffer. An empty text still gives one empty field, so fields is never empty afterwards.
void SplitInPlace(QString& text, Fields& fields)
{
    fields.clear();
    // The non-const data() detaches text from any string sharing its buffer, so the replacements
    // below cannot show through in another copy.
    QChar* data = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i].unicode();
        if (u == u'"' || u == u'\'' || u == u',') {
            data[i] = QLatin1Char(' ');
        } else if (u == u';') {
            fields.append(QStringView(data + start, i - start));
            start = i + 1;
        }
    }
    // What follows the last ';' is a field as well: "A;B;" gives "A", "B" and an empty third.
    fields.append(QStringView(data + start, n - start));
}

QStringList SplitLine(const QString& line)
{
    QString text = line;
    Fields fields;
    SplitInPlace(text, fields);
    QStringList out;
    for (QStringView f : fields)
        out.append(f.toString());
    return out;
}

// The views borrow from the strings in list, so list must outlive the result. The overloads below
// use it within a single expression.
static Fields ViewsOf(const QStringList& list)
{
    Fields fields;
    for (const QString& s : list)
        fields.append(QStringView(s));
    return fields;
}

QStringView TrimView(QStringView s)
{
    return TrimSet(s);
}

// Restricting the change to a-z keeps the length the same and the result independent of locale.
QString AsciiUpper(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - (u'a' - u'A')));
    }
    return out;
}

QString Word(QStringView field)
{
    return AsciiUpper(TrimView(field).toString());
}

bool IsValidName(QStringView name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // The ranges leave out the digits 48-57, the letters, '_' (95) and '|' (124); one such
        // character is enough. So "-1" is valid, while "--" and an empty name are not.
        const bool punctuation = u <= 47 || (u >= 58 && u <= 64) || (u >= 91 && u <= 94) || u == 96 ||
                                 u == 123 || u == 125 || u == 126;
        if (!punctuation)
            return true;
    }
    return false;
}

bool IsComment(const Fields& fields)
{
    return !fields.isEmpty() && TrimView(fields.first()) == QLatin1String(CommentMark);
}

bool IsComment(const QStringList& fields)
{
    return IsComment(ViewsOf(fields));
}

bool IsHeader(const QStringList& fields)
{
    return IsHeader(ViewsOf(fields));
}

bool IsHeader(const Fields& fields)
{
    static const char* const header[MinFields] = {"Type", "Base Entity", "Rel", "Type", "Target Entity"};
    // Checked before at(i) is used; fields beyond the fifth do not matter.
    if (fields.size() < MinFields)
        return false;
    for (int i = 0; i < MinFields; ++i) {
        if (TrimView(fields.at(i)).compare(QLatin1String(header[i]), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

namespace {

// A character that does not fit a byte ends the packing with 0xFF bytes, so that equal
// prefixes always fall back to the full comparison and unequal ones order as the full
// comparison does.
LinePrefix PackPrefix(const QString& line)
{
    // The zero bytes left behind a short line sort it before a longer line that continues it, as
    // the full comparison does.
    LinePrefix key{{0, 0, 0, 0}};
    const qsizetype n = qMin<qsizetype>(line.size(), 32);
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t folded = QChar::toCaseFolded(char32_t(line.at(i).unicode()));
        if (folded >= 0xFF) {
            // Every byte from position i to the end is filled: a euro sign in second place after
            // "a" gives 0x61 followed by 31 bytes of 0xFF.
            for (qsizetype j = i; j < 32; ++j)
                key.words[j / 8] |= quint64(0xFF) << (8 * (7 - j % 8));
            break;
        }
        // The first character takes the highest byte, so comparing the words as numbers compares
        // the characters from left to right. Character 0 is shifted by 56 in words[0], character 9
        // by 48 in words[1].
        key.words[i / 8] |= quint64(folded) << (8 * (7 - i % 8));
    }
    return key;
}

constexpr unsigned FoldAscii(unsigned c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// LineLess of two lines of ASCII characters, in one pass over their code units; -1 when a
// character outside ASCII comes before the lines differ, the comparison is then QString's.
template <typename Unit> int AsciiLess(const Unit* a, qsizetype an, const Unit* b, qsizetype bn)
{
    // Returns 1 when a comes first and 0 when it does not, which includes equal lines, as a sort's
    // ordering requires.
    const qsizetype n = qMin(an, bn);
    int caseOrder = 0; // the first difference in case alone
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned ca = unsigned(a[i]), cb = unsigned(b[i]);
        if ((ca | cb) >= 0x80)
            return -1;
        if (ca != cb) {
            const unsigned fa = FoldAscii(ca), fb = FoldAscii(cb);
            // A difference beyond case decides at once, overriding any case difference noted
            // earlier: "aC" comes after "Ab" because c follows b.
            if (fa != fb)
                return fa < fb ? 1 : 0;
            if (caseOrder == 0)
                caseOrder = ca < cb ? 1 : 2;
        }
    }
    // Length outranks case: "ab" comes before "ABC" although 'a' has the higher code. Only lines
    // of equal length are settled by caseOrder, so "Ab" precedes "aB".
    if (an != bn)
        return an < bn ? 1 : 0;
    return caseOrder == 1 ? 1 : 0;
}

// A sort key beside the index of its line.
struct SortKey
{
    LinePrefix prefix;
    qsizetype index;
};

} // namespace

bool LinePrefix::operator<(const LinePrefix& o) const
{
    // The words are taken from the first characters on, and the first unequal one decides.
    for (int w = 0; w < 4; ++w) {
        if (words[w] != o.words[w])
            return words[w] < o.words[w];
    }
    return false;
}

bool LinePrefix::operator==(const LinePrefix& o) const
{
    return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] &&
           words[3] == o.words[3];
}

LinePrefix PrefixOf(const QString& line)
{
    return PackPrefix(line);
}

// Must give the same key as PrefixOf on the decoded line, so that both forms of a line sort alike.
LinePrefix PrefixOfUtf8(QByteArrayView line)
{
    LinePrefix key{{0, 0, 0, 0}};
    const qsizetype n = qMin<qsizetype>(line.size(), 32);
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned c = static_cast<unsigned char>(line[i]);
        // Beyond ASCII a character may fold into it: packed from its decoded text.
        if (c >= 0x80)
            return PackPrefix(QString::fromUtf8(line.first(qMin<qsizetype>(line.size(), 128))));
        key.words[i / 8] |= quint64(FoldAscii(c)) << (8 * (7 - i % 8));
    }
    return key;
}

bool LineLess(const QString& a, const QString& b)
{
    // The fast path settles ASCII lines without Qt's case folding. On -1 the comparison starts
    // over from the first character, so nothing found so far is lost.
    const int ascii = AsciiLess(a.utf16(), a.size(), b.utf16(), b.size());
    if (ascii >= 0)
        return ascii == 1;
    const int folded = a.compare(b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    // Lines equal but for case keep a fixed order, so identical lines end up side by side.
    return a < b;
}

bool LineLessUtf8(QByteArrayView a, QByteArrayView b)
{
    // Bytes and UTF-16 units agree up to the first non-ASCII character, so a decision reached here
    // is the one the decoded lines would give.
    const int ascii = AsciiLess(reinterpret_cast<const unsigned char*>(a.data()), a.size(),
                                reinterpret_cast<const unsigned char*>(b.data()), b.size());
    if (ascii >= 0)
        return ascii == 1;
    return LineLess(QString::fromUtf8(a), QString::fromUtf8(b));
}

void SortLines(QStringList& lines)
{
    // Small keys are sorted in place of the strings. The comparison reads lines through the stored
    // indexes, so lines must stay untouched until the last merge is done.
    std::vector<SortKey> keys;
    keys.reserve(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        keys.push_back({PackPrefix(lines.at(i)), i});
    const auto less = [&lines](const SortKey& a, const SortKey& b) {
        if (!(a.prefix == b.prefix))
            return a.prefix < b.prefix;
        return LineLess(lines.at(a.index), lines.at(b.index));
    };
    // Two lines are in order only when they are the same line, so pieces sorted on threads of
    // their own and merged give the one order a single sort gives.
    constexpr size_t kLinesPerPiece = 131072;
    // At least 131072 lines per piece and at most four pieces: 300000 lines give two pieces if the
    // machine runs two threads, and fewer than 262144 are sorted on the calling thread.
    const size_t pieces = std::min<size_t>(size_t(qBound(1, QThread::idealThreadCount(), 4)),
                                           std::max<size_t>(keys.size() / kLinesPerPiece, 1));
    if (pieces < 2) {
        std::sort(keys.begin(), keys.end(), less);
    } else {
        std::vector<size_t> bounds;
        for (size_t k = 0; k <= pieces; ++k)
            bounds.push_back(keys.size() * k / pieces);
        // The threads share keys without a lock because each one works on its own range between
        // two bounds.
        const auto at = [&keys](size_t i) { return keys.begin() + std::ptrdiff_t(i); };
        std::vector<std::future<void>> sorting;
        for (size_t k = 0; k < pieces; ++k)
            sorting.push_back(std::async(std::launch::async,
                                         [&, k] { std::sort(at(bounds[k]), at(bounds[k + 1]), less); }));
        // Every piece must be sorted before merging begins; get() also passes on an exception
        // thrown in a thread.
        for (std::future<void>& f : sorting)
            f.get();
        // Neighbouring pieces merged pairwise, the pairs of a round at once.
        for (size_t width = 1; width < pieces; width *= 2) {
            std::vector<std::future<void>> merging;
            // A piece without a partner waits for a later round. With three pieces, the first
            // round merges 0 and 1, and the second merges that result with piece 2.
            for (size_t k = 0; k + width < pieces; k += 2 * width) {
                const size_t end = std::min(pieces, k + 2 * width);
                merging.push_back(std::async(std::launch::async, [&, k, width, end] {
                    std::inplace_merge(at(bounds[k]), at(bounds[k + width]), at(bounds[end]), less);
                }));
            }
            // The next round merges ranges written by this one, so it may start only after all of
            // them are finished.
            for (std::future<void>& f : merging)
                f.get();
        }
    }
    QStringList sorted;
    sorted.reserve(lines.size());
    // Each index occurs exactly once among the keys, so no line is moved from twice.
    for (const SortKey& k : keys)
        sorted.append(std::move(lines[k.index]));
    lines = std::move(sorted);
}

bool RepeatsLine(const QString& line, const QString& before)
{
    if (line.isEmpty() || before.isEmpty())
        return false;
    if (!line.startsWith(before, Qt::CaseSensitive))
        return false;
    // The line is longer than before here, so the index is in range. The ';' keeps whole fields
    // apart: "A;B;x" repeats "A;B", "A;BC" does not.
    return line.size() == before.size() || line.at(before.size()) == QLatin1Char(';');
}

bool RepeatsLineUtf8(QByteArrayView line, QByteArrayView before)
{
    if (line.isEmpty() || before.isEmpty() || !line.startsWith(before))
        return false;
    return line.size() == before.size() || line[before.size()] == ';';
}

int RemoveRepeatedLines(QStringList& lines, ProgressSink* progress)
{
    // Walking downwards and deleting line i+1 whenever it repeats line i compares every line
    // with its original predecessor, since a line is only ever deleted by the one before it.
    // So one forward pass that keeps the survivors gives the same list in linear time.
    const qsizetype n = lines.size();
    if (n < 2)
        return 0;
    // Marks are collected first because the second loop moves lines out, which would spoil later
    // comparisons. The first line is never marked.
    std::vector<bool> drop(size_t(n), false);
    for (qsizetype i = n - 2; i >= 0; --i) {
        if (progress)
            progress->StepProgress();
        // The predecessor counts even if it is dropped itself: of "A;B", "A;B;x", "A;B;y" only the
        // second goes, since the third is compared with "A;B;x".
        drop[size_t(i + 1)] = RepeatsLine(lines.at(i + 1), lines.at(i));
    }
    QStringList kept;
    kept.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (!drop[size_t(i)])
            kept.append(std::move(lines[i]));
    }
    const int removed = int(n - kept.size());
    lines = std::move(kept);
    return removed;
}

QString UnstorableCharacterMessage(const QString& what, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char* name = u == u'\n' || u == u'\r' ? "a line break"
                           : u == u';'              ? "a semicolon (;)"
                           : u == 0                 ? "a NUL character"
                                                    : nullptr;
        // Both values go into one arg() call, so a "%2" inside what is not taken for a
        // placeholder.
        if (name)
            return QStringLiteral("The %1 holds %2, which a relation file cannot carry")
                .arg(what, QLatin1String(name));
    }
    return QString();
}

QString ErrorsFileName(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The dot is sought in the file name alone, so one in a directory name has no effect. Only the
    // last extension goes: "X.tar.gz" becomes "X.tar.errors.txt".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const QString dir = path.left(path.size() - name.size());
    return dir + stem + QStringLiteral(".errors.txt");
}

QString RemovedFileName(const QString& path)
{
    const QString errors = ErrorsFileName(path);
    // The suffix cut here must stay the one ErrorsFileName appends, or the stem would be cut
    // wrongly.
    return errors.left(errors.size() - qsizetype(qstrlen(".errors.txt"))) + QStringLiteral(".removed.txt");
}

static QString Position(int position)
{
    // 42 becomes "00042"; a number of six digits is kept whole.
    return QStringLiteral("%1").arg(position, 5, 10, QLatin1Char('0'));
}

QString ShortLineEntry(int position, const QString& line)
{
    return Position(position) + QLatin1Char(' ') + line + QStringLiteral("\r\n");
}

QString RejectedEntry(const QString& message, int position, const QString& line)
{
    return message + QStringLiteral("\r\n") + ShortLineEntry(position, line);
}

QString InvalidTargetEntry(const QString& target, int position, const QString& line)
{
    return RejectedEntry(QStringLiteral("Target name invalid or empty - %1").arg(target), position, line);
}

QString CutNameEntry(int width, const QString& name, int position, const QString& line)
{
    // The width is turned into text so that both values fit one arg() call, which leaves a "%1"
    // within the name as it is.
    return RejectedEntry(QStringLiteral("Name cut to %1 characters - %2").arg(QString::number(width), name),
                         position, line);
}

QString SourceNameInvalidMessage(const QString& baseName)
{
    return QStringLiteral("Source name invalid or empty - %1").arg(baseName);
}

QString AutomaticTargetName(const QString& fileName, int position)
{
    return QStringLiteral("_AutoName_%1_%2").arg(fileName, QString::number(position));
}

bool ProducesDerivedLines(const Fields& fields)
{
    // The size test comes first because it guards the access to the later fields.
    return fields.size() >= MinFields && fields.at(TargetName).contains(QLatin1Char('.')) &&
           TrimView(fields.at(BaseType)).compare(QLatin1String(TestType), Qt::CaseInsensitive) == 0;
}

bool ProducesDerivedLines(const QStringList& fields)
{
    return ProducesDerivedLines(ViewsOf(fields));
}

QStringList DerivedLines(const QString& baseName, const QString& target)
{
    const QString s = TrimSet(baseName);
    const QString t = TrimSet(target);
    // The class ends at the first dot and the function starts after the last, dropping what lies
    // between: "A.B.C" gives class "A" and function "C". A target without a dot is kept out by
    // asking ProducesDerivedLines first.
    const QString c = t.left(t.indexOf(QLatin1Char('.')));
    const QString f = t.mid(t.lastIndexOf(QLatin1Char('.')) + 1);
    const auto line = [](const QString& a, const QString& b, const QString& r, const QString& d,
                         const QString& e) {
        return QStringList{a, b, r, d, e}.join(QLatin1Char(';')) + QStringLiteral(";\r\n");
    };
    return {line(QStringLiteral("TEST"), s, QStringLiteral("EXEC"), QStringLiteral("CLAS"), c),
            line(QStringLiteral("TEST"), s, QStringLiteral("EXEC"), QStringLiteral("FUNC"), f),
            line(QStringLiteral("CLAS"), c, QStringLiteral("EXEC"), QStringLiteral("FUNC"), f)};
}

} // namespace RelationFile
