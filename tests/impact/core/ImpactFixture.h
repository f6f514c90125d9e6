#pragma once

#include "base/MessageSink.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "impact/core/ImpactEngine.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <functional>

// Small relation tables for the impact tests. Rows are given as
// "SourceType SourceName Relation TargetType TargetName" (or with "|" between the fields, for
// names holding blanks); the table answers the engine's own
// statement text through SQLite, so filters and orderings are the real ones; in the server run
// of the tests (TestServer) through the engine adapter on a schema of the test server.
class SqlRelations : public TImpactRowSource
{
public:
    // Each instance has its own random connection name, so two tables alive in one test keep
    // separate databases. Whether m_server is set decides, here and in the other methods, which of
    // the two back ends is used.
    explicit SqlRelations(const QStringList& rows = {})
        : m_connection(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        if (TestServer::RepositoriesOnServer()) {
            m_server = std::make_unique<Engine>(QStringLiteral("impact rows"));
            m_server->SetPath(TestServer::RepositoryAt(QString()));
            m_server->OpenOrCreate();
            // AutoKey numbers itself in both versions of the table, which is why add leaves it out
            // of its inserts.
            m_server->Exec(QStringLiteral(
                "create table QuorvaneBaseDB (AutoKey autoinc, AutoHash char(33), Source_Type integer, "
                "Source_Name char(60), Relation integer, Target_Type integer, Target_Name char(60), "
                "Target_Descr char(60))"));
            for (const QString& row : rows)
                add(row);
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        // An in-memory SQLite database lives only as long as its connection is open, so the other
        // methods must look up this same connection by name.
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        QSqlQuery(db).exec(QStringLiteral(
            "create table QuorvaneBaseDB (AutoKey integer primary key autoincrement, AutoHash char(33), "
            "Source_Type integer, Source_Name char(60), Relation integer, Target_Type integer, "
            "Target_Name char(60), Target_Descr char(60))"));
        for (const QString& row : rows)
            add(row);
    }
    ~SqlRelations() override
    {
        if (m_server) {
            // The statement was prepared on the engine and has to go before it.
            m_statement.reset();
            m_server.reset();
            return;
        }
        // The query must be gone before its connection is removed, or Qt warns that the connection
        // is still in use.
        m_query.reset();
        {
            // The block ends the temporary database handle before removeDatabase runs, for the
            // same reason.
            QSqlDatabase::database(m_connection).close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    void add(const QString& row)
    {
        // One "|" anywhere switches the whole row to that separator: "1|My Prog|10|2|M1" keeps the
        // blank in the name, while "1 P1 10 2 M1" splits at blanks. Missing fields are read as 0
        // or as an empty name.
        const QStringList f = row.split(row.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char(' '));
        if (m_server) {
            m_server->Exec(QStringLiteral("insert into QuorvaneBaseDB (Source_Type, Source_Name, Relation, "
                                          "Target_Type, Target_Name) values (:st, :sn, :r, :tt, :tn)"),
                           {{QStringLiteral("st"), f.value(0).toInt()},
                            {QStringLiteral("sn"), f.value(1)},
                            {QStringLiteral("r"), f.value(2).toInt()},
                            {QStringLiteral("tt"), f.value(3).toInt()},
                            {QStringLiteral("tn"), f.value(4)}});
            return;
        }
        QSqlQuery q(QSqlDatabase::database(m_connection));
        q.prepare(QStringLiteral(
            "insert into QuorvaneBaseDB (Source_Type, Source_Name, Relation, Target_Type, Target_Name) "
            "values (?, ?, ?, ?, ?)"));
        // Values are bound by position, so their order must match the column list above.
        q.addBindValue(f.value(0).toInt());
        q.addBindValue(f.value(1));
        q.addBindValue(f.value(2).toInt());
        q.addBindValue(f.value(3).toInt());
        q.addBindValue(f.value(4));
        // Ends the test program at once, as a lost row would otherwise show up later as a puzzling
        // difference in a walk.
        if (!q.exec())
            qFatal("fixture insert failed: %s", qPrintable(q.lastError().text()));
    }

    // Must run before the first Fetch, which uses the statement, parameter names and columns kept
    // here. The column numbers depend on the direction: forwards the engine selects name then type
    // (1 and 2), backwards type then name.
    void SetStatement(const QString& sql, const QString& typeParam, const QString& nameParam, int typeColumn,
                      int nameColumn) override
    {
        statements << sql;
        m_typeColumn = typeColumn;
        m_nameColumn = nameColumn;
        if (m_server) {
            m_statement = std::make_unique<PreparedStatement>(*m_server, sql);
            m_typeParam = typeParam;
            m_nameParam = nameParam;
            return;
        }
        m_query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection));
        if (!m_query->prepare(sql))
            throw EDatabaseError(m_query->lastError().text());
        // QSqlQuery wants the placeholder with its colon, while the engine adapter takes the bare
        // name, so the stored names differ between the two back ends.
        m_typeParam = QLatin1Char(':') + typeParam;
        m_nameParam = QLatin1Char(':') + nameParam;
    }

    // Appends to the caller's rows without clearing them. Columns 0 and 3 are fixed as AutoKey and
    // Relation; type and name come from the columns given to SetStatement.
    void Fetch(int type, const QString& name, std::vector<TImpactRow>& rows) override
    {
        // Logged before the failure check, so a step that fails on purpose is in the list too.
        fetched << QStringLiteral("%1 %2").arg(QString::number(type), name);
        if (failOn == name)
            throw EDatabaseError(QStringLiteral("disk I/O error"));
        if (m_statement) {
            m_statement->SetParam(m_typeParam, type);
            m_statement->SetParam(m_nameParam, name);
            m_statement->Select();
            while (m_statement->Next())
                rows.push_back(
                    TImpactRow{m_statement->Value(0).toInt(), m_statement->Value(m_typeColumn).toInt(),
                               m_statement->Value(m_nameColumn).toString(), m_statement->Value(3).toInt()});
            return;
        }
        m_query->bindValue(m_typeParam, type);
        m_query->bindValue(m_nameParam, name);
        if (!m_query->exec())
            throw EDatabaseError(m_query->lastError().text());
        while (m_query->next())
            rows.push_back(TImpactRow{m_query->value(0).toInt(), m_query->value(m_typeColumn).toInt(),
                                      m_query->value(m_nameColumn).toString(), m_query->value(3).toInt()});
    }

    // One entry for each SetStatement call, which lets a test check that a run prepares just one.
    QStringList statements;
    QStringList fetched; // "type name" of every step that ran the statement
    QString failOn;      // a step for this name fails like a broken database

private:
    QString m_connection;
    std::unique_ptr<QSqlQuery> m_query;
    std::unique_ptr<Engine> m_server;
    std::unique_ptr<PreparedStatement> m_statement;
    // With the colon for SQLite, without it for the server.
    QString m_typeParam, m_nameParam;
    int m_typeColumn = 1, m_nameColumn = 2;
};

// Types 1 Program, 2 Module, 3 Data item; relations 10 calls / called by, 20 uses / used by.
class FixedNames : public TImpactNames
{
public:
    // A code outside the table gives an empty name, since QHash::value falls back to a default
    // string; the two relation lookups do the same.
    QString TypeLongName(int code) override
    {
        return QHash<int, QString>{
            {1, QStringLiteral("Program")}, {2, QStringLiteral("Module")}, {3, QStringLiteral("Data item")}}
            .value(code);
    }
    QString RelationLongName(int code) override
    {
        return QHash<int, QString>{{10, QStringLiteral("calls")}, {20, QStringLiteral("uses")}}.value(code);
    }
    QString RelationReverseName(int code) override
    {
        return QHash<int, QString>{{10, QStringLiteral("called by")}, {20, QStringLiteral("used by")}}.value(
            code);
    }
};

// A status bar that records what it was told; keepGoing false ends the operation.
class RecordingMessages : public MessageSink
{
public:
    void ClearMessages() override { log << QStringLiteral("clear"); }
    void AddInfo(const QString& text) override { log << QStringLiteral("info: ") + text; }
    void AddWarning(const QString& text) override { log << QStringLiteral("warning: ") + text; }
    // The text is logged before the throw, so it can be checked after an abort. The prefixes
    // "AddError" and "ShowError" tell the two routes apart, whereas Add and Show share a prefix
    // for infos and warnings.
    void AddError(const QString& text, bool keepGoing) override
    {
        log << QStringLiteral("AddError: ") + text;
        if (!keepGoing)
            throw ESilentAbort();
    }
    void ShowError(const QString& text, bool keepGoing) override
    {
        log << QStringLiteral("ShowError: ") + text;
        if (!keepGoing)
            throw ESilentAbort();
    }
    void ShowInfo(const QString& text) override { log << QStringLiteral("info: ") + text; }
    [[noreturn]] void ShowFatal(const QString& text) override
    {
        log << QStringLiteral("fatal: ") + text;
        throw ESilentAbort();
    }
    void ShowWarning(const QString& text) override { log << QStringLiteral("warning: ") + text; }

