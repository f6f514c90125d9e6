/*
 * Walks the relations of a start entity backwards or forwards and builds two results side by side,
 * a flat list with use counts and an XML tree. A run clears the state, sets the statement, begins
 * the document, walks, settles the counts into the element texts and then hands over to the view.
 * Results and NodeKeys run in parallel, one index standing for the same entity in both, and
 * SeenKeys leads from a relation, type and name to that index. A failure during the walk is held
 * back until the outputs are made.
 */
#include "impact/core/ImpactEngine.h"

#include "base/Configuration.h"
#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

// ---- Engine --------------------------------------------------------------------------------

TImpactEngine::TImpactEngine(TImpactRowSource& rows, TImpactNames& names, ProgressSink& progress,
                             MessageSink& messages)
    : MaxImpactSize(Configuration::Current().MaxImpactSize), m_rows(rows), m_names(names), m_texts(names),
      m_progress(progress), m_messages(messages)
{
}

TImpactEngine::~TImpactEngine() = default;

void TImpactRowSource::FetchLevel(const std::vector<TImpactStepEntity>& entities,
                                  std::vector<TImpactRow>& rows, std::vector<size_t>& ends)
{
    // Each end is the row count after its entity, so an entity's rows lie between the previous end
    // and its own. Starting from empty vectors, entities with 2, 0 and 3 rows give the ends 2, 2
    // and 5.
    for (const TImpactStepEntity& e : entities) {
        Fetch(e.Type, *e.Name, rows);
        ends.push_back(rows.size());
    }
}

void TImpactEngine::SetView(TImpactRunView* view)
{
    // A null view selects the default one, so the run can call m_view without testing it.
    m_view = view ? view : &m_defaultView;
}

QString TImpactEngine::BuildFilter(const QList<TCheckItem>& items, const QString& column)
{
    int checked = 0;
    for (const TCheckItem& item : items)
        checked += item.Checked ? 1 : 0;
    // Nothing checked means the same as everything checked: no restriction. An empty list falls
    // under this too.
    if (checked == 0 || checked == items.size())
        return QString();
    QString accumulator;
    for (const TCheckItem& item : items) {
        if (!item.Checked)
            continue;
        // The code goes into the statement as a number that was parsed here, never as the
        // item's text.
        bool ok = false;
        // The code is what follows the last "=", so the label may contain one: "a=b=12" gives 12.
        const int code = TextAfterLast(item.Text, QStringLiteral("=")).trimmed().toInt(&ok);
        if (!ok)
            throw EQuorvaneError(QStringLiteral("No code in the filter item \"%1\"").arg(item.Text));
        accumulator = QStringLiteral("%1 or %2 = %3 ").arg(accumulator, column, QString::number(code));
    }
    // Every term begins with " or ", and the first of these is cut off here. Codes 3 and 7 on
    // Relation give " and (Relation = 3  or Relation = 7 )", ready to be appended to a where
    // clause.
    return QStringLiteral(" and (%1)").arg(TextAfterFirst(accumulator, QStringLiteral(" or ")));
}

QString TImpactEngine::Statement(TImpactDirection direction, bool ordered) const
{
    // Both directions sort by relation, then type, then name, although the column numbers differ
    // because the two statements select type and name in opposite order. The walk relies on rows
    // of one relation arriving together.
    const QString relations = BuildFilter(RelationItems, QStringLiteral("Relation"));
    if (direction == TImpactDirection::Backward)
        return QStringLiteral("select AutoKey,Source_Type,Source_Name,Relation   from quorvanebasedb  where "
                              "Target_Name=:Target_Name  and Target_Type = :Target_Type ") +
               relations + (ordered ? QStringLiteral(" order by 4,2,3") : QString());
    return QStringLiteral("select AutoKey,Target_name,Target_type,Relation   from quorvanebasedb  where "
                          "Source_Name = :Source_Name  and Source_Type = :Source_Type ") +
           BuildFilter(TypeItems, QStringLiteral("Source_Type")) + relations +
           (ordered ? QStringLiteral(" order by 4,3,2") : QString());
}

QString TImpactEngine::EntityKey(int relation, int type, const QString& name)
{
    QString key;
    MakeEntityKey(key, relation, type, name);
    return key;
}

