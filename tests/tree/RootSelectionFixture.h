#pragma once

#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tests/import/ImportTestSupport.h"
#include "tree/core/ViewFilters.h"

#include <QString>
#include <QVariant>
#include <algorithm>
#include <initializer_list>

// A small repository for the root selection and the limit window, filled with fixed codes:
//
//   types      1 PROG Program     layers 1    source, target
//              2 FUNC Function    layers 1,3  source, target
//              3 DATA Data item   layer 2     target
//              4 FILE Source file layer 3     source
//              5 TEST Test case   layer 3     source (owns no relation kind)
//              6 HDR  Header      -           target
//   relations  1 calls (of PROG and of FUNC), 2 uses (PROG), 3 owns (PROG, used by no row),
//              4 includes (FILE)
//   rows       PROG main calls FUNC f1 "entry"       PROG main calls FUNC f2
//              PROG main uses DATA d1                PROG other calls FUNC f1
//              FUNC f1 calls FUNC f2                 FILE a.c includes HDR b.h
//
// and the fragments of three views as choosing them computes them: the combined view (all
// empty), the analyst view (layer 1) and the tester view (layer 3), in which Source file is a
// source type without a relation kind of the view.
struct RootSelectionRepository
{
    TestRepository repo;
    TViewFilters view; // the current view; combined until a test sets another

    static TViewFilters Combined() { return {}; }
    static TViewFilters Analyst()
    {
        return {QStringLiteral(" and isLayer1=1 "), QStringLiteral(" and Source_type in (1,2) "),
                QStringLiteral(" and Target_type in (1,2) "), QStringLiteral(" and relation_code in (1) ")};
    }
    static TViewFilters Tester()
    {
        return {QStringLiteral(" and isLayer3=1 "), QStringLiteral(" and Source_type in (2,4) "),
                QStringLiteral(" and Target_type in (2) "), QStringLiteral(" and relation_code in (1) ")};
    }

    RootSelectionRepository()
    {
        type(1, "PROG", "Program", {1}, true, true);
        type(2, "FUNC", "Function", {1, 3}, true, true);
        type(3, "DATA", "Data item", {2}, false, true);
        type(4, "FILE", "Source file", {3}, true, false);
        type(5, "TEST", "Test case", {3}, true, false);
        type(6, "HDR", "Header", {}, false, true);
        kind(1, 1, "CALL", "calls", "called by");
        kind(1, 2, "CALL", "calls", "called by");
        kind(2, 1, "USES", "uses", "used by");
        kind(3, 1, "OWNS", "owns", "owned by");
        kind(4, 4, "INCL", "includes", "included by");
        add(1, "main", 1, 2, "f1", "entry");
        add(1, "main", 1, 2, "f2");
        add(1, "main", 2, 3, "d1");
        add(1, "other", 1, 2, "f1");
        add(2, "f1", 1, 2, "f2");
        add(4, "a.c", 4, 6, "b.h");
        repo.dm->ReloadLookups();
    }

    Engine& db() { return repo.db(); }
    TDM_BDE& dm() { return *repo.dm; }

    void type(int code, const char* shortName, const char* longName, std::initializer_list<int> layers,
              bool source, bool target)
    {
        QVariantMap p{{"c", code},
                      {"s", QString::fromLatin1(shortName)},
                      {"l", QString::fromLatin1(longName)},
                      {"src", source ? 1 : 0},
                      {"tgt", target ? 1 : 0}};
        for (int layer = 1; layer <= 4; ++layer)
            p.insert(QStringLiteral("l%1").arg(layer),
                     std::find(layers.begin(), layers.end(), layer) != layers.end());
        db().Exec(
            QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName, isLayer1, isLayer2, "
                           "isLayer3, isLayer4, isSource_type, isTarget_type) values (:c, :s, :l, :l1, "
                           ":l2, :l3, :l4, :src, :tgt)"),
            p);
    }
    void kind(int code, int typeCode, const char* shortName, const char* longName, const char* reverse)
    {
        db().Exec(
            QStringLiteral("insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, "
                           "Relation_LName, Relation_LName_Rev) values (:c, :t, :s, :l, :r)"),
            {{"c", code},
             {"t", typeCode},
             {"s", QString::fromLatin1(shortName)},
             {"l", QString::fromLatin1(longName)},
             {"r", QString::fromLatin1(reverse)}});
    }
    // Stores a row and returns its AutoKey.
    int add(int sourceType, const QString& source, int relation, int targetType, const QString& target,
            const QString& descr = QStringLiteral("?"))
    {
        db().Exec(
            QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                           "Target_Type, Target_Name, Target_Descr) values (:h, :st, :sn, :r, :tt, :tn, :d)"),
            {{"h", QStringLiteral("h%1").arg(++m_rows)},
             {"st", sourceType},
             {"sn", source},
             {"r", relation},
             {"tt", targetType},
             {"tn", target},
             {"d", descr}});
        return db().SelectValue(QStringLiteral("select max(AutoKey) from QuorvaneBaseDB")).toInt();
    }
    int autoKeyOf(const QString& source, const QString& target)
    {
        return db()
            .SelectValue(QStringLiteral("select AutoKey from QuorvaneBaseDB where Source_Name = :s and "
                                        "Target_Name = :t"),
                         {{"s", source}, {"t", target}})
            .toInt();
    }

private:
    int m_rows = 0;
};