    QStringList log;
};

// A progress display that counts its steps and can press its break at a chosen sub-step.
class CountingProgress : public NullProgressSink
{
public:
    void StepProgress() override { ++steps; }
    void BeginSubProgress(int count, const QString& caption) override
    {
        // Goes up here and down in EndSubProgress, so a depth of 0 after a run proves that each
        // level was closed, also after an abort.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        captions << QStringLiteral("%1 %2").arg(QString::number(count), caption);
    }
    void StepSubProgress() override
    {
        // Counts across all sub-progresses without a reset. It is raised before the comparison, so
        // the default of -1 never matches and a chosen number presses the break once.
        ++subSteps;
        if (subSteps == breakAtSubStep) {
            // Stops with a clear text, as calling an empty std::function would throw
            // bad_function_call instead.
            if (!onBreak)
                qFatal("break pressed without a handler");
            onBreak();
        }
    }
    void EndSubProgress() override { --depth; }
    void HideProgress() override { ++hides; }
    void SetOnBreak(std::function<void()> handler) override
    {
        // An empty handler means removal. The member is tested in the next line because the
        // parameter has been moved from.
        onBreak = std::move(handler);
        breakLog << (onBreak ? QStringLiteral("set") : QStringLiteral("removed"));
    }

    std::function<void()> onBreak;
    QStringList breakLog;
    QStringList captions;
    int steps = 0;
    int subSteps = 0;
    int breakAtSubStep = -1;
    int depth = 0;
    int maxDepth = 0;
    int hides = 0;
};

// The window's side of a run, as a log, on the view it is given (the engine's defaults or
// the dialogs of impact_ui).
template <class Base = TImpactRunView> class RecordingViewOn : public Base
{
public:
    void BeginRun(TImpactEngine&) override { log << QStringLiteral("begin"); }
    void PlaceProgress(TImpactEngine&) override { log << QStringLiteral("place"); }
    void ShowResults(TImpactEngine& e) override
    {
        log << QStringLiteral("show");
        // Takes the document's text at the moment of showing, so a test can tell whether it was
        // changed afterwards.
        shownXml = e.ImpactDoc.FormatText(-1, false);
    }
    void EndRun(TImpactEngine&) override { log << QStringLiteral("end"); }
    void ItemAnalysed(TImpactEngine&, int item) override { log << QStringLiteral("item %1").arg(item); }

    QStringList log;
    QString shownXml;
};
using RecordingView = RecordingViewOn<>;

// An engine over a row source and names, with the recording sinks and view above.
template <class Rows, class Names, class View = RecordingView> struct EngineRig
{
    // Forwarding builds the rows in place from, say, a QStringList; SqlRelations holds unique
    // pointers and cannot be copied in.
    template <class RowsArg, class NamesArg>
    EngineRig(RowsArg&& rowsArg, NamesArg&& namesArg, int startType, const QString& startName,
              int maxLevel = 5)
        : rows(std::forward<RowsArg>(rowsArg)), names(std::forward<NamesArg>(namesArg)),
          engine(rows, names, progress, messages)
    {
        engine.SetView(&view);
        engine.StartType = startType;
        engine.StartName = startName;
        engine.MaxLevel = maxLevel;
    }
    // The order of the members matters: the engine is constructed from the four objects before it
    // and calls them while running, so it must be declared last, which also destroys it first.
    Rows rows;
    Names names;
    CountingProgress progress;
    RecordingMessages messages;
    View view;
    TImpactEngine engine;

    // Runs and reports "ok" or "silent abort".
    QString run(TImpactDirection direction)
    {
        // Only the silent abort becomes a text. Other exceptions, such as EDatabaseError, go on to
        // the test.
        try {
            direction == TImpactDirection::Backward ? engine.RunBackward() : engine.RunForward();
            return QStringLiteral("ok");
        } catch (const ESilentAbort&) {
            return QStringLiteral("silent abort");
        }
    }
};

// One engine over a relation table; View answers the run's questions.
template <class View = RecordingView> struct SqlRig : EngineRig<SqlRelations, FixedNames, View>
{
    // The start may be left out for runs that take their entities from a list.
    explicit SqlRig(const QStringList& rows, int startType = 0, const QString& startName = QString(),
                    int maxLevel = 5)
        : EngineRig<SqlRelations, FixedNames, View>(rows, FixedNames(), startType, startName, maxLevel)
    {
    }
};

// The header line of the CSV results.
inline const QString ImpactCsvHeader = QStringLiteral("Distance;Relation;EntityType;EntityName;UseCount");

// Lines as a file holds them, each ended by CR LF.
inline QString crlf(const QStringList& lines)
{
    // The last line gets its line end too: "a" and "b" become "a\r\nb\r\n".
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

inline QString readFile(const QString& path)
{
    // A file that cannot be opened gives a marker text with its path, so a comparison fails with a
    // readable reason and is not mistaken for an empty file.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    return QString::fromUtf8(f.readAll());
}