// Writes relation, type and name into key with semicolons between them. Relation 12, type -3 and
// name A give "000012;-000003;A".
void TImpactEngine::MakeEntityKey(QString& key, int relation, int type, QStringView name)
{
    // "%6.6d": at least six digits, zero-padded after a sign.
    char digits[2][24];
    int lengths[2];
    const int values[2] = {relation, type};
    for (int k = 0; k < 2; ++k) {
        // Widened first, because the smallest int has no positive counterpart in 32 bits.
        qint64 v = values[k];
        const bool negative = v < 0;
        if (negative)
            v = -v;
        char reversed[24];
        int n = 0;
        // The body runs at least once, so that zero yields a digit. Digits come out lowest first
        // and are turned round below, after the padding.
        do {
            reversed[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n < 6)
            reversed[n++] = '0';
        int length = 0;
        if (negative)
            digits[k][length++] = '-';
        while (n > 0)
            digits[k][length++] = reversed[--n];
        lengths[k] = length;
    }
    // Emptied without giving up its room, so a caller that passes the same string again, as
    // orderRevisits does, seldom has to allocate.
    key.resize(0);
    key.reserve(lengths[0] + lengths[1] + 2 + name.size());
    key += QLatin1String(digits[0], lengths[0]);
    key += QLatin1Char(';');
    key += QLatin1String(digits[1], lengths[1]);
    key += QLatin1Char(';');
    key += name;
}

QString TImpactEngine::EscapeName(const QString& name)
{
    if (!name.contains(QLatin1Char('<')) && !name.contains(QLatin1Char('>')))
        return name;
    QString s = name;
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

TRelationObj TImpactEngine::StartRecord() const
{
    // The start is not entered in Results or SeenKeys here. If walkStep meets the same entity
    // through a relation, it is listed as a result like any other.
    TRelationObj start;
    start.AutoKey = 0;
    start.EntityType = StartType;
    start.Relation = 0;
    start.EntityName = StartName;
    start.Distance = 0;
    start.UseCount = 1;
    return start;
}

QString TImpactEngine::RelationName(int relation) const
{
    // A backward walk reads each relation from its target's side, so it takes the reverse name.
    return m_direction == TImpactDirection::Backward ? m_names.RelationReverseName(relation)
                                                     : m_names.RelationLongName(relation);
}

void TImpactEngine::resetState()
{
    // These go together: SeenKeys holds indexes into Results, and NodeKeys and m_countTokens hold
    // tokens of ImpactDoc. Clearing only some would leave numbers that point into the previous
    // run's data.
    Results.clear();
    SeenKeys.Clear();
    ImpactDoc.Clear();
    NodeKeys.clear();
    UnlistedRelations.clear();
    m_elementCount = 0;
    m_countTokens.clear();
}

void TImpactEngine::prepareRun(TImpactDirection direction)
{
    m_direction = direction;
    // The two numbers are the positions of type and name in the column list made by Statement.
    // Backward selects the type first and forward the name, so a change to either list must be
    // repeated here.
    if (direction == TImpactDirection::Backward)
        m_rows.SetStatement(Statement(direction), QStringLiteral("Target_Type"),
                            QStringLiteral("Target_Name"), 1, 2);
    else
        m_rows.SetStatement(Statement(direction), QStringLiteral("Source_Type"),
                            QStringLiteral("Source_Name"), 2, 1);
    m_rows.SetUnorderedStatement(Statement(direction, false));
    m_rows.SetReach(MaxLevel, MaxImpactSize);
}

void TImpactEngine::beginDocument()
{
    const QString direction =
        m_direction == TImpactDirection::Backward ? QStringLiteral("Backwards") : QStringLiteral("Forwards");
    // Depth records the limit of the run, not the distance the walk reached.
    ImpactDoc.Parse(QStringLiteral("<Impact_tree Direction=\"%1\" Depth=\"%2\"></Impact_tree>")
                        .arg(direction, QString::number(MaxLevel)),
                    true);
    m_texts.Begin(ImpactDoc, m_direction);
    // The start element sits at level 1 and has Count="1" in its text from the outset, so its
    // token is noted for cleanUpAttributes.
    m_countTokens.push_back(
        ImpactDoc.AddNode(QStringLiteral("<%1 Name=\"%2\" Count=\"1\">")
                              .arg(m_names.TypeLongName(StartType), EscapeName(StartName)),
                          1, TNodePlacement::ChildOfPrevious));
    m_stepCaption =
        QStringLiteral("Impact analysis of ") + StartName + QStringLiteral(" ...Press Esc to stop!");
}

// Writes the texts of the plain elements, whose counts were kept in NodeKeys during the walk.
// After a complete walk (cleaningUp) an element that was met once loses its Count and Id; after a
// failure every element keeps both.
void TImpactEngine::settleCounts(bool cleaningUp)
{
    for (size_t i = 0; i < NodeKeys.size(); ++i) {
        TImpactElement& element = NodeKeys[i];
        if (!element.Plain)
            continue;
        const TRelationObj& r = Results[i];
        // References carry the Id of the element they point to, so an element with a count above 1
        // must keep it.
        if (element.Count > 1 || !cleaningUp) {
            m_texts.SetElement(element.Token, r.EntityType, element.Id, r.EntityName, element.Count,
                               r.Distance);
        } else if (m_texts.TypeOf(r.EntityType).Unbroken) {
            // What cleanUpAttributes makes of the text, made at once: without Count and Id,
            // the spaces outside the quotes collapsed, of which a type name without blanks or
            // control characters has none.
            m_texts.SetFinal(element.Token, r.EntityType, r.EntityName, r.Distance);
        } else {
            // This type name needs the general clean-up, so the text is written with a count of 1
            // and its token is queued for cleanUpAttributes.
            m_texts.SetElement(element.Token, r.EntityType, element.Id, r.EntityName, 1, r.Distance);
            m_countTokens.push_back(element.Token);
        }
        element.Plain = false; // the text holds the count from here on
    }
    if (!cleaningUp)
        ImpactDoc.Squeeze(); // the texts that grew a count left their first room
}

void TImpactEngine::cleanUpAttributes()
{
    const QString count = QStringLiteral("Count");
    // Runs after settleCounts(true), which can still add tokens to this list. A count of 1 means
    // that nothing refers to the element, so its Id goes along with the count.
    for (const int i : m_countTokens) {
        const TMyXMLToken token = ImpactDoc.Item(i);
        // Only a text holding ` Count="` can have the attribute.
        if (!token.TextContains(QLatin1String(" Count=\"")))
            continue;
        if (token->GetAttribute(count) == QLatin1String("1")) {
            token->RemoveAttribute(QStringLiteral("Count"));
            token->RemoveAttribute(QStringLiteral("Id"));
        }
    }
    ImpactDoc.Squeeze();
}

bool TImpactEngine::holdsQuote(const TRelationObj& r)
{
    // A quote in the type or the name can be mistaken for the end of an attribute value. Such
    // entities therefore take the slower path, where the count is read and written through the
    // document's attributes.
    return m_texts.TypeOf(r.EntityType).HasQuote || r.EntityName.contains(QLatin1Char('"'));
}

void TImpactEngine::orderRevisits(std::vector<int>& revisits)
{
    // The same result has the same key, and different results have different keys.
    std::sort(revisits.begin(), revisits.end());
    revisits.erase(std::unique(revisits.begin(), revisits.end()), revisits.end());
    if (revisits.size() < 2)
        return;
    // The key texts keep their room from step to step.
    std::vector<TMyStringList::Entry>& keyed = m_keyed;
    if (keyed.size() < revisits.size())
        keyed.resize(revisits.size());
    // m_keyed only grows during a run, so entries beyond this end are left over from a larger step
    // and must stay out of the sort.
    const auto end = keyed.begin() + static_cast<std::ptrdiff_t>(revisits.size());
    for (size_t k = 0; k < revisits.size(); ++k) {
        const TRelationObj& r = Results[static_cast<size_t>(revisits[k])];
        MakeEntityKey(keyed[k].text, r.Relation, r.EntityType, r.EntityName);
        keyed[k].object = revisits[k];
    }
    // Keys begin with the relation, then the type and the name, which gives references the same
    // grouping idea as the new children.
    std::sort(keyed.begin(), end, [this](const TMyStringList::Entry& a, const TMyStringList::Entry& b) {
        return m_keyOrder.Less(a.text, b.text);
    });
    for (size_t k = 0; k < revisits.size(); ++k)
        revisits[k] = keyed[k].object;
}

void TImpactEngine::walk(const TRelationObj& start)
{
    // The start has no index in Results, which -1 stands for.
    if (Walk == TImpactWalk::DepthFirst)
        walkStep(start, -1);
    else
        walkLevels(start);
}

// Records a newly met entity one step further out than distance and returns its index. The name is
// moved out of row, so the caller must not use it afterwards.
size_t TImpactEngine::addResult(TImpactRow& row, int distance)
{
    TRelationObj r;
    r.AutoKey = row.AutoKey;
    r.EntityType = row.EntityType;
    r.Relation = row.Relation;
    r.EntityName = std::move(row.EntityName);
    r.Distance = distance + 1;
    r.UseCount = 1;
    m_progress.StepProgress();
    Results.push_back(std::move(r));
    // Grows in step with Results, since the same index is used for both.
    NodeKeys.emplace_back();
    // The key is read from the stored record because the names in row and r have been moved away.
    const TRelationObj& added = Results.back();
    SeenKeys.Add(added.Relation, added.EntityType, added.EntityName, static_cast<int>(Results.size() - 1));
    return Results.size() - 1;
}

void TImpactEngine::walkStep(const TRelationObj& entity, int self)
{
    // Copied because entity may itself be an element of Results, which can move when addResult
    // appends. For the same reason entity is not read again after the Fetch.
    const int distance = entity.Distance;
    // With MaxLevel 2, the start and the entities at distance 1 are expanded, while those at
    // distance 2 are only listed.
    if (distance >= MaxLevel)
        return; // listed, not expanded
    checkStep();

    // One step at a time runs at each distance, so each distance keeps its lists.
    const auto depth = static_cast<size_t>(distance);
    if (m_newChildren.size() <= depth) {
        m_newChildren.resize(depth + 1);
        m_revisits.resize(depth + 1);
    }
    // Both references stay in use while deeper steps lengthen the outer containers, so those must
    // be of a kind that keeps references valid when it grows at its end.
    std::vector<size_t>& newChildren = m_newChildren[depth]; // indexes into Results
    std::vector<int>& revisits = m_revisits[depth];          // indexes into Results
    newChildren.clear();
    revisits.clear();
    // Each distance takes two levels of the tree, relation elements and the entities under them: 2
    // and 3 for the start, 4 and 5 at distance 1.
    const int groupLevel = 2 * distance + 2;

    // All rows are read before any child runs the statement again.
    std::vector<TImpactRow>& rows = m_stepRows;
    rows.clear();
    m_rows.Fetch(entity.EntityType, entity.EntityName, rows);
    for (TImpactRow& row : rows) {
        // The relation is part of the key, so one entity reached through two relations makes two
        // results.
        const int seen = SeenKeys.Find(row.Relation, row.EntityType, row.EntityName);
        if (seen < 0) {
            newChildren.push_back(addResult(row, distance));
        } else {
            // Counts every further row that leads here, including a repeat within this same step.
            ++Results[static_cast<size_t>(seen)].UseCount;
            revisits.push_back(seen);
        }
    }
    rows.clear();
    if (revisits.size() > 1)
        orderRevisits(revisits);

    // Every child and every reference advances the sub-progress twice, once before and once after
    // its work, hence twice the total below.
    const int total = static_cast<int>(newChildren.size()) + static_cast<int>(revisits.size());
    std::optional<SubProgressScope> subProgress;
    if (total > 0)
        subProgress.emplace(m_progress, 2 * total, m_stepCaption);

    std::exception_ptr failure;
    for (size_t i = 0; i < newChildren.size(); ++i) {
        try {
            m_progress.StepSubProgress();
            const size_t index = newChildren[i];
            if (NodeKeys[index].Token < 0) {
                const TRelationObj& child = Results[index];
                // The rows came sorted by relation, so comparing with the previous child is enough
                // to see where a new relation element is due.
                if (i == 0 || Results[newChildren[i - 1]].Relation != child.Relation)
                    m_texts.AddRelation(child.Relation, groupLevel);
                const int id = ++m_elementCount;
                // A plain element keeps its count here and gets its text when the counts
                // are settled; the others carry it in their text from the start.
                const bool plain = !holdsQuote(child);
                TImpactElement& element = NodeKeys[index];
                if (plain) {
                    element.Token = m_texts.AddLaterElement(child.EntityType, groupLevel + 1);
                } else {
                    element.Token = m_texts.AddElement(child.EntityType, id, child.EntityName, 1,
                                                       child.Distance, groupLevel + 1);
                    m_countTokens.push_back(element.Token);
                }
                element.Id = id;
                element.Plain = plain;
            }
            // All children of this step are in Results already, but only the current one and those
            // before it have elements. If a step with the children B and C walks B and meets C
            // again, C has no token yet, so that meeting goes to UnlistedRelations and C still
            // gets its element here.
            walkStep(Results[index], static_cast<int>(index));
            m_progress.StepSubProgress();
        } catch (...) {
            // The remaining children get no element and no walk; the references below are
            // still made before the failure goes up.
            failure = std::current_exception();
            // Starts at i because the current child may have failed before its element was made;
            // one that has a token is skipped. The false marks a first meeting, as against the
            // true used for repeats below.
            for (size_t k = i; k < newChildren.size(); ++k)
                if (NodeKeys[newChildren[k]].Token < 0)
                    UnlistedRelations.push_back({self, static_cast<int>(newChildren[k]), false});
            break;
        }
    }

    // References to entities that already have an element, grouped by relation.
    bool grouped = false;
    // This value counts only once grouped is set, so a first reference whose relation is 0 still
    // gets its relation element.
    int relationOfLastGroup = 0;
    for (const int object : revisits) {
        m_progress.StepSubProgress();
        TImpactElement& element = NodeKeys[static_cast<size_t>(object)];
        // Since the children were walked first, entities that first appeared in this step normally
        // have their element by now and can be referred to.
        if (element.Token >= 0) {
            const TRelationObj& met = Results[static_cast<size_t>(object)];
            // A group begins at the first reference made for its relation, so a reference
            // never lands under the relation element of another group.
            if (!grouped || relationOfLastGroup != met.Relation) {
                m_texts.AddRelation(met.Relation, groupLevel);
                relationOfLastGroup = met.Relation;
                grouped = true;
            }
            int token = 0;
            // A plain element has no text yet, so its count rises in NodeKeys and its Id is taken
            // from there. Otherwise both live in the element's attributes and are read from the
            // document.
            if (element.Plain) {
                ++element.Count;
                token = m_texts.AddReference(met.EntityType, met.EntityName, element.Id, distance + 1,
                                             groupLevel + 1);
            } else {
                const TMyXMLToken target = ImpactDoc.Item(element.Token);
                target->SetAttribute(
                    QStringLiteral("Count"),
                    QString::number(target->GetAttribute(QStringLiteral("Count")).toInt() + 1));
                token = m_texts.AddReference(met.EntityType, met.EntityName,
                                             target->GetAttribute(QStringLiteral("Id")), distance + 1,
                                             groupLevel + 1);
            }
            // A reference with a quote in it may hold what looks like a Count attribute, so its
            // token is examined in the clean-up as well.
            if (holdsQuote(met))
                m_countTokens.push_back(token);
        } else {
            UnlistedRelations.push_back({self, object, true});
        }
        m_progress.StepSubProgress();
    }

    subProgress.reset();
    if (failure)
        std::rethrow_exception(failure);
}

void TImpactEngine::RequestStop()
{
    // Confirming only raises the flag; nothing is interrupted here. RunForwardMany, for one, tests
    // it after each item.
    if (m_view->ConfirmStop(*this))
        StopRequested = true;
}

void TImpactEngine::releaseStepRoom()
{
    // Swapping with an empty vector gives the memory back, which clear() alone would not do.
    std::vector<TImpactRow>().swap(m_stepRows);
    m_newChildren.clear();
    m_revisits.clear();
    std::vector<TMyStringList::Entry>().swap(m_keyed);
    // What the run keeps grows no more: none of it keeps room beyond its own.
    Results.shrink_to_fit();
    NodeKeys.shrink_to_fit();
    ImpactDoc.Fit();
}

void TImpactEngine::finishRun(std::optional<BreakGuard>& breakGuard, std::exception_ptr failure)
{
    // Everything the run held is let go before the view hears of the end, and the failure is
    // thrown last, so that EndRun is called for a failed run too.
    releaseStepRoom();
    m_rows.Release();
    m_progress.HideProgress();
    breakGuard.reset();
    m_view->EndRun(*this);
    if (failure)
        std::rethrow_exception(failure);
}

void TImpactEngine::RunBackward()
{
    singleRun(TImpactDirection::Backward);
}

void TImpactEngine::RunForward()
{
    singleRun(TImpactDirection::Forward);
}

void TImpactEngine::singleRun(TImpactDirection direction)
{
    if (m_running)
        return; // the state and the room of the run going on are not to be pulled from under it
    m_running = true;
    // Resets the flag on every way out, exceptions included; otherwise one failed run would block
    // all later ones.
    auto running = qScopeGuard([this] { m_running = false; });
    m_messages.ClearMessages();
    // Held in an optional so that finishRun can end it before EndRun. If the preparation throws,
    // the optional's destructor ends it instead.
    std::optional<BreakGuard> breakGuard(std::in_place, m_progress, [this] { RequestStop(); });
    resetState();
    prepareRun(direction);
    const TRelationObj start = StartRecord();
    beginDocument();
    m_view->BeginRun(*this);
    // Cleared after BeginRun and just before the walk, so that an earlier stop does not end this
    // run.
    StopRequested = false;
    m_view->PlaceProgress(*this);

    std::exception_ptr failure;
    try {
        walk(start);
        settleCounts(true);
        cleanUpAttributes(); // a stopped or limited walk keeps every Count and Id
    } catch (...) {
        failure = std::current_exception();
        // This may follow a failure inside settleCounts(true). Elements already written are no
        // longer Plain and are skipped, so only the rest get their text, with Count and Id kept.
        settleCounts();
    }
    // The outputs are made whatever happened; the failure goes on afterwards.
    try {
        m_view->ShowResults(*this);
    } catch (...) {
        // The first failure wins: one from the view is passed on only if the walk had none.
        if (!failure)
            failure = std::current_exception();
    }
    finishRun(breakGuard, failure);
}

void TImpactEngine::RunForwardMany(QList<TSelectedEntity>& entities)
{
    if (m_running)
        return; // the state and the room of the run going on are not to be pulled from under it
    m_running = true;
    auto running = qScopeGuard([this] { m_running = false; });
    m_messages.ClearMessages();
    m_view->BeginManyRun(*this);
    // Asked before the statement is set or the view's BeginRun is called, so a cancelled choice
    // has no run to wind up.
    const QString folder = m_view->AskManyOutputFolder(*this);
    m_manyFileNames.Clear();
    if (folder.isEmpty()) {
        MainMessages().ShowError(QStringLiteral("Save cancelled!"), false);
        throw ESilentAbort();
    }

    std::optional<BreakGuard> breakGuard(std::in_place, m_progress, [this] { RequestStop(); });
    // One statement serves all items, since each start entity goes in as parameters. Only the
    // state and the document are made anew in the loop.
    prepareRun(TImpactDirection::Forward);
    m_view->BeginRun(*this);

    std::exception_ptr failure;
    try {
        for (int item = 0; item < entities.size(); ++item) {
            if (!entities[item].Checked)
                continue;
            StartType = entities[item].Type;
            // The name follows the first "=": "Table=a=b" starts from "a=b".
            StartName = TextAfterFirst(entities[item].Text, QStringLiteral("="));
            resetState();
            const TRelationObj start = StartRecord();
            beginDocument();
            StopRequested = false;
            m_view->PlaceProgress(*this);
            try {
                walk(start); // a stop or a limit ends the whole run; the item stays checked
            } catch (...) {
                // The counts have to be settled here as well, because the outer handler only
                // stores the failure for finishRun.
                settleCounts();
                throw;
            }
            settleCounts(true);
            cleanUpAttributes();
            // Items are unticked as they are analysed, so after an interrupted run the ticks show
            // which ones the loop did not get through.
            entities[item].Checked = false;
            m_view->ItemAnalysed(*this, item);
            m_progress.HideProgress();
            if (StopRequested) {
                m_messages.AddError(QStringLiteral("Main loop forced to stop at %1!").arg(StartName), false);
                throw ESilentAbort();
            }
            SaveManyItem(folder);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    finishRun(breakGuard, failure);
}

// ---- Results -------------------------------------------------------------------------------

QStringList TImpactEngine::CsvLines(TCsvForm form) const
{
    // The view form closes each data line with a semicolon but leaves the heading without one.
    const QString end = form == TCsvForm::View ? QStringLiteral(";") : QString();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(Results.size()) + 2);
    lines << QStringLiteral("Distance;Relation;EntityType;EntityName;UseCount");
    // The start comes first, at distance 0, with an empty relation field and a use count of 1, as
    // it is not part of Results.
    lines << QStringLiteral("0;;%1;%2;1").arg(m_names.TypeLongName(StartType), StartName) + end;
    // All five values go into one arg call, which replaces the markers in a single pass. A name
    // that contains "%1" is therefore left as it is.
    for (const TRelationObj& r : Results)
        lines << QStringLiteral("%1;%2;%3;%4;%5")
                         .arg(QString::number(r.Distance), RelationName(r.Relation),
                              m_names.TypeLongName(r.EntityType), r.EntityName, QString::number(r.UseCount)) +
                     end;
    return lines;
}

QString TImpactEngine::CsvText(TCsvForm form) const
{
    const QStringList lines = CsvLines(form);
    QString out;
    for (const QString& line : lines) {
        out += line;
        // The last line gets its line end too.
        out += CrLf;
    }
    return out;
}

QString TImpactEngine::DirectionSuffix() const
{
    return m_direction == TImpactDirection::Forward ? QStringLiteral("_FWD") : QStringLiteral("_BWD");
}

QString TImpactEngine::ResultFileName(const QString& suffix) const
{
    return FileNameFromEntity(StartName) + QStringLiteral("_Impact") + suffix;
}

QString TImpactEngine::ReplaceExtension(const QString& path, const QString& ext)
{
    // Without a dot in the last path component nothing is cut and ext is simply appended.
    int from = path.size();
    for (int i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        // Stopping at a separator keeps a dot in a folder name from being taken for an extension:
        // "a.b/c" with ".xml" becomes "a.b/c.xml", and "a/b.c.txt" becomes "a/b.c.xml".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QDir::separator())
            break;
        if (c == QLatin1Char('.')) {
            from = i;
            break;
        }
    }
    return path.left(from) + ext;
}

void TImpactEngine::SaveCsvFile(const QString& path) const
{
    WriteTextFile(path, CsvText(TCsvForm::File));
}

void TImpactEngine::RememberSavedFile(const QString& path)
{
    // Stored without its extension, so one remembered path serves both the XML and the CSV form.
    WriteSetting(QString::fromLatin1(Setting::LastSavedImpactFile), ReplaceExtension(path, QString()));
}

QString TImpactEngine::SavedResultsFolder()
{
    // With nothing saved yet the default path ends in Impact, which is treated as a file name, so
    // the folder returned is the documents folder.
    const QString last = ReadSettingDefault(QString::fromLatin1(Setting::LastSavedImpactFile),
                                            DocumentsFolder() + QDir::separator() + QStringLiteral("Impact"));
    return QFileInfo(last).path();
}

void TImpactEngine::SaveResult(const QString& path, bool xml) const
{
    RememberSavedFile(path);
    // The flag alone decides the format; an extension already in path is replaced to match.
    if (xml)
        ImpactDoc.SaveToFile(ReplaceExtension(path, QStringLiteral(".xml")));
    else
        SaveCsvFile(ReplaceExtension(path, QStringLiteral(".csv")));
}

QString TImpactEngine::ClipboardText(int maxRows) const
{
    // The limit applies to the results only, without the heading and the start line. The size is
    // widened to a signed type, so a negative limit refuses everything.
    if (static_cast<qint64>(Results.size()) > maxRows) {
        m_messages.ShowError(QStringLiteral("Result too big for clibboard"), false);
        throw ESilentAbort();
    }
    return CsvText(TCsvForm::File);
}

void TImpactEngine::SaveManyItem(const QString& folder)
{
    // The entity's name becomes one file name, kept whole (a "." in it is not taken for an
    // extension); entities of the run whose names map alike get a counter, and the two files
    // are put in place together or not at all.
    const QString name = m_manyFileNames.Take(FileNameFromEntity(StartName));
    const QString base = QDir(folder).filePath(name + QStringLiteral("_Impact_FWD"));
    // Written directly and not through RememberSavedFile, which would cut the name at a dot that
    // belongs to the entity.
    WriteSetting(QString::fromLatin1(Setting::LastSavedImpactFile), base);
    FileWriter xml(base + QStringLiteral(".xml"));
    xml.Write(ImpactDoc.FileText());
    FileWriter csv(base + QStringLiteral(".csv"));
    csv.Write(CsvText(TCsvForm::File));
    // Both texts are handed to their writers before either is committed, so a failure while
    // writing the second does not leave the first in place alone.
    FileWriter::CommitAll({&xml, &csv});
}
