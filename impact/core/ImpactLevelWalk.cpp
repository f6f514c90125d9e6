// The complete impact walk: breadth-first, one level of entities at a time, each level's rows
// read in one batch. An entity is reached first at its shortest distance; its element stands
// under the entity that reached it first, and every further relation that reaches an entity
// met before is a reference under the entity it comes from. The document is written once the
// walk is over, since an element's place depends on the whole walk.
#include "base/MessageSink.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "impact/core/ImpactEngine.h"

#include <algorithm>
#include <exception>
#include <optional>

void TImpactEngine::checkStep()
{
    if (StopRequested) {
        const QString text = QStringLiteral("Forced to stop at %1 records!").arg(Results.size());
        if (m_direction == TImpactDirection::Backward)
            m_messages.ShowError(text, false);
        else
            m_messages.AddError(text, false);
        throw ESilentAbort();
    }
    if (static_cast<qint64>(Results.size()) >= MaxImpactSize) {
        m_messages.ShowError(QStringLiteral("More than %1 result records(%2)!")
                                 .arg(QString::number(MaxImpactSize), QString::number(Results.size())),
                             false);
        throw ESilentAbort();
    }
}

void TImpactEngine::walkLevels(const TRelationObj& start)
{
    m_childEnd.clear();
    m_referenceEnd.clear();
    m_references.clear();
    std::exception_ptr failure;
    try {
        readLevels(start);
    } catch (...) {
        failure = std::current_exception();
    }
    // What was read is written whatever ended the walk.
    for (const int met : m_references)
        ++NodeKeys[static_cast<size_t>(met)].Count;
    int id = 0;
    if (!m_childEnd.empty()) {
        numberElements(0, id);
        writeElements(0, 0, !failure); // a walk that did not end keeps every Count and Id
    }
    m_elementCount = id;
    std::vector<size_t>().swap(m_childEnd);
    std::vector<size_t>().swap(m_referenceEnd);
    std::vector<int>().swap(m_references);
    std::vector<TImpactStepEntity>().swap(m_levelEntities);
    std::vector<size_t>().swap(m_levelEnds);
    if (failure)
        std::rethrow_exception(failure);
}

void TImpactEngine::readLevels(const TRelationObj& start)
{
    // A level's rows are read in batches of this many entities, so that the rows held at once
    // stay few and a statement for many entities stays of a size any engine takes.
    constexpr size_t BatchEntities = 1024;
    std::vector<TImpactRow>& rows = m_stepRows;
    std::vector<int> revisits;
    // The entities of a level: the start, then the results the level before reached first.
    size_t levelBegin = 0;
    size_t levelEnd = 0;
    for (int distance = 0; distance < MaxLevel; ++distance) {
        if (distance > 0 && levelBegin == levelEnd)
            break;
        const size_t count = distance == 0 ? 1 : levelEnd - levelBegin;
        const size_t nextBegin = Results.size();
        std::optional<SubProgressScope> progress;
        if (distance > 0)
            progress.emplace(m_progress, static_cast<int>(count), m_stepCaption);
        for (size_t batch = 0; batch < count; batch += BatchEntities) {
            const size_t batchEnd = std::min(count, batch + BatchEntities);
            checkStep();
            m_levelEntities.clear();
            if (distance == 0) {
                m_levelEntities.push_back({start.EntityType, &start.EntityName});
            } else {
                for (size_t i = levelBegin + batch; i < levelBegin + batchEnd; ++i)
                    m_levelEntities.push_back({Results[i].EntityType, &Results[i].EntityName});
            }
            // The names pointed to stay where they are until every row of the batch is read.
            rows.clear();
            m_levelEnds.clear();
            m_rows.FetchLevel(m_levelEntities, rows, m_levelEnds);
            m_levelEntities.clear();
            if (distance == 0 && !rows.empty())
                progress.emplace(m_progress, 1, m_stepCaption); // none for a start without rows

            size_t from = 0;
            for (size_t k = 0; k < batchEnd - batch; ++k) {
                if (k > 0)
                    checkStep();
                if (progress)
                    m_progress.StepSubProgress();
                const size_t firstChild = Results.size();
                revisits.clear();
                const size_t to = k < m_levelEnds.size() ? m_levelEnds[k] : from;
                for (size_t r = from; r < to; ++r) {
                    TImpactRow& row = rows[r];
                    const int seen = SeenKeys.Find(row.Relation, row.EntityType, row.EntityName);
                    if (seen < 0) {
                        addResult(row, distance);
                    } else {
                        ++Results[static_cast<size_t>(seen)].UseCount;
                        // A second row to an entity this one reached first is the same relation.
                        if (static_cast<size_t>(seen) < firstChild)
                            revisits.push_back(seen);
                    }
                }
                from = to;
                if (revisits.size() > 1)
                    orderRevisits(revisits);
                m_references.insert(m_references.end(), revisits.begin(), revisits.end());
                m_childEnd.push_back(Results.size());
                m_referenceEnd.push_back(m_references.size());
            }
            rows.clear();
        }
        levelBegin = nextBegin;
        levelEnd = Results.size();
    }
}

