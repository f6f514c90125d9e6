#pragma once

#include "base/QuorvaneErrors.h"
#include "tree/core/RelationTree.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

class ProgressSink;
class TDM_BDE;

// A rules file that cannot be read as rules: the message names the file, the line and what
// is wrong with it.
class ERulesFileError : public EQuorvaneError
{
public:
    ERulesFileError(const QString& message, int line) : EQuorvaneError(message), m_line(line) {}
    int Line() const { return m_line; }

private:
    int m_line;
};

// An entity pattern of a rule: "*", "TYPE", "TYPE:GLOB", "{T1,T2}:GLOB", "*:GLOB", or a list
// of names or globs in braces after the colon. Type words are resolved to codes against the
// repository; names compare as stored (case counts).
struct TEntityPattern
{
    QStringList TypeWords; // upper case; empty: every type
    QList<qint32> Types;   // their codes, once resolved
    QStringList Names;     // globs; empty: every name

    bool AnyType() const { return TypeWords.isEmpty(); }
    bool Matches(qint32 type, const QString& name) const;
};

struct TRule
{
    enum class Kind
    {
        Forbid,
        ForbidReach,
        Only,
        Layers
    };
    Kind RuleKind = Kind::Forbid;
    int Line = 0;
    QString File; // the rules file's name, for messages
    QString Text; // as written, blanks collapsed
    TEntityPattern Source;
    TEntityPattern Target;
    QStringList RelationWords; // forbid, only: the relation; reach: via; layers: relations. Empty: all
    QList<qint32> Relations;
    int Within = 10;                    // reach rules
    std::vector<TEntityPattern> Layers; // top first
};

// One relation, or one chain of a reach rule, that a rule forbids.
struct TRuleViolation
{
    int Rule = 0; // index into the checked rules
    qint32 SourceType = 0;
    QString SourceName;
    qint32 Relation = -1; // -1 for a chain
    qint32 TargetType = 0;
    QString TargetName;
    qint32 AutoKey = 0; // the row of a relation
    QString TargetDescr;
    std::vector<TRelationRow> Chain; // reach rules: the rows from source to target
};

struct TRuleCheckResult
{
    std::vector<TRuleViolation> Violations; // by rule, then source, relation, target
    int Rules = 0;
    int Violated = 0;
};

// Architecture rules over the relation table, one rule a line:
//   forbid SOURCE RELATION TARGET            no relation may match
//   only SOURCE RELATION TARGET              relations of that kind from a matching source
//                                            lead to a matching target only
//   forbid-reach SOURCE TARGET [via R,...] [within N]
//                                            no chain of at most N relations (default 10)
//   layers L1 > L2 > ... [relations R,...]   relations point to the same or a lower layer
// "#" starts a comment. Each forbid and only rule is one statement over the name, type or
// relation indexes (values bound, never pasted); a layers rule is one such statement per pair
// of layers; a reach rule is one search backwards from the matching targets, one level at a
// time, each entity read once by the name index. A source reaching a target is one violation,
// with a shortest chain to its nearest target.
class RuleCheck
{
public:
    RuleCheck(TDM_BDE& dm, ProgressSink& progress);

    // Reads the rules of a text; fileName names it in messages. Raises ERulesFileError.
    static std::vector<TRule> Parse(const QString& text, const QString& fileName);
    // Reads a rules file (ERulesFileError when it cannot be read).
    static std::vector<TRule> Load(const QString& path);

    // Resolves the type and relation words of the rules against the repository (an unknown
    // word raises ERulesFileError naming its line), then checks each rule in order. Each
    // entity read is a progress step; the progress sink may stop by raising ESilentAbort.
    TRuleCheckResult Check(std::vector<TRule>& rules);

    // "Rule;Line;SourceType;SourceName;Relation;TargetType;TargetName;Chain" and one line per
    // violation, short names, CR LF lines.
    QString CsvText(const std::vector<TRule>& rules, const TRuleCheckResult& result);
    // "3 rules, 2 violated, 17 violations".
    static QString Summary(const TRuleCheckResult& result);
    // A chain as "TYPE name -REL-> TYPE name ...", with short names.
    QString ChainText(const std::vector<TRelationRow>& chain);
    QString TypeWord(qint32 code);
    // The rows a violation stands for, from its source on: the chain of a reach rule, else
    // the one relation.
    static std::vector<TRelationRow> RowsOf(const TRuleViolation& v);
    QString RelationWord(qint32 code);

    // Matches a name against a glob: "*" any run, "?" one character, "[...]" one of a set
    // (ranges "a-z", "^" or "!" first negates); other characters stand for themselves.
    static bool GlobMatch(const QString& glob, const QString& name);

private:
    void resolve(std::vector<TRule>& rules);
    void checkRelations(int index, const TRule& rule, std::vector<TRuleViolation>& out);
    void checkLayers(int index, const TRule& rule, std::vector<TRuleViolation>& out);
    void checkReach(int index, const TRule& rule, std::vector<TRuleViolation>& out);

    TDM_BDE& m_dm;
    ProgressSink& m_progress;
};
