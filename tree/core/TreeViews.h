#pragma once

#include "tree/core/ViewFilters.h"

#include <QString>

class Engine;

// The views: one per layer of the repository (the types marked isLayer1 .. isLayer4 of
// Types_LDB) and the combined view of everything.

// The layer digit of a view action: its name with everything up to and including
// "ActSubset" removed ("ActSubset2" -> "2"); empty for ActSubsetAll, the combined view.
QString LayerDigitOfAction(const QString& actionName);

// The four fragments of a layer's view; all empty for an empty digit (the combined view).
// The type lists take the layer's source types that own a relation kind and all its target
// types; the relation list takes the relations used between them. Raises EDatabaseError.
TViewFilters ComputeViewFilters(Engine& db, const QString& layerDigit);
// The same into filters, which are emptied first and filled fragment by fragment: those
// computed before a database error stay.
void ComputeViewFilters(Engine& db, const QString& layerDigit, TViewFilters& filters);
