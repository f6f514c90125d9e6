#pragma once

#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"
#include "tree/core/LimitChooser.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeObserver.h"

#include <QHash>
#include <QStringList>
#include <QtTest>
#include <memory>
#include <vector>

// A repository of the tree tests: made from the schema in a temporary directory (or on the test
// server, TestServer), filled with
// the codes and rows each test names, open in a data module.
class TreeRepository
{
public:
    TreeRepository() : dir(TestServer::RepositoryAt(env.path(QStringLiteral("repo"))))
    {
        StoreTest::MakeRepository(dir);
        dm.SetDatabasePath(dir);
        dm.ParadoxDB().Open();
    }
    ~TreeRepository() { dm.CloseAll(); }

    Engine& db() { return dm.ParadoxDB(); }

    // A type on every layer but the fourth, source and target, unless told otherwise.
    void Type(int code, const QString& shortName, const QString& longName, const QString& layers = "1110",
              bool source = true, bool target = true)
    {
        db().Exec(
            QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName, isLayer1, isLayer2, "
                           "isLayer3, isLayer4, isSource_type, isTarget_type) values (:c, :s, :l, :l1, "
                           ":l2, :l3, :l4, :src, :tgt)"),
            {{"c", code},
             {"s", shortName},
             {"l", longName},
             {"l1", layers.mid(0, 1).toInt()},
             {"l2", layers.mid(1, 1).toInt()},
             {"l3", layers.mid(2, 1).toInt()},
             {"l4", layers.mid(3, 1).toInt()},
             {"src", source ? 1 : 0},
             {"tgt", target ? 1 : 0}});
    }
    void Relation(int code, int ownerType, const QString& shortName, const QString& longName,
                  const QString& reverse)
    {
        db().Exec(
            QStringLiteral("insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, "
                           "Relation_LName, Relation_LName_Rev) values (:c, :t, :s, :l, :r)"),
            {{"c", code}, {"t", ownerType}, {"s", shortName}, {"l", longName}, {"r", reverse}});
    }
    // One relation row; returns its AutoKey.
    int Row(int sourceType, const QString& source, int relation, int targetType, const QString& target,
            const QString& descr = QString())
    {
        db().Exec(
            QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                           "Target_Type, Target_Name, Target_Descr) values (:h, :st, :sn, :r, :tt, :tn, :d)"),
            {{"h", QStringLiteral("%1;%2;%3;%4;%5")
                       .arg(QString::number(sourceType), source, QString::number(relation),
                            QString::number(targetType), target)},
             {"st", sourceType},
             {"sn", source},
             {"r", relation},
             {"tt", targetType},
             {"tn", target},
             {"d", descr.isNull() ? QVariant() : QVariant(descr)}});
        return db().SelectValue(QStringLiteral("select max(AutoKey) from QuorvaneBaseDB")).toInt();
    }

    // The relation list of the root selection window for a base entity, all relations and all
    // targets, positioned on the row of autoKey (0: the first row).
    Query& RelationList(int sourceType, const QString& source, int autoKey = 0,
                        const QString& targetTypeFilter = QString())
    {
        Query& q = *dm.QBaseDB_L2;
        q.Close();
        q.SetSQL(QStringLiteral("select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,"
                                "Target_Descr  from quorvanebasedb  where Source_Type=%1 ")
                     .arg(sourceType) +
                 targetTypeFilter +
                 QStringLiteral(" and Source_Name=:Source_Name  order by Relation,Target_Type,Target_Name "));
        q.SetParam(QStringLiteral("Source_Name"), source);
        q.Open();
        while (autoKey && !q.Eof() && q.AsInteger(QStringLiteral("AutoKey")) != autoKey)
            q.Next();
        return q;
    }

    TestEnv env;
    QString dir;
    TDM_BDE dm;
};

// The codes of FillPortfolio.
namespace Portfolio {
enum : int
{
    PGM = 1,
    CPY = 2,
    FLD = 3,
    JOB = 4,
    CALL = 10,
    USES = 11,
    OWNS = 12,
    RUNS = 13
};

} // namespace Portfolio

// Programs calling programs and using a copybook that owns fields, and a job running the
// main program by a relation without a reverse meaning.
inline void FillPortfolio(TreeRepository& r)
{
    using namespace Portfolio;
    r.Type(PGM, "PGM", "Program");
    r.Type(CPY, "CPY", "Copybook");
    r.Type(FLD, "FLD", "Field");
    r.Type(JOB, "JOB", "Job");
    r.Relation(CALL, PGM, "CALL", "calls", "called by");
    r.Relation(USES, PGM, "USES", "uses", "used by");
    r.Relation(OWNS, CPY, "OWNS", "owns", "owned by");
    r.Relation(RUNS, JOB, "RUNS", "runs", "nothing");
    r.Row(PGM, "MAIN", CALL, PGM, "SUB1");           // 1
    r.Row(PGM, "MAIN", CALL, PGM, "SUB2", "second"); // 2
    r.Row(PGM, "MAIN", USES, CPY, "REC");            // 3
    r.Row(PGM, "SUB1", USES, CPY, "REC");            // 4
    r.Row(PGM, "SUB1", CALL, PGM, "SUB2");           // 5
    r.Row(CPY, "REC", OWNS, FLD, "F1", "first field");
    r.Row(CPY, "REC", OWNS, FLD, "F2", "?");
    r.Row(JOB, "NIGHT", RUNS, PGM, "MAIN");
    r.Row(PGM, "SUB2", USES, CPY, "REC");
    r.Row(PGM, "SUB3", USES, CPY, "REC");
    r.Row(PGM, "MAIN", CALL, PGM, "SUB3", "third"); // 11
}

