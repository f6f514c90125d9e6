#pragma once

#include <QString>

class QTextStream;

// The include expander of scripts: "#include name" and "input name;" lines are replaced by
// the named files.

// Copies fileName into out, expanding "#include name" and "input name;" lines recursively.
// Returns the number of lines written. Raises EQuorvaneError.
int ExpandIncludes(const QString& fileName, QTextStream& out, int level);
