/*
 * Checks the relations stored in the repository against rules written in a text file. Parse turns
 * each line into a TRule that still holds words; Check first resolves all words to codes, then
 * runs each rule and collects its violations in rule order. Statements narrow the rows as far as
 * SQL can express a pattern, and the patterns are matched again in memory, which has the last
 * word. Reach rules instead search backwards from their targets, one relation per level.
 * Violations refer to their rule by index, so the rules given to Check must be kept, unchanged in
 * order, for CsvText. Throughout, an empty list of types, names or relations means no restriction.
 */
#include "tree/core/RuleCheck.h"

#include "base/ProgressSink.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Upper limit for the value of "within", that is, for the number of relations in a chain.
constexpr int kMaxWithin = 100;

// A ']' is not listed, because it has a meaning only after a '['.
bool isWildcard(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[');
}

bool isLiteral(const QString& glob)
{
    return std::none_of(glob.begin(), glob.end(), isWildcard);
}

// The characters before the first wildcard.
QString literalPrefix(const QString& glob)
{
    // For "AB*C" this is "AB"; a glob without wildcards is returned whole, and one that starts
    // with a wildcard gives an empty prefix.
    const auto it = std::find_if(glob.begin(), glob.end(), isWildcard);
    return glob.left(it - glob.begin());
}

// The least text above every text that begins with prefix, in code point order; none when the
// last character cannot simply be raised.
std::optional<QString> prefixEnd(const QString& prefix)
{
    if (prefix.isEmpty())
        return std::nullopt;
    // "AB" gives "AC", so the names beginning with "AB" are those from "AB" up to but not
    // including "AC". Raising 0xD7FF would give 0xD800, a surrogate that is no character on its
    // own, hence the limit.
    const char16_t last = prefix.back().unicode();
    if (last >= 0xD7FF)
        return std::nullopt;
    QString end = prefix;
    end.back() = QChar(char16_t(last + 1));
    return end;
}

// One line of a rules file, split into words; a brace list is one word with its blanks.
class LineReader
{
public:
    // Keeps the place of the rule so that each error can name it; resolve builds a second reader
    // from the stored file and line for the same purpose.
    LineReader(const QString& fileName, int line) : m_file(fileName), m_line(line) {}

    // Does not return, so callers can go on after a test as if the condition held.
    [[noreturn]] void Fail(const QString& what) const
    {
        throw ERulesFileError(QStringLiteral("%1, line %2: %3").arg(m_file, QString::number(m_line), what),
                              m_line);
    }

    QStringList Words(const QString& text) const
    {
        QStringList words;
        QString word;
        int braces = 0;
        for (QChar c : text) {
            // CsvText writes the rule text as one field of a line separated by ';', so a ';' in a
            // rule would shift the columns after it.
            if (c == QLatin1Char(';'))
                Fail(QStringLiteral("';' cannot stand in a rule"));
            if (c == QLatin1Char('{')) {
                // Lists do not nest, so braces is 0 or 1 throughout.
                if (braces > 0)
                    Fail(QStringLiteral("a brace list inside a brace list"));
                ++braces;
            } else if (c == QLatin1Char('}')) {
                if (braces == 0)
                    Fail(QStringLiteral("'}' without '{'"));
                --braces;
            }
            // A blank ends a word only outside braces; inside them it is dropped, so "{A, B}"
            // becomes the single word "{A,B}". The carriage return of a CR LF line end counts as a
            // blank and disappears here as well.
            if (c.isSpace() && braces == 0) {
                if (!word.isEmpty())
                    words << word;
                word.clear();
            } else if (!c.isSpace()) {
                word += c;
            }
        }
        if (braces > 0)
            Fail(QStringLiteral("unclosed brace in '%1'").arg(word));
        if (!word.isEmpty())
            words << word;
        return words;
    }

    // "WORD", "{W1,W2}" or "W1,W2" as upper-case words; "*" as no words.
    QStringList WordList(const QString& text, const char* what) const
    {
        // The empty result stands for every word, which is why an empty list such as "{}" must not
        // pass: it splits into one empty part, which fails the word test below.
        if (text == QLatin1String("*"))
            return {};
        QString inner = text;
        if (inner.startsWith(QLatin1Char('{'))) {
            if (!inner.endsWith(QLatin1Char('}')))
                Fail(QStringLiteral("unexpected text after '}' in '%1'").arg(text));
            inner = inner.mid(1, inner.size() - 2);
        }
        static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_-]+$"));
        QStringList words;
        for (const QString& part : inner.split(QLatin1Char(','))) {
            const QString w = part.trimmed();
            if (!word.match(w).hasMatch())
                Fail(QStringLiteral("'%1' is no %2 word").arg(w, QLatin1String(what)));
            // Upper case on both sides, here and in the repository's words, makes the lookup in
            // resolve independent of letter case.
            words << w.toUpper();
        }
        return words;
    }

    QStringList Globs(const QString& text) const
    {
        QString inner = text;
        if (inner.startsWith(QLatin1Char('{'))) {
            if (!inner.endsWith(QLatin1Char('}')))
                Fail(QStringLiteral("unexpected text after '}' in '%1'").arg(text));
            inner = inner.mid(1, inner.size() - 2);
        }
        QStringList globs;
        for (const QString& part : inner.split(QLatin1Char(','))) {
            const QString g = part.trimmed();
            if (g.isEmpty())
                Fail(QStringLiteral("an empty name in '%1'").arg(text));
            // The search for ']' starts two characters on, because the first character of a set is
            // a member even when it is a ']'. So "[]" is refused, while "[]]" is a set that holds
            // only ']'. GlobMatch reads sets the same way.
            for (qsizetype i = 0; i < g.size(); ++i)
                if (g.at(i) == QLatin1Char('[') && g.indexOf(QLatin1Char(']'), i + 2) < 0)
                    Fail(QStringLiteral("unclosed '[' in '%1'").arg(g));
            // One "*" makes the other names pointless: "{X1,*}" restricts nothing, and the parts
            // after the "*" are not looked at.
            if (g == QLatin1String("*"))
                return {}; // every name
            globs << g;
        }
        return globs;
    }

    TEntityPattern Pattern(const QString& text) const
    {
        TEntityPattern p;
        if (text == QLatin1String("*"))
            return p;
        const qsizetype close = text.indexOf(QLatin1Char('}'));
        // In a braced type list the search starts at the closing brace. The first colon found
        // separates types from names, so "A:X:Y" is type A with the name "X:Y". Without a colon
        // the whole text is types and any name fits; "*:X*" is any type with names beginning with
        // X.
        const qsizetype colon = text.indexOf(QLatin1Char(':'), text.startsWith(QLatin1Char('{')) ? close : 0);
        const QString types = colon < 0 ? text : text.left(colon);
        if (types.isEmpty())
            Fail(QStringLiteral("no type before ':' in '%1'").arg(text));
        p.TypeWords = WordList(types, "type");
        if (colon >= 0) {
            const QString names = text.mid(colon + 1);
            if (names.isEmpty())
                Fail(QStringLiteral("no name after ':' in '%1'").arg(text));
            p.Names = Globs(names);
        }
        return p;
    }

    int Number(const QString& text) const
    {
        // Zero is refused along with text that is no number: checkReach counts levels from 1 and
        // would search nothing.
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 1 || n > kMaxWithin)
            Fail(QStringLiteral("'%1' is no number of relations from 1 to %2")
                     .arg(text, QString::number(kMaxWithin)));
        return n;
    }

