#pragma once

#include "import/core/RelationInserter.h"

#include <functional>

class MessageSink;
class TDM_BDE;

// Adds one relation given by the words of a relation file line (type and relation words,
// entity names, a description) through InsertRelation: words the repository does not know
// get their codes and code table rows from the import's own code step, and the labels are
// applied afterwards as after an import, so that the repository ends as an import of the same
// line leaves it.
class RelationAdder
{
public:
    enum class Result
    {
        Inserted,
        Exists,     // the repository holds the relation (same AutoHash): nothing was written
        MissingName // the source or the target name is empty: nothing was written
    };

    // messages: where the label step reports new labels and InsertRelation an unexpected
    // failure; may be null.
    RelationAdder(TDM_BDE& dm, MessageSink* messages);

    // Words are trimmed and upper-cased, names and the description trimmed. Raises
    // EQuorvaneError for an empty type or relation word and for a field holding a line break,
    // a ";" or a NUL (RelationFile::UnstorableCharacterMessage), EDatabaseError for a storage
    // failure.
    Result Add(const RelationRecord& words);

    // The steps of Add, which all go in one transaction: a failure or a kill between them
    // leaves nothing of the relation behind.
    enum class Step
    {
        Codes,         // the codes of the words, new ones with their code table rows
        Row,           // the relation row
        MissingLabels, // the label rows of new words
        Labels         // the labels applied to the code tables
    };
    // For tests: work done after each step.
    void SetAfterStep(std::function<void(Step)> work) { m_afterStep = std::move(work); }

private:
    void reloadNames();
    void stepDone(Step step) const
    {
        if (m_afterStep)
            m_afterStep(step);
    }

    TDM_BDE& m_dm;
    MessageSink* m_messages;
    std::function<void(Step)> m_afterStep;
};
