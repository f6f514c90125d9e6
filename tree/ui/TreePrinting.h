#pragma once

#include "tree/core/PrintTreeWalk.h"

#include <QString>
#include <functional>
#include <vector>

class ProgressSink;
class QAbstractItemModel;
class QModelIndex;
class QTreeView;
class QWidget;

// Printing of a tree view: the snapshot of what the control shows (printer, preview or
// clipboard) and the walk report of all its nodes (printer or preview). Works on any tree
// view; the state image of a node comes from the function given (none: every node 0).
class TTreePrinting
{
public:
    using StateOf = std::function<int(const QModelIndex&)>;
    enum class Target
    {
        Printer,
        Preview,
        Clipboard
    };

    // Every node of the model in display order, collapsed ones too: level, state, caption.
    static std::vector<TWalkNode> WalkNodes(const QAbstractItemModel& model, const StateOf& state = {});

    // PrintSnapshot: the control painted as it is shown.
    static void PrintSnapshot(QTreeView* view, Target target, QWidget* parent);

    // PrintTreeWalk: runs the walk over the view's nodes with the progress sink, then prints
    // or previews the report titled after the repository directory. Nothing for an empty
    // tree; a confirmed break raises ESilentAbort before anything is printed. The walk keeps
    // its matrix until the next one.
    static void PrintTreeWalk(QTreeView* view, bool preview, TPrintTreeWalk& walk, ProgressSink& progress,
                              const QString& databasePath, const StateOf& state, QWidget* parent);
};
