#pragma once

#include <QString>

class TRelationTree;

// The saved tree file: one line per node in display order, as many tab characters as the
// node's level, the caption and CR LF. Nothing but the captions and the nesting is kept, so a
// loaded tree has no records and none of its nodes can be opened.
class TTreeFile
{
public:
    // "lotusz.txt" in the process's current directory.
    static QString DefaultPath();

    // Writes the tree, replacing any earlier file. Raises EQuorvaneError naming the file when
    // it cannot be written.
    static void Save(const TRelationTree& tree, const QString& path);

    // Replaces the tree by the file's nodes. A file that cannot be read raises EQuorvaneError
    // before anything is removed. A line more than one level deeper than the node before it
    // raises InvalidLevelMessage; the nodes read before it stay. Returns the nodes added.
    static int Load(TRelationTree& tree, const QString& path);

    static QString InvalidLevelMessage(int level, const QString& caption);
};
