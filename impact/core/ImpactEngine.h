#pragma once

#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "impact/core/ImpactKeyIndex.h"
#include "impact/core/ImpactTexts.h"
#include "impact/core/MyStringList.h"
#include "impact/core/PellamXML.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

class MessageSink;

// The impact analysis: a bounded transitive walk over the relation table from one entity,
// backwards (who refers to it) or forwards (what it refers to), filtered by relation kinds and
// (forwards) by the types walked from. It fills the result records, the impact document and
// the use counts, and writes them as XML and CSV. It holds no window: progress and messages go
// to the sinks, the window's own reactions to the view hooks.
//
// Two walks: the complete one (the default) goes level by level and lists every entity within
// the depth at its shortest distance, and its document holds every relation it read; the
// depth-first one is the walk of earlier versions, kept as it was, whose results depend on the
// order of the branches.

// One result record.
struct TRelationObj
{
    int AutoKey = 0;
    int EntityType = 0;
    int Relation = 0;
    QString EntityName;
    int Distance = 0;
    int UseCount = 1;
};

enum class TImpactDirection
{
    Backward,
    Forward
};
enum class TImpactWalk
{
    Complete,  // breadth-first, level by level
    DepthFirst // the earlier walk, byte for byte
};
enum class TCsvForm
{
    View,
    File
}; // the view's lines end with ";", the file's do not

// An item of a filter check list: "label=code".
struct TCheckItem
{
    QString Text;
    bool Checked = false;
};

// An item of the several-entities list: the entity's type code and "label=name".
struct TSelectedEntity
{
    int Type = 0;
    QString Text;
    bool Checked = true;
};

// The element of a result in the impact document: its token (-1 while it has none), its Id,
// and its count of meetings while that count is kept here rather than in the token's text
// (Plain: neither the type's long name nor the escaped name holds a quote, so the first Count
// and Id attributes of the text are the element's own). A plain element's token has no text
// until the counts are settled.
struct TImpactElement
{
    int Token = -1;
    int Id = 0;
    int Count = 1;
    bool Plain = false;
};

// One row of a step: the relation row that leads to or from the step's entity.
struct TImpactRow
{
    int AutoKey = 0;
    int EntityType = 0;
    QString EntityName;
    int Relation = 0;
};

// An entity whose rows a level of the complete walk reads; the name stays where it is until
// the level's rows are read.
struct TImpactStepEntity
{
    int Type = 0;
    const QString* Name = nullptr;
};

// A relation the depth-first walk read without an element or reference for it in its
// document (the entity it reaches was met before its element was made, or the walk was
// stopped first): From and To are indexes into Results, From -1 for the start.
struct TImpactUnlisted
{
    int From = -1;
    int To = 0;
    bool Revisit = false; // To was met before this relation reached it
};

// Where the walk's rows come from. The statement is set once per run; every step runs it
// again with the entity's type and name bound to the two named parameters.
class TImpactRowSource
{
public:
    virtual ~TImpactRowSource() = default;
    // typeColumn and nameColumn: 0-based columns of the entity's type and name in the
    // result; AutoKey is column 0 and Relation column 3.
    virtual void SetStatement(const QString& sql, const QString& typeParam, const QString& nameParam,
                              int typeColumn, int nameColumn) = 0;
    // The same statement without its "order by", for a source that orders the rows of a
    // step itself: by Relation, the entity's type and its name as SQLite orders them, rows
    // equal in all three by AutoKey. Given after SetStatement; a source may ignore it.
    virtual void SetUnorderedStatement(const QString& /*sql*/) {}
    // The walk's depth and its limit of results, given after the statements: a source may
    // read the rows of the steps the walk can take ahead of it.
    virtual void SetReach(int /*depth*/, qint64 /*maxResults*/) {}
    // Appends every row of the statement for the entity; raises EDatabaseError.
    virtual void Fetch(int type, const QString& name, std::vector<TImpactRow>& rows) = 0;
    // The rows of a whole level, entity after entity, each entity's rows in the statement's
    // order; ends gets, per entity, the end of its rows in rows. A source that can read many
    // entities in one statement does so here; this one runs Fetch for each.
    virtual void FetchLevel(const std::vector<TImpactStepEntity>& entities, std::vector<TImpactRow>& rows,
                            std::vector<size_t>& ends);
    // The run is over: what the statement holds on the connection can go.
    virtual void Release() {}
};

// Code -> name lookups (empty for an unknown code).
class TImpactNames
{
public:
    virtual ~TImpactNames() = default;
    virtual QString TypeLongName(int code) = 0;
    virtual QString RelationLongName(int code) = 0;
    virtual QString RelationReverseName(int code) = 0;
};

class TImpactEngine;

