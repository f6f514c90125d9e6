#pragma once

#include <QString>

// The scratch files of a run in the temporary directory (the sort runs and the derived
// relations of an import, the command line's throw-away settings folder) carry the id of the
// process that made them. A run that is killed cannot remove its own; the next run of either
// program removes those whose process is gone.

// A fresh name "~xxxxxxxx-PID.ext" in the temporary directory, for a file this process removes
// when done with it (extension with its dot: ".run", ".txt").
QString OwnedTempFileName(const QString& extension);
// The template of a QTemporaryDir for this process: "<temp>/<prefix>-PID-XXXXXX".
QString OwnedTempDirTemplate(const QString& prefix);
// True while a process of that id runs (also one of another user).
bool ProcessIsRunning(qint64 pid);
// Removes from the temporary directory the scratch files and settings folders made by
// processes that are gone; returns how many it removed.
int RemoveStaleTempFiles();
