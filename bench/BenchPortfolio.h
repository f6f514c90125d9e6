#pragma once

#include <QString>

class Engine;
class TDM_BDE;

// What the window benchmarks share: a repository of a small portfolio repeated to the size
// asked, made once in a work directory and reused, and the peak memory of the process.
namespace BenchPortfolio {
// The peak resident memory so far, in MB.
long PeakRssMb();
// Rows of a small portfolio repeated: programs calling programs, copybooks, fields; the
// secondary indexes are made after the rows.
void Fill(Engine& db, int rows);
// Drops the secondary indexes of the relation table (all but the unique AutoHash_I): the rows
// go in first and the indexes are made after them, as an import does.
void DropSecondaryIndexes(Engine& db);
void CreateSecondaryIndexes(Engine& db);
// Opens the repository dir/repo, building it with the creation script beside the program and
// Fill when it does not exist yet (then says how long that took). measured: let the engine
// measure the indexes after building, as an import does. Returns the repository directory.
QString Open(TDM_BDE& dm, const QString& work, int rows, bool measured);
} // namespace BenchPortfolio