// What the window does around a run. The defaults do nothing and ask no one: a stop request
// stops the walk, and the several-entities run has no folder unless the view gives one. The
// window's questions are in impact_ui (TImpactRunDialogs).
class TImpactRunView
{
public:
    virtual ~TImpactRunView() = default;
    // Before the walk: clear the views, show the stop button, hide the other actions.
    virtual void BeginRun(TImpactEngine&) {}
    // Before each walk: place the progress display.
    virtual void PlaceProgress(TImpactEngine&) {}
    // After every single run, also a stopped or limited one.
    virtual void ShowResults(TImpactEngine&) {}
    // Always at the end: hide the stop button, restore the cursor, lay out the buttons.
    virtual void EndRun(TImpactEngine&) {}
    // The several-entities run: before anything else, and after each analysed item.
    virtual void BeginManyRun(TImpactEngine&) {}
    virtual void ItemAnalysed(TImpactEngine&, int /*item*/) {}
    // Whether a stop request (the stop button, the progress display's break) stops the walk.
    virtual bool ConfirmStop(TImpactEngine&) { return true; }
    // The output folder of the several-entities run. Empty (none chosen) ends the run with
    // "Save cancelled!" on the main status bar.
    virtual QString AskManyOutputFolder(TImpactEngine&) { return QString(); }
};

class TImpactEngine
{
public:
    TImpactEngine(TImpactRowSource& rows, TImpactNames& names, ProgressSink& progress, MessageSink& messages);
    ~TImpactEngine();
    TImpactEngine(const TImpactEngine&) = delete;
    TImpactEngine& operator=(const TImpactEngine&) = delete;

    // The window's reactions (not owned; nullptr: none) and the main window's status bar
    // for "Save cancelled!" (nullptr: the engine's own sink).
    void SetView(TImpactRunView* view);
    void SetMainMessages(MessageSink* messages) { m_mainMessages = messages; }
    MessageSink& Messages() const { return m_messages; }
    MessageSink& MainMessages() const { return m_mainMessages ? *m_mainMessages : m_messages; }
    ProgressSink& Progress() const { return m_progress; }
    TImpactNames& Names() const { return m_names; }

    // Input of a run.
    int StartType = 0;
    QString StartName;
    int MaxLevel = 5;                // 1 to 10
    int MaxImpactSize;               // the configuration key of that name, read at start-up
    QList<TCheckItem> RelationItems; // the relation check list
    QList<TCheckItem> TypeItems;     // the type check list (forwards only)
    TImpactWalk Walk = TImpactWalk::Complete;

    // State of the last run.
    std::vector<TRelationObj> Results;
    TImpactKeyIndex SeenKeys{&m_resultKeys}; // entity key -> index into Results
    std::vector<TImpactElement> NodeKeys;    // per result: its element in ImpactDoc
    TMyXMLNodeList ImpactDoc;
    bool StopRequested = false;
    // The depth-first walk's relations read that its document does not show (the complete
    // walk's document shows every one).
    std::vector<TImpactUnlisted> UnlistedRelations;
    TImpactDirection Direction() const { return m_direction; }
    // A run is going on; a run asked for meanwhile (from the events it processes) is refused.
    bool Running() const { return m_running; }

    // One analysis of the start entity. The outputs are made also after a stop, a limit or a
    // database error; a stop or a limit then ends with ESilentAbort after its message, other
    // errors pass on as they are.
    void RunBackward();
    void RunForward();
    // A forward analysis of every checked entity, from top to bottom, each saved to its two
    // files in the chosen folder and unchecked.
    void RunForwardMany(QList<TSelectedEntity>& entities);
    // The stop button and the progress display's break: when the view confirms, the walk
    // stops at its next step.
    void RequestStop();

    // " and (Relation = 3  or Relation = 5 )", or empty when none or all items are checked.
    static QString BuildFilter(const QList<TCheckItem>& items, const QString& column);
    QString Statement(TImpactDirection direction, bool ordered = true) const;
    // "%6.6d;%6.6d;%s" of relation, type and name.
    static QString EntityKey(int relation, int type, const QString& name);
    // The same into key, which keeps its room.
    static void MakeEntityKey(QString& key, int relation, int type, QStringView name);
    // "<" as "&lt;" and ">" as "&gt;", nothing else.
    static QString EscapeName(const QString& name);
    TRelationObj StartRecord() const;