private:
    QString m_file;
    int m_line;
};

QString textOf(const QVariant& v)
{
    // A null column and an empty one become equal texts, so both lead to the same entity when
    // names are compared or used as keys.
    return v.isNull() ? QString() : v.toString();
}

// The relation rows a rule reads, in the columns that readViolation takes.
const QString ViolationSelect = QStringLiteral(
    "select Source_Type, Source_Name, Relation, Target_Type, Target_Name, AutoKey, Target_Descr "
    "from QuorvaneBaseDB");

// Reads by position, so the column order of ViolationSelect and the indexes here must change
// together. rule is the index in the vector given to Check, not the line in the file.
TRuleViolation readViolation(const PreparedStatement& s, int rule)
{
    TRuleViolation v;
    v.Rule = rule;
    v.SourceType = s.Value(0).toInt();
    v.SourceName = textOf(s.Value(1));
    v.Relation = s.Value(2).toInt();
    v.TargetType = s.Value(3).toInt();
    v.TargetName = textOf(s.Value(4));
    v.AutoKey = s.Value(5).toInt();
    v.TargetDescr = textOf(s.Value(6));
    return v;
}

// The conditions of a statement over the relation table, with their values bound by name.
class Conditions
{
public:
    // The pattern on one side ("Source" or "Target"); exact tells whether the conditions
    // select precisely the pattern's rows (else the rows read are matched afterwards).
    void Add(const TEntityPattern& p, const char* side, bool* exact = nullptr)
    {
        // Three cases for names. Literal names only: an "in" list, exact. One glob with a literal
        // start: a range over that start, exact only when the rest is a single '*'. Anything else:
        // no condition on the name, not exact. "AB*" gives Name >= 'AB' and Name < 'AC' and is
        // exact; "AB?1" gives the same range but needs matching afterwards; the pair "AB*", "X1"
        // leaves the name open.
        const QString type = QStringLiteral("%1_Type").arg(QLatin1String(side));
        const QString name = QStringLiteral("%1_Name").arg(QLatin1String(side));
        bool isExact = true;
        QStringList parts;
        if (!p.Types.isEmpty())
            parts << In(type, p.Types);
        if (!p.Names.isEmpty()) {
            if (std::all_of(p.Names.begin(), p.Names.end(), isLiteral)) {
                QVariantList names;
                for (const QString& n : p.Names)
                    names << n;
                parts << In(name, names);
            } else if (p.Names.size() == 1 && !literalPrefix(p.Names.first()).isEmpty()) {
                const QString& glob = p.Names.first();
                const QString prefix = literalPrefix(glob);
                parts << QStringLiteral("%1 >= %2").arg(name, Bind(prefix));
                const auto end = prefixEnd(prefix);
                if (end)
                    parts << QStringLiteral("%1 < %2").arg(name, Bind(*end));
                // Without an upper bound the range also lets in names above the prefix, so it
                // cannot count as exact.
                isExact = end && glob == prefix + QLatin1Char('*');
            } else {
                isExact = false;
            }
        }
        if (exact)
            *exact = isExact;
        // Remembered for NegateLast, and added only when not empty, so that Where never joins an
        // empty part.
        m_last = parts.join(QLatin1String(" and "));
        if (!m_last.isEmpty())
            m_parts << m_last;
    }
    // The conditions the last Add made, negated, when they were exact (and not empty).
    void NegateLast()
    {
        // Relies on the last element of m_parts being what Add has just appended: an AddRelations
        // in between would have its condition replaced. An empty pattern fits everything and
        // leaves nothing to negate.
        if (!m_last.isEmpty())
            m_parts.back() = QStringLiteral("not (%1)").arg(m_last);
    }
    void AddRelations(const QList<qint32>& codes)
    {
        if (!codes.isEmpty())
            m_parts << In(QStringLiteral("Relation"), codes);
    }
    QString Where() const
    {
        // Without conditions the text is empty and the statement reads the whole table.
        return m_parts.isEmpty() ? QString()
                                 : QStringLiteral(" where ") + m_parts.join(QLatin1String(" and "));
    }
    void BindTo(PreparedStatement& s) const
    {
        // Placeholder r0 belongs to the first value bound, r1 to the second and so on. The text
        // from Where and the values bound here must therefore come from the same object.
        for (int i = 0; i < m_values.size(); ++i)
            s.SetParam(QStringLiteral("r%1").arg(i), m_values.at(i));
    }

private:
    QString Bind(const QVariant& v)
    {
        // Appending first makes size - 1 the index of this value, the number its placeholder
        // carries.
        m_values << v;
        return QStringLiteral(":r%1").arg(m_values.size() - 1);
    }
    template <typename T> QString In(const QString& column, const QList<T>& values)
    {
        // values must not be empty, or the result would be "in ()"; the callers test for that. One
        // value gives "Relation = :r0", two give "Relation in (:r0,:r1)".
        QStringList params;
        for (const auto& v : values)
            params << Bind(QVariant::fromValue(v));
        if (params.size() == 1)
            return QStringLiteral("%1 = %2").arg(column, params.first());
        return QStringLiteral("%1 in (%2)").arg(column, params.join(QLatin1Char(',')));
    }

