#pragma once

#include "import/core/RelationDiff.h"
#include "tree/core/RelationTree.h"

#include <optional>

class TDM_BDE;

// The stored row of the open repository that a relation named by its words (type and relation
// short names, names) stands for; none when the repository does not hold it.
std::optional<TRelationRow> FindRelationByWords(TDM_BDE& dm, const DiffRelation& words);