    // ---- Results ---------------------------------------------------------------------------
    QString RelationName(int relation) const; // by the direction of the last run
    QStringList CsvLines(TCsvForm form) const;
    QString CsvText(TCsvForm form) const; // CR LF after every line
    QString XmlViewText() const { return ImpactDoc.FormatText(-1, true); }
    // StartName with "(" for "<" and ")" for ">" and "_Impact" + suffix ("_FWD", "_Csv_BWD").
    QString ResultFileName(const QString& suffix) const;
    QString DirectionSuffix() const; // "_FWD" or "_BWD" of the last run
    // The part from the last "." of the file name (not of a directory) replaced by ext.
    static QString ReplaceExtension(const QString& path, const QString& ext);
    // Saves the document (xml) or the file form of the CSV to path with its extension
    // replaced, and remembers the path in LastSavedImpactFile.
    void SaveResult(const QString& path, bool xml) const;
    // LastSavedImpactFile: the path without its extension.
    static void RememberSavedFile(const QString& path);
    // Where a save dialog for the results starts: the folder of LastSavedImpactFile, the
    // documents folder when nothing was saved yet.
    static QString SavedResultsFolder();
    void SaveCsvFile(const QString& path) const;
    // The file form for the clipboard; more than maxRows results: "Result too big for
    // clibboard" on the status bar, which ends the action.
    QString ClipboardText(int maxRows) const;
    // The two files of the current item of the several-entities run.
    void SaveManyItem(const QString& folder);

private:
    void singleRun(TImpactDirection direction);
    // Hides the progress, removes the break handler, lets the window finish, then passes
    // the run's failure on.
    void finishRun(std::optional<BreakGuard>& breakGuard, std::exception_ptr failure);
    void prepareRun(TImpactDirection direction);
    void resetState();
    void beginDocument();
    void walk(const TRelationObj& start);
    // entity may be one of Results (its index self, -1 for the start): it is read before they grow.
    void walkStep(const TRelationObj& entity, int self);
    // The complete walk: reads level after level, then writes the document of what it read,
    // also after a stop, a limit or an error.
    void walkLevels(const TRelationObj& start);
    void readLevels(const TRelationObj& start);
    void checkStep(); // a stop or the limit ends the walk before the next entity's rows
    // A row to an entity met for the first time becomes its result, at distance + 1, and is
    // known to SeenKeys; returns its index in Results.
    size_t addResult(TImpactRow& row, int distance);
    void numberElements(size_t walked, int& id);
    // cleanUp: the walk ended and its attributes are cleaned up after.
    void writeElements(size_t walked, int distance, bool cleanUp);
    size_t childrenBegin(size_t walked) const { return walked == 0 ? 0 : m_childEnd[walked - 1]; }
    size_t referencesBegin(size_t walked) const { return walked == 0 ? 0 : m_referenceEnd[walked - 1]; }
    // The results met again in a step (indexes into Results), each once, in the order of the
    // sorted list of their keys.
    // Whether the type's long name or the result's name holds a quote: its texts can hold a
    // Count or Id that is not its own.
    bool holdsQuote(const TRelationObj& r);
    void orderRevisits(std::vector<int>& revisits);
    void cleanUpAttributes();
    void releaseStepRoom(); // the room kept from step to step and to grow, at the end of a run
    // Gives the elements whose count is kept apart their texts, with the counts of the
    // references made so far; cleaningUp: cleanUpAttributes follows, and elements met once get
    // their final text.
    void settleCounts(bool cleaningUp = false);

    // The key of a result, for SeenKeys.
    class TResultKeys : public TImpactKeyIndex::KeyOf
    {
    public:
        explicit TResultKeys(const std::vector<TRelationObj>& results) : m_results(results) {}
        void Key(int object, int* relation, int* type, QStringView* name) const override
        {
            const TRelationObj& r = m_results[static_cast<size_t>(object)];
            *relation = r.Relation;
            *type = r.EntityType;
            *name = r.EntityName;
        }

    private:
        const std::vector<TRelationObj>& m_results;
    };
    TResultKeys m_resultKeys{Results};
    int m_elementCount = 0;
    QString m_stepCaption;
    TMyStringList m_keyOrder; // the order of the sorted key lists
    // The tokens whose text can still hold a Count attribute once the counts are settled: the
    // start's element, the elements and references whose type or name holds a quote, and the
    // elements met once whose type name is no single word.
    std::vector<int> m_countTokens;
    // Room kept from step to step: the rows of the step being read, and per distance the new
    // children and the revisits of the step at that distance.
    std::vector<TImpactRow> m_stepRows;
    std::deque<std::vector<size_t>> m_newChildren;
    std::deque<std::vector<int>> m_revisits;
    std::vector<TMyStringList::Entry> m_keyed;
    // The complete walk's entities walked, the start first and then Results in their order:
    // where the results each reached first end, and where its references (to results met
    // before) end in m_references. Kept only until the document is written.
    std::vector<size_t> m_childEnd;
    std::vector<size_t> m_referenceEnd;
    std::vector<int> m_references;
    std::vector<TImpactStepEntity> m_levelEntities;
    std::vector<size_t> m_levelEnds;

    TImpactRowSource& m_rows;
    TImpactNames& m_names;
    TImpactTexts m_texts;
    ProgressSink& m_progress;
    MessageSink& m_messages;
    MessageSink* m_mainMessages = nullptr;
    TImpactRunView m_defaultView;
    TImpactRunView* m_view = &m_defaultView;
    TImpactDirection m_direction = TImpactDirection::Backward;
    bool m_running = false;
    FileNameSet m_manyFileNames; // the file names of the several-entities run so far
};
