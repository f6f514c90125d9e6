#pragma once

#include "impact/core/ImpactEngine.h"

#include <functional>

class Engine;
class Query;

// The filter lists of the impact window: "label=code" items, each checked.
// The types by long name, the types without one left out.
QList<TCheckItem> ImpactTypeItems(Engine& db);
// The relations by long name (forwards) or reverse name (backwards), those without one left out.
QList<TCheckItem> ImpactRelationItems(Engine& db, bool forward);

// The several-entities run: the rows of one forward relation group of the tree, on rows (the
// data module's forward query), with the view's target type restriction, by target type and
// name.
void OpenForwardGroupRows(Query& rows, int sourceType, const QString& sourceName, int relation,
                          const QString& targetTypeFilter);
// One checked item per row of the open rows that accepted says yes to (given the row's
// AutoKey as text): "type long name=target name", with the target's type code.
QList<TSelectedEntity> SelectedEntitiesOf(Query& rows, TImpactNames& names,
                                          const std::function<bool(const QString& autoKey)>& accepted);