    QStringList m_parts;
    QString m_last;
    QVariantList m_values;
};

// The first layer (top first) an entity belongs to, -1 for none.
int layerOf(const std::vector<TEntityPattern>& layers, qint32 type, const QString& name)
{
    // The order of the layers decides: an entity that fits several belongs to the topmost of them.
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].Matches(type, name))
            return static_cast<int>(i);
    return -1;
}

} // namespace

bool TEntityPattern::Matches(qint32 type, const QString& name) const
{
    // Compares codes, not words: until resolve has filled Types, a pattern with type words would
    // accept any type.
    if (!Types.isEmpty() && !Types.contains(type))
        return false;
    if (Names.isEmpty())
        return true;
    return std::any_of(Names.begin(), Names.end(),
                       [&](const QString& glob) { return RuleCheck::GlobMatch(glob, name); });
}

bool RuleCheck::GlobMatch(const QString& glob, const QString& name)
{
    // Iterative, with one point to go back to after the last '*': linear for most globs.
    qsizetype g = 0, n = 0, starG = -1, starN = 0;
    const auto matchOne = [&](qsizetype& gi, QChar c) {
        // gi at a '[': on return, past its ']'; whether c is in the set.
        qsizetype i = gi + 1;
        bool negate = false;
        // A leading '^' or '!' reverses the set: "[!0-9]" fits any one character that is not a
        // digit.
        if (i < glob.size() && (glob.at(i) == QLatin1Char('^') || glob.at(i) == QLatin1Char('!'))) {
            negate = true;
            ++i;
        }
        bool found = false;
        bool first = true;
        // first lets a ']' directly after the opening stand as a member instead of closing the
        // set.
        while (i < glob.size() && (first || glob.at(i) != QLatin1Char(']'))) {
            first = false;
            QChar lo = glob.at(i);
            // A '-' makes a range only with a character on both sides. "[a-c]" fits a, b and c,
            // while in "[a-]" the '-' is a member itself.
            if (i + 2 < glob.size() && glob.at(i + 1) == QLatin1Char('-') &&
                glob.at(i + 2) != QLatin1Char(']')) {
                if (lo <= c && c <= glob.at(i + 2))
                    found = true;
                i += 3;
            } else {
                if (lo == c)
                    found = true;
                ++i;
            }
        }
        gi = i + 1;
        return found != negate;
    };
    while (n < name.size()) {
        if (g < glob.size()) {
            const QChar gc = glob.at(g);
            if (gc == QLatin1Char('*')) {
                // The '*' first takes in nothing; starG and starN record where to resume if that
                // turns out too short.
                starG = ++g;
                starN = n;
                continue;
            }
            if (gc == QLatin1Char('?')) {
                ++g;
                ++n;
                continue;
            }
            if (gc == QLatin1Char('[')) {
                // Works on a copy, so that a failed set leaves g where it was for the step back
                // below.
                qsizetype next = g;
                if (matchOne(next, name.at(n))) {
                    g = next;
                    ++n;
                    continue;
                }
            } else if (gc == name.at(n)) {
                ++g;
                ++n;
                continue;
            }
        }
        // Nothing fits at this place and no '*' can stretch to cover it.
        if (starG < 0)
            return false;
        // The '*' takes in one more character and the rest is tried again. "A*BC" on "ABBC": after
        // A the '*' takes nothing, B fits, C meets the second B and fails; the '*' then takes the
        // first B, and B and C fit to the end.
        g = starG;
        n = ++starN;
    }
    // Stars left over when the name ends may stand for nothing; any other remaining character
    // means the name is too short.
    while (g < glob.size() && glob.at(g) == QLatin1Char('*'))
        ++g;
    return g == glob.size();
}