// A limit window with a fixed answer that notes what it was shown.
class RecordingChooser : public TLimitChooser
{
public:
    Choice ChooseRows(Query& rows, const QString& nameField) override
    {
        // The type column the limit window shows beside the name: l_Target_Type or l_Source_Type.
        const QString typeField = QStringLiteral("l_%1_Type").arg(nameField.section(QLatin1Char('_'), 0, 0));
        // While the window waits for the analyst no read of the repository may stay open.
        readHeld = readHeld || rows.Database().HoldsSnapshot();
        QStringList names;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            names.append(rows.AsString(typeField) + QLatin1Char('/') + rows.AsString(nameField));
            readHeld = readHeld || rows.Database().HoldsSnapshot();
        }
        asked.append(QStringLiteral("%1 %2: %3")
                         .arg(nameField, QString::number(rows.RecordCount()), names.join(", ")));
        return answer;
    }
    Choice answer{Result::All, {}};
    QStringList asked;
    bool readHeld = false; // a read was open while it was asked
};

// A view over the tree that knows only what it was told, as an item model does: it copies a
// subtree when its top is announced and checks every call against the tree. Text() is its
// copy as indented text, which must equal the tree's.
class MirrorObserver : public TTreeObserver
{
public:
    explicit MirrorObserver(TRelationTree& tree) : m_tree(tree) { m_known.insert(nullptr, &m_top); }

    void RowsAboutToBeInserted(TTreeNode* parent, int first, int last) override
    {
        Mirror* m = known(parent, "insert under");
        check(first == static_cast<int>(m->children.size()) && m_tree.ChildCount(parent) == first &&
                  last >= first,
              "rows announced where they are not appended");
        m_pending = {parent, first, last};
    }
    void RowsInserted(TTreeNode* parent, int first, int last) override
    {
        check(m_pending.parent == parent && m_pending.first == first && m_pending.last == last,
              "insertion ends other than it began");
        check(m_tree.ChildCount(parent) == last + 1, "rows missing after insertion");
        Mirror* m = known(parent, "insert under");
        for (int row = first; row <= last; ++row)
            m->children.push_back(copy(m_tree.Child(parent, row)));
        ++insertions;
    }
    void RowsAboutToBeRemoved(TTreeNode* parent, int first, int last) override
    {
        Mirror* m = known(parent, "remove under");
        check(last < static_cast<int>(m->children.size()), "removal beyond the known rows");
        for (int row = first; row <= last; ++row)
            check(m->children[size_t(row)]->node == m_tree.Child(parent, row), "removal of other rows");
        m_pending = {parent, first, last};
    }
    void RowsRemoved(TTreeNode* parent, int first, int last) override
    {
        check(m_pending.parent == parent && m_pending.first == first && m_pending.last == last,
              "removal ends other than it began");
        Mirror* m = known(parent, "remove under");
        for (int row = first; row <= last; ++row)
            forget(m->children[size_t(row)].get());
        m->children.erase(m->children.begin() + first, m->children.begin() + last + 1);
        ++removals;
    }
    void NodeChanged(TTreeNode* node) override
    {
        known(node, "change of");
        events.append(
            QStringLiteral("state %1: %2").arg(QString::number(node->StateIndex()), node->Caption()));
    }
    void ExpansionRequested(TTreeNode* node) override
    {
        known(node, "expansion of");
        events.append(
            QStringLiteral("%1: %2").arg(node->Expanded() ? "expand" : "collapse", node->Caption()));
    }
    void SelectionRequested(TTreeNode* node) override
    {
        known(node, "selection of");
        events.append(QStringLiteral("select: ") + node->Caption());
    }

    QString Text() const
    {
        QString text;
        appendText(&m_top, -1, text);
        return text;
    }
    // The lines of events since the last call.
    QStringList TakeEvents() { return std::exchange(events, {}); }

    QStringList events;
    QStringList failures;
    int insertions = 0;
    int removals = 0;

private:
    struct Mirror
    {
        TTreeNode* node = nullptr;
        QString caption;
        std::vector<std::unique_ptr<Mirror>> children;
    };
    struct Pending
    {
        TTreeNode* parent = nullptr;
        int first = -1;
        int last = -1;
    };

    void check(bool ok, const char* what)
    {
        if (!ok)
            failures.append(QString::fromLatin1(what));
    }
    Mirror* known(TTreeNode* node, const char* what)
    {
        Mirror* m = m_known.value(node);
        if (!m) {
            failures.append(QStringLiteral("%1 an unknown node").arg(QLatin1String(what)));
            return &m_top;
        }
        return m;
    }
    std::unique_ptr<Mirror> copy(TTreeNode* node)
    {
        auto m = std::make_unique<Mirror>();
        m->node = node;
        m->caption = node->Caption();
        check(!m_known.contains(node), "a node announced twice");
        m_known.insert(node, m.get());
        for (int row = 0; row < node->ChildCount(); ++row) {
            check(node->Child(row)->Row() == row && node->Child(row)->Parent() == node,
                  "row or parent wrong");
            m->children.push_back(copy(node->Child(row)));
        }
        return m;
    }
    void forget(Mirror* m)
    {
        m_known.remove(m->node);
        for (auto& c : m->children)
            forget(c.get());
    }
    static void appendText(const Mirror* m, int level, QString& text)
    {
        if (level >= 0)
            text += QString(level, QLatin1Char('\t')) + m->caption + QStringLiteral("\r\n");
        for (const auto& c : m->children)
            appendText(c.get(), level + 1, text);
    }

    TRelationTree& m_tree;
    Mirror m_top;
    QHash<TTreeNode*, Mirror*> m_known;
    Pending m_pending;
};

// Indented text written as lines with leading tabs, for readable expectations.
inline QString TreeLines(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}
