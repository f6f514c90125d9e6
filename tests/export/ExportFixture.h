/*
 * Fills a test repository in one of two ways: load sends lines through the real import, while
 * insertRows writes the tables directly by SQL so that codes and row order are known beforehand.
 * Both end by reloading the lookups of the data module, because they change the type and relation
 * tables behind it. seedTypes can fix type codes before a load, and typeCode and relationCode read
 * the codes back.
 */
#pragma once

#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "tests/import/ImportTestSupport.h"

#include <QMap>
#include <QSet>
#include <QStringList>

// A fresh repository filled through the import, with long names for its types and relations.
struct ExportRepo
{
    TestRepository repo;
    // messages and progress are members so that they outlive the importer, which exists only
    // during load; a test can still look at messages afterwards.
    RecordingMessages messages;
    NullProgressSink progress;

    TDM_BDE& dm() { return *repo.dm; }
    Engine& db() { return repo.db(); }

    // Imports the relation lines (indexes rebuilt afterwards), then gives the types and
    // relations the long names of labels (short name -> long name).
    void load(const QStringList& lines, const QMap<QString, QString>& labels = {},
              const QString& name = QStringLiteral("rel.csv"))
    {
        RelationInserter inserter(dm());
        inserter.LoadMaps();
        RelationImporter importer(dm(), inserter, messages, progress);
        importer.ImportRelationFile(repo.writeRelations(name, lines));
        importer.RebuildIndices();
        // Each label is tried on both tables, and a name that matches no row changes nothing. A
        // short name used for a type and a relation is renamed in both.
        for (auto it = labels.begin(); it != labels.end(); ++it) {
            db().Exec(QStringLiteral("update Types_LDB set Type_LName = :l where Type_SName = :s"),
                      {{QStringLiteral("l"), it.value()}, {QStringLiteral("s"), it.key()}});
            db().Exec(
                QStringLiteral("update Relations_LDB set Relation_LName = :l where Relation_SName = :s"),
                {{QStringLiteral("l"), it.value()}, {QStringLiteral("s"), it.key()}});
        }
        dm().ReloadLookups();
    }
    // Stores the rows "type;name;relation;type;name;description" as they are, in the order given
    // (so AutoKey follows it), the types and relations numbered as they first occur; then the
    // labels as in load.
    void insertRows(const QStringList& lines, const QMap<QString, QString>& labels = {})
    {
        // The numbering starts at 1 on every call and ignores what is already stored, so call this
        // once, on a repository without types or relations.
        QMap<QString, int> types;
        QMap<QString, int> relations;
        QSet<QString> relationTypes;
        // Returns the code of a type and stores the type at its first occurrence. The size is read
        // before the insertion, so the first type gets 0 + 1 = 1 and the second 2. Without a label
        // the short name serves as the long name too.
        auto type = [&](const QString& s) {
            if (!types.contains(s)) {
                types.insert(s, int(types.size()) + 1);
                db().Exec(
                    QStringLiteral(
                        "insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (:c, :s, :l)"),
                    {{QStringLiteral("c"), types.value(s)},
                     {QStringLiteral("s"), s},
                     {QStringLiteral("l"), labels.value(s, s)}});
            }
            return types.value(s);
        };
        int hash = 0;
        for (const QString& line : lines) {
            // A line needs at least five fields, since f[0] to f[4] are read directly. The
            // description may be missing: f.value(5) then gives an empty string.
            const QStringList f = line.split(QLatin1Char(';'));
            const int source = type(f[0]);
            const int target = type(f[3]);
            if (!relations.contains(f[2]))
                relations.insert(f[2], int(relations.size()) + 1);
            const int relation = relations.value(f[2]);
            // A relation has one code but one row for each source type. If CALL occurs from PGM
            // and from JOB, both rows carry the same Relation_Code and differ in
            // Relation_Type_Code.
            if (!relationTypes.contains(f[2] + f[0])) {
                relationTypes.insert(f[2] + f[0]);
                db().Exec(QStringLiteral(
                              "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, "
                              "Relation_LName) values (:c, :t, :s, :l)"),
                          {{QStringLiteral("c"), relation},
                           {QStringLiteral("t"), source},
                           {QStringLiteral("s"), f[2]},
                           {QStringLiteral("l"), labels.value(f[2], f[2])}});
            }
            // AutoHash is a running number, not computed from the content, so two equal lines
            // still get different values.
            db().Exec(QStringLiteral(
                          "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                          "Target_Type, Target_Name, Target_Descr) values (:h, :st, :sn, :r, :tt, :tn, :d)"),
                      {{QStringLiteral("h"), QString::number(++hash)},
                       {QStringLiteral("st"), source},
                       {QStringLiteral("sn"), f[1]},
                       {QStringLiteral("r"), relation},
                       {QStringLiteral("tt"), target},
                       {QStringLiteral("tn"), f[4]},
                       {QStringLiteral("d"), f.value(5)}});
        }
        dm().ReloadLookups();
    }
    // Types with the codes 1, 2, ... in the order given, before anything is imported.
    void seedTypes(const QStringList& shortNames)
    {
        // Codes are the list position plus one: for PGM, CPY they are 1 and 2. The lookups are not
        // reloaded here; a following load does that at its end.
        for (int i = 0; i < shortNames.size(); ++i)
            db().Exec(QStringLiteral(
                          "insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (:c, :s, :s2)"),
                      {{QStringLiteral("c"), i + 1},
                       {QStringLiteral("s"), shortNames[i]},
                       {QStringLiteral("s2"), shortNames[i]}});
    }
    // Reads the table itself, not the loaded lookups.
    int typeCode(const QString& shortName)
    {
        return db()
            .SelectValue(QStringLiteral("select Type_Code from Types_LDB where Type_SName = :s"),
                         {{QStringLiteral("s"), shortName}})
            .toInt();
    }
    // The relation can have several rows, one for each source type; min reduces them to a single
    // value.
    int relationCode(const QString& shortName)
    {
        return db()
            .SelectValue(
                QStringLiteral("select min(Relation_Code) from Relations_LDB where Relation_SName = :s"),
                {{QStringLiteral("s"), shortName}})
            .toInt();
    }
};