RuleCheck::RuleCheck(TDM_BDE& dm, ProgressSink& progress) : m_dm(dm), m_progress(progress) {}

std::vector<TRule> RuleCheck::Parse(const QString& text, const QString& fileName)
{
    std::vector<TRule> rules;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        // Cut before the line is split, so a comment may hold ';' or braces. It also means that no
        // pattern can contain a '#'.
        if (hash >= 0)
            line.truncate(hash);
        const LineReader reader(fileName, i + 1);
        const QStringList words = reader.Words(line);
        if (words.isEmpty())
            continue;
        TRule rule;
        rule.Line = i + 1;
        rule.File = fileName;
        // The text without its comment and with single blanks between words, as CsvText writes it.
        rule.Text = words.join(QLatin1Char(' '));
        const QString kind = words.first();
        if (kind == QLatin1String("forbid") || kind == QLatin1String("only")) {
            rule.RuleKind = kind == QLatin1String("only") ? TRule::Kind::Only : TRule::Kind::Forbid;
            if (words.size() != 4)
                reader.Fail(QStringLiteral("%1 takes SOURCE RELATION TARGET").arg(kind));
            rule.Source = reader.Pattern(words.at(1));
            rule.RelationWords = reader.WordList(words.at(2), "relation");
            rule.Target = reader.Pattern(words.at(3));
        } else if (kind == QLatin1String("forbid-reach")) {
            rule.RuleKind = TRule::Kind::ForbidReach;
            if (words.size() < 3)
                reader.Fail(QStringLiteral("forbid-reach takes SOURCE TARGET [via R,...] [within N]"));
            rule.Source = reader.Pattern(words.at(1));
            rule.Target = reader.Pattern(words.at(2));
            bool via = false, within = false;
            // The options come as pairs of key and value, in either order. The flags let each
            // occur once; a second "via" ends in the error branch like an unknown word.
            for (qsizetype w = 3; w < words.size(); w += 2) {
                const QString& key = words.at(w);
                if (w + 1 >= words.size())
                    reader.Fail(QStringLiteral("'%1' needs a value").arg(key));
                if (key == QLatin1String("via") && !via) {
                    via = true;
                    rule.RelationWords = reader.WordList(words.at(w + 1), "relation");
                } else if (key == QLatin1String("within") && !within) {
                    within = true;
                    rule.Within = reader.Number(words.at(w + 1));
                } else {
                    reader.Fail(QStringLiteral("unexpected '%1' (via R,... or within N)").arg(key));
                }
            }
        } else if (kind == QLatin1String("layers")) {
            rule.RuleKind = TRule::Kind::Layers;
            QStringList rest = words.mid(1);
            const qsizetype rel = rest.indexOf(QStringLiteral("relations"));
            if (rel >= 0) {
                // "relations" must be the last word but one. In "A > B relations R1,R2" the words
                // after the kind number five and "relations" is at index 3, so 3 + 2 == 5 holds.
                if (rel + 2 != rest.size())
                    reader.Fail(QStringLiteral("'relations' takes one list R,... at the end"));
                rule.RelationWords = reader.WordList(rest.at(rel + 1), "relation");
                rest = rest.mid(0, rel);
            }
            // "A > B" and "A>B" alike; a '>' is never part of a pattern.
            const QString joined = rest.join(QLatin1Char(' '));
            for (const QString& layer : joined.split(QLatin1Char('>'))) {
                const QString p = layer.trimmed();
                // Also catches a '>' at the start or the end and two in a row, since each of these
                // leaves an empty part in the split.
                if (p.isEmpty())
                    reader.Fail(QStringLiteral("an empty layer"));
                if (p.contains(QLatin1Char(' ')) && !p.startsWith(QLatin1Char('{')))
                    reader.Fail(QStringLiteral("layers are separated by '>': '%1'").arg(p));
                // Pushed in the order written, so index 0 is the top layer; checkLayers and
                // layerOf depend on that.
                rule.Layers.push_back(reader.Pattern(p));
            }
            if (rule.Layers.size() < 2)
                reader.Fail(QStringLiteral("layers takes two layers or more, L1 > L2 > ..."));
        } else {
            reader.Fail(
                QStringLiteral("unknown rule kind '%1' (forbid, forbid-reach, only or layers)").arg(kind));
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

std::vector<TRule> RuleCheck::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERulesFileError(QStringLiteral("Cannot read rules file %1: %2").arg(path, file.errorString()),
                              0);
    return Parse(QString::fromUtf8(file.readAll()), QFileInfo(path).fileName());
}

namespace {

// The short names of the repository's types and relations, both ways.
struct Words
{
    QHash<QString, qint32> typeCode, relationCode;
    QHash<qint32, QString> typeWord, relationWord;

    // Short names are trimmed and put in upper case, the form that WordList gives the words of a
    // rule.
    explicit Words(Engine& db)
    {
        for (const QSqlRecord& r :
             db.SelectAll(QStringLiteral("select Type_Code, Type_SName from Types_LDB"))) {
            const QString w = textOf(r.value(1)).trimmed().toUpper();
            typeCode.insert(w, r.value(0).toInt());
            typeWord.insert(r.value(0).toInt(), w);
        }
        for (const QSqlRecord& r :
             db.SelectAll(QStringLiteral("select Relation_Code, Relation_SName from Relations_LDB"))) {
            const QString w = textOf(r.value(1)).trimmed().toUpper();
            relationCode.insert(w, r.value(0).toInt());
            relationWord.insert(r.value(0).toInt(), w);
        }
    }
};

} // namespace

void RuleCheck::resolve(std::vector<TRule>& rules)
{
    // Read once for all rules. An unknown word in any of them throws before the first rule is
    // checked, so Check never returns a partial result for that reason.
    const Words words(m_dm.ParadoxDB());
    for (TRule& rule : rules) {
        const LineReader reader(rule.File, rule.Line);
        const auto fail = [&](const QString& what) { reader.Fail(what); };
        const auto types = [&](TEntityPattern& p) {
            // Emptied first, so that checking the same rules a second time does not add their
            // codes twice.
            p.Types.clear();
            for (const QString& w : p.TypeWords) {
                const auto it = words.typeCode.find(w);
                // fail throws, so the iterator is not read when the word was not found.
                if (it == words.typeCode.end())
                    fail(QStringLiteral("unknown type '%1'").arg(w));
                p.Types << it.value();
            }
        };
        types(rule.Source);
        types(rule.Target);
        for (TEntityPattern& layer : rule.Layers)
            types(layer);
        rule.Relations.clear();
        for (const QString& w : rule.RelationWords) {
            const auto it = words.relationCode.find(w);
            if (it == words.relationCode.end())
                fail(QStringLiteral("unknown relation '%1'").arg(w));
            rule.Relations << it.value();
        }
    }
}

QString RuleCheck::TypeWord(qint32 code)
{
    // A code without a short name is shown as its number, so the output still tells which one is
    // meant.
    const QString w = m_dm.TypeShortName(code);
    return w.isEmpty() ? QString::number(code) : w.trimmed();
}

QString RuleCheck::RelationWord(qint32 code)
{
    const QString w = m_dm.RelationShortName(code);
    return w.isEmpty() ? QString::number(code) : w.trimmed();
}

TRuleCheckResult RuleCheck::Check(std::vector<TRule>& rules)
{
    resolve(rules);
    TRuleCheckResult result;
    result.Rules = static_cast<int>(rules.size());
    for (size_t i = 0; i < rules.size(); ++i) {
        const TRule& rule = rules[i];
        // A list per rule keeps the sorting within the rule: the result follows the order of the
        // rules first and that of the entities second.
        std::vector<TRuleViolation> found;
        switch (rule.RuleKind) {
        case TRule::Kind::Forbid:
        case TRule::Kind::Only:
            checkRelations(static_cast<int>(i), rule, found);
            break;
        case TRule::Kind::Layers:
            checkLayers(static_cast<int>(i), rule, found);
            break;
        case TRule::Kind::ForbidReach:
            checkReach(static_cast<int>(i), rule, found);
            break;
        }
        // Statements have no "order by"; sorting here keeps the report from following whatever
        // order the engine returns rows in.
        std::sort(found.begin(), found.end(), [](const TRuleViolation& a, const TRuleViolation& b) {
            return std::tie(a.SourceType, a.SourceName, a.Relation, a.TargetType, a.TargetName) <
                   std::tie(b.SourceType, b.SourceName, b.Relation, b.TargetType, b.TargetName);
        });
        // Counts rules, not findings: a rule with five violations adds one.
        if (!found.empty())
            ++result.Violated;
        std::move(found.begin(), found.end(), std::back_inserter(result.Violations));
    }
    return result;
}

void RuleCheck::checkRelations(int index, const TRule& rule, std::vector<TRuleViolation>& out)
{
    Conditions where;
    where.Add(rule.Source, "Source");
    where.AddRelations(rule.Relations);
    // The target goes in last because NegateLast works on the latest Add.
    bool exact = false;
    where.Add(rule.Target, "Target", &exact);
    const bool only = rule.RuleKind == TRule::Kind::Only;
    // An only rule reads the rows of its source that lead elsewhere; the statement can say
    // "elsewhere" itself when its target conditions are the pattern exactly.
    if (only) {
        if (exact)
            where.NegateLast();
        else
            where = [&] {
                // A target condition that is only approximate cannot be negated: it would drop
                // rows that merely come near the pattern, and those are violations of an only
                // rule. The conditions are rebuilt from source and relations alone, which also
                // removes the values bound for the target.
                Conditions sourceOnly;
                sourceOnly.Add(rule.Source, "Source");
                sourceOnly.AddRelations(rule.Relations);
                return sourceOnly;
            }();
    }
    PreparedStatement s(m_dm.ParadoxDB(), ViolationSelect + where.Where());
    where.BindTo(s);
    m_progress.StepProgressBackAndForth(false);
    s.Select();
    while (s.Next()) {
        TRuleViolation v = readViolation(s, index);
        // The source conditions may let in more than the pattern, so they are checked again for
        // each row.
        if (!rule.Source.Matches(v.SourceType, v.SourceName))
            continue;
        // One test for both kinds. For forbid, only is false and rows whose target does not fit
        // are skipped; for an only rule it is true and rows whose target does fit are skipped.
        if (rule.Target.Matches(v.TargetType, v.TargetName) == only)
            continue;
        out.push_back(std::move(v));
    }
}

void RuleCheck::checkLayers(int index, const TRule& rule, std::vector<TRuleViolation>& out)
{
    const int n = static_cast<int>(rule.Layers.size());
    // A relation from layer i to a layer j above it (j < i). An entity belongs to the first
    // layer it matches, so that a row is counted at one pair only.
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            Conditions where;
            where.Add(rule.Layers[static_cast<size_t>(i)], "Source");
            where.AddRelations(rule.Relations);
            where.Add(rule.Layers[static_cast<size_t>(j)], "Target");
            PreparedStatement s(m_dm.ParadoxDB(), ViolationSelect + where.Where());
            where.BindTo(s);
            m_progress.StepProgressBackAndForth(false);
            s.Select();
            while (s.Next()) {
                TRuleViolation v = readViolation(s, index);
                // Drops rows that fit the two patterns but belong elsewhere. With "A:X* > A", a
                // row from A X1 to A X2 is read for the pair (1,0), yet its source belongs to
                // layer 0, so it is no violation.
                if (layerOf(rule.Layers, v.SourceType, v.SourceName) != i ||
                    layerOf(rule.Layers, v.TargetType, v.TargetName) != j)
                    continue;
                out.push_back(std::move(v));
            }
        }
    }
}

