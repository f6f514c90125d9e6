/*
 * Handles the text of relation lines, whose fields are separated by semicolons. SplitLine yields
 * untrimmed fields, and the tests for comments, headers and derived lines trim what they compare.
 * SortLines and RemoveRepeatedLines work as a pair: the second compares neighbours only, so
 * repeats must already stand next to each other. The remaining functions build the entries of an
 * errors file and the extra lines that follow from a test's dotted target.
 */
#include "RelationFile.h"

#include "ProgressSink.h"
#include "SharedRoutinesCommon.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace RelationFile {

QStringList SplitLine(const QString& line)
{
    // Quotes and commas turn into blanks instead of vanishing, so "A,B" becomes two words and not
    // AB. Blanks left at a field's ends are for the later trimming.
    QString text = line;
    for (QChar& c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(','))
            c = QLatin1Char(' ');
    }
    // Empty parts are kept so that every field stays at its index: CLAS;;EXEC gives three fields,
    // the second one empty.
    return text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

QString AsciiUpper(const QString& s)
{
    // Only a to z change. Accented letters stay as they are, and the length never changes, which a
    // full Unicode upper-casing would not guarantee.
    QString out = s;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - (u'a' - u'A')));
    }
    return out;
}

QString Word(const QString& field)
{
    return AsciiUpper(TrimSet(field));
}

bool IsValidName(const QString& name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // One character outside these ranges makes the name valid, such as a letter, a digit or an
        // underscore: "--1" passes, while "--" and an empty name do not.
        const bool punctuation = u <= 47 || (u >= 58 && u <= 64) || (u >= 91 && u <= 94) || u == 96 || u == 123
                                 || u == 125 || u == 126;
        if (!punctuation)
            return true;
    }
    return false;
}

bool IsComment(const QStringList& fields)
{
    return !fields.isEmpty() && TrimSet(fields.first()) == QLatin1String(CommentMark);
}

bool IsHeader(const QStringList& fields)
{
    static const char* const header[MinFields] = {"Type", "Base Entity", "Rel", "Type", "Target Entity"};
    if (fields.size() < MinFields)
        return false;
    // Only the first MinFields fields are compared, so a header with further columns is still
    // recognised.
    for (int i = 0; i < MinFields; ++i) {
        if (TrimSet(fields.at(i)).compare(QLatin1String(header[i]), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

void SortLines(QStringList& lines)
{
    // Folding once per line keeps the comparisons plain; a million lines sort in well under a
    // second this way, where a case-insensitive compare per pair costs several.
    struct Key
    {
        QString folded;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        keys.push_back({lines.at(i).toCaseFolded(), i});
    // The second comparison orders lines that differ only in case by their exact text. Without it
    // b, B, b could stay in that order; with it they become B, b, b and the two equal lines are
    // neighbours.
    std::sort(keys.begin(), keys.end(), [&lines](const Key& a, const Key& b) {
        if (a.folded != b.folded)
            return a.folded < b.folded;
        return lines.at(a.index) < lines.at(b.index);
    });
    QStringList sorted;
    sorted.reserve(lines.size());
    for (Key& k : keys) {
        // The key's text is released as the sorted list grows. Each index occurs once, so no line
        // is moved out twice.
        k.folded.clear();
        sorted.append(std::move(lines[k.index]));
    }
    lines = std::move(sorted);
}

static bool Repeats(const QString& line, const QString& before)
{
    if (line.isEmpty() || before.isEmpty())
        return false;
    if (!line.startsWith(before, Qt::CaseSensitive))
        return false;
    // The shorter line must end at a field border: after A;B the line A;B;C counts as a repeat,
    // but A;BC does not.
    return line.size() == before.size() || line.at(before.size()) == QLatin1Char(';');
}

int RemoveRepeatedLines(QStringList& lines, ProgressSink* progress)
{
    // Walking downwards and deleting line i+1 whenever it repeats line i compares every line
    // with its original predecessor, since a line is only ever deleted by the one before it.
    // So one forward pass that keeps the survivors gives the same list in linear time.
    const qsizetype n = lines.size();
    if (n < 2)
        return 0;
    std::vector<bool> drop(size_t(n), false);
    // This pass reads all the lines before the next loop moves any out. A dropped line still
    // serves as predecessor: of A;B, A;B;C and A;B;C;D only the first survives.
    for (qsizetype i = n - 2; i >= 0; --i) {
        if (progress)
            progress->StepProgress();
        drop[size_t(i + 1)] = Repeats(lines.at(i + 1), lines.at(i));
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

QString ErrorsFileName(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? name.left(dot) : name;
    // Cutting the name off the path keeps the folder part exactly as given. Only the last
    // extension is replaced: in/rel.v2.txt becomes in/rel.v2.errors.txt.
    const QString dir = path.left(path.size() - name.size());
    return dir + stem + QStringLiteral(".errors.txt");
}

static QString Position(int position)
{
    // Pads to five digits, 42 becoming 00042; larger numbers are written in full.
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

QString SourceNameInvalidMessage(const QString& baseName)
{
    return QStringLiteral("Source name invalid or empty - %1").arg(baseName);
}

QString AutomaticTargetName(const QString& fileName, int position)
{
    return QStringLiteral("_AutoName_%1_%2").arg(fileName).arg(position);
}

bool ProducesDerivedLines(const QStringList& fields)
{
    // The size test comes first because the at() calls need those fields to exist.
    return fields.size() >= MinFields && Word(fields.at(BaseType)) == QLatin1String(TestType)
           && fields.at(TargetName).contains(QLatin1Char('.'));
}

QStringList DerivedLines(const QString& baseName, const QString& target)
{
    const QString s = TrimSet(baseName);
    const QString t = TrimSet(target);
    // The first part and the last part are taken, so A.B.C gives A and C and the middle is left
    // out. Without a dot both would be the whole target, which is why ProducesDerivedLines asks
    // for one.
    const QString c = t.left(t.indexOf(QLatin1Char('.')));
    const QString f = t.mid(t.lastIndexOf(QLatin1Char('.')) + 1);
    const auto line = [](const QString& a, const QString& b, const QString& r, const QString& d, const QString& e) {
        return QStringList{a, b, r, d, e}.join(QLatin1Char(';')) + QStringLiteral(";\r\n");
    };
    return {line(QStringLiteral("TEST"), s, QStringLiteral("EXEC"), QStringLiteral("CLAS"), c),
            line(QStringLiteral("TEST"), s, QStringLiteral("EXEC"), QStringLiteral("FUNC"), f),
            line(QStringLiteral("CLAS"), c, QStringLiteral("EXEC"), QStringLiteral("FUNC"), f)};
}

} // namespace RelationFile