// The entities walked are the start (0) and then the results in their order (result i is
// walked entity i + 1), as far as the walk went.
void TImpactEngine::numberElements(size_t walked, int& id)
{
    const size_t end = m_childEnd[walked];
    for (size_t i = childrenBegin(walked); i < end; ++i) {
        NodeKeys[i].Id = ++id;
        if (i + 1 < m_childEnd.size())
            numberElements(i + 1, id);
    }
}

void TImpactEngine::writeElements(size_t walked, int distance, bool cleanUp)
{
    const int groupLevel = 2 * distance + 2;
    const size_t first = childrenBegin(walked);
    const size_t end = m_childEnd[walked];
    for (size_t i = first; i < end; ++i) {
        const TRelationObj& child = Results[i];
        if (i == first || Results[i - 1].Relation != child.Relation)
            m_texts.AddRelation(child.Relation, groupLevel);
        // The counts are known: each element gets its text at once, the one the clean-up would
        // leave. What only the clean-up can tell (a quote in the texts, a type name with blanks)
        // is left to it, as in the depth-first walk.
        TImpactElement& element = NodeKeys[i];
        element.Plain = false;
        const bool quoted = holdsQuote(child);
        if (cleanUp && !quoted && element.Count == 1 && m_texts.TypeOf(child.EntityType).Unbroken) {
            element.Token =
                m_texts.AddFinal(child.EntityType, child.EntityName, child.Distance, groupLevel + 1);
        } else {
            element.Token = m_texts.AddElement(child.EntityType, element.Id, child.EntityName, element.Count,
                                               child.Distance, groupLevel + 1);
            if (cleanUp && (quoted || element.Count == 1))
                m_countTokens.push_back(element.Token);
        }
        if (i + 1 < m_childEnd.size())
            writeElements(i + 1, distance + 1, cleanUp);
    }
    bool grouped = false;
    int relationOfLastGroup = 0;
    const size_t referencesEnd = m_referenceEnd[walked];
    for (size_t k = referencesBegin(walked); k < referencesEnd; ++k) {
        const int object = m_references[k];
        const TRelationObj& met = Results[static_cast<size_t>(object)];
        if (!grouped || relationOfLastGroup != met.Relation) {
            m_texts.AddRelation(met.Relation, groupLevel);
            relationOfLastGroup = met.Relation;
            grouped = true;
        }
        const int token =
            m_texts.AddReference(met.EntityType, met.EntityName, NodeKeys[static_cast<size_t>(object)].Id,
                                 distance + 1, groupLevel + 1);
        if (holdsQuote(met))
            m_countTokens.push_back(token);
    }
}