void RuleCheck::checkReach(int index, const TRule& rule, std::vector<TRuleViolation>& out)
{
    Engine& db = m_dm.ParadoxDB();
    // Backwards from every target, level by level: each entity reached keeps the row that
    // reached it first, towards its nearest target, so that a chain is read back through them.
    struct Node
    {
        qint32 type;
        QString name;
        int next = -1; // towards the target; -1: a target
        // This and the next two fields describe the row that leads from this entity to next; in a
        // target they keep their defaults.
        qint32 relation = 0;
        qint32 autoKey = 0;
        QString descr;
        // Set once a violation starting here is stored, so that each source entity is reported at
        // most once.
        bool reported = false;
    };
    // Entities refer to each other by index, because the vector may move its elements while it
    // grows.
    std::vector<Node> nodes;
    QHash<std::pair<qint32, QString>, int> ids;

    {
        // Targets are taken from the rows that lead to them through an allowed relation; an entity
        // without such a row cannot be reached.
        Conditions where;
        where.Add(rule.Target, "Target");
        where.AddRelations(rule.Relations);
        PreparedStatement s(db,
                            QStringLiteral("select distinct Target_Type, Target_Name from QuorvaneBaseDB") +
                                where.Where());
        where.BindTo(s);
        m_progress.StepProgressBackAndForth(false);
        s.Select();
        std::vector<std::pair<qint32, QString>> targets;
        while (s.Next()) {
            const qint32 type = s.Value(0).toInt();
            const QString name = textOf(s.Value(1));
            if (rule.Target.Matches(type, name))
                targets.emplace_back(type, name);
        }
        // A fixed order of the targets settles which of several equally near ones a source is
        // reported with.
        std::sort(targets.begin(), targets.end());
        for (auto& t : targets) {
            ids.insert(t, static_cast<int>(nodes.size()));
            Node target;
            target.type = t.first;
            target.name = std::move(t.second);
            nodes.push_back(std::move(target));
        }
    }

    Conditions relations;
    relations.AddRelations(rule.Relations);
    QString filter = relations.Where();
    // Where begins with " where ", but this statement has one already, so the relation condition
    // is turned into a further " and ".
    filter.replace(QLatin1String(" where "), QLatin1String(" and "));
    PreparedStatement rows(db,
                           QStringLiteral("select Relation, Source_Type, Source_Name, AutoKey, Target_Descr "
                                          "from QuorvaneBaseDB where Target_Name = :Name and "
                                          "Target_Type = :Type") +
                               filter);
    // Bound once before the loop; later only Name and Type change from entity to entity.
    relations.BindTo(rows);

    struct Row
    {
        qint32 relation;
        qint32 type;
        QString name;
        qint32 autoKey;
        QString descr;
    };
    std::vector<Row> read;
    // All targets start together at distance 0, so the first time an entity is found is by a
    // shortest chain to any of them.
    std::vector<int> frontier(nodes.size());
    for (size_t i = 0; i < frontier.size(); ++i)
        frontier[i] = static_cast<int>(i);

    const auto chainFrom = [&](int id) {
        std::vector<TRelationRow> chain;
        // Ends at a target, whose next is -1; called for a target it returns no rows. It cannot
        // run in a circle, since next is an index that existed before the entity was added.
        for (int at = id; nodes[static_cast<size_t>(at)].next >= 0;
             at = nodes[static_cast<size_t>(at)].next) {
            const Node& n = nodes[static_cast<size_t>(at)];
            const Node& to = nodes[static_cast<size_t>(n.next)];
            // Filled by position, in the field order of TRelationRow.
            chain.push_back({n.autoKey, n.type, n.name, n.relation, to.type, to.name, n.descr});
        }
        return chain;
    };

    // depth is the number of relations in the chains found at this level. For A -> B -> T with
    // target T, level 1 finds B and level 2 finds A, so "within 1" does not report A.
    for (int depth = 1; depth <= rule.Within && !frontier.empty(); ++depth) {
        std::vector<int> next;
        for (int id : frontier) {
            m_progress.StepProgressBackAndForth(false);
            rows.SetParam(QStringLiteral("Name"), nodes[static_cast<size_t>(id)].name);
            rows.SetParam(QStringLiteral("Type"), nodes[static_cast<size_t>(id)].type);
            rows.Select();
            // The rows of one entity are collected first so that they can be sorted before they
            // are used.
            read.clear();
            while (rows.Next())
                read.push_back({rows.Value(0).toInt(), rows.Value(1).toInt(), textOf(rows.Value(2)),
                                rows.Value(3).toInt(), textOf(rows.Value(4))});
            // The engine's order of equal keys is its own: the rows are put in one order.
            std::sort(read.begin(), read.end(), [](const Row& a, const Row& b) {
                return std::tie(a.relation, a.type, a.name, a.autoKey) <
                       std::tie(b.relation, b.type, b.name, b.autoKey);
            });
            for (Row& r : read) {
                const auto key = std::make_pair(r.type, r.name);
                auto it = ids.find(key);
                int from;
                if (it == ids.end()) {
                    from = static_cast<int>(nodes.size());
                    ids.insert(key, from);
                    // id is the entity whose incoming rows are being read, so it is the next step
                    // towards the target.
                    nodes.push_back({r.type, r.name, id, r.relation, r.autoKey, r.descr, false});
                    next.push_back(from);
                } else {
                    from = it.value();
                    // Reached before: nearer a target, or a target itself reached from another.
                    if (nodes[static_cast<size_t>(from)].reported ||
                        nodes[static_cast<size_t>(from)].next >= 0)
                        continue;
                }
                // The reference holds because nothing is added to nodes before the end of this
                // pass.
                Node& source = nodes[static_cast<size_t>(from)];
                if (source.reported || !rule.Source.Matches(source.type, source.name))
                    continue;
                source.reported = true;
                TRuleViolation v;
                v.Rule = index;
                v.SourceType = source.type;
                v.SourceName = source.name;
                // The first row comes from r and not from the stored entity: a target that is
                // itself a source holds no row. The rest of the chain is empty when id is a
                // target.
                v.Chain.push_back({r.autoKey, r.type, r.name, r.relation, nodes[static_cast<size_t>(id)].type,
                                   nodes[static_cast<size_t>(id)].name, r.descr});
                const auto rest = chainFrom(id);
                v.Chain.insert(v.Chain.end(), rest.begin(), rest.end());
                // Read from the end of the chain, which has at least the row just added.
                v.TargetType = v.Chain.back().TargetType;
                v.TargetName = v.Chain.back().TargetName;
                out.push_back(std::move(v));
            }
        }
        // Only entities found at this level are followed further; when there are none, the search
        // ends before the limit.
        frontier = std::move(next);
    }
}

std::vector<TRelationRow> RuleCheck::RowsOf(const TRuleViolation& v)
{
    // Reach violations carry a chain and the other kinds a single row; both come out as a list of
    // joined forward rows, the form AddChainRoot takes.
    if (!v.Chain.empty())
        return v.Chain;
    return {{v.AutoKey, v.SourceType, v.SourceName, v.Relation, v.TargetType, v.TargetName, v.TargetDescr}};
}

QString RuleCheck::ChainText(const std::vector<TRelationRow>& chain)
{
    if (chain.empty())
        return QString();
    // Sources after the first are not written, as each equals the target before it: "A X -R1-> B Y
    // -R2-> C Z". All values go into one arg call, so a name that contains "%2" is not taken for a
    // placeholder.
    QString text = QStringLiteral("%1 %2").arg(TypeWord(chain.front().SourceType), chain.front().SourceName);
    for (const TRelationRow& r : chain)
        text += QStringLiteral(" -%1-> %2 %3")
                    .arg(RelationWord(r.Relation), TypeWord(r.TargetType), r.TargetName);
    return text;
}

QString RuleCheck::CsvText(const std::vector<TRule>& rules, const TRuleCheckResult& result)
{
    QString out = QStringLiteral("Rule;Line;SourceType;SourceName;Relation;TargetType;TargetName;Chain\r\n");
    for (const TRuleViolation& v : result.Violations) {
        // v.Rule indexes the vector that Check was given, so the same vector in the same order
        // must be passed here.
        const TRule& rule = rules[static_cast<size_t>(v.Rule)];
        // The fields follow the order of the header line. The chain stays empty for rules that
        // look at single rows.
        out += QStringList{rule.Text,
                           QString::number(rule.Line),
                           TypeWord(v.SourceType),
                           v.SourceName,
                           v.Relation < 0 ? QString() : RelationWord(v.Relation),
                           TypeWord(v.TargetType),
                           v.TargetName,
                           ChainText(v.Chain)}
                   .join(QLatin1Char(';'));
        out += QLatin1String("\r\n");
    }
    return out;
}

QString RuleCheck::Summary(const TRuleCheckResult& result)
{
    // For example "4 rules, 2 violated, 7 violations".
    return QStringLiteral("%1 rules, %2 violated, %3 violations")
        .arg(QString::number(result.Rules), QString::number(result.Violated),
             QString::number(result.Violations.size()));
}
