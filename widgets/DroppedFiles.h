#pragma once

#include <QStringList>

#include <functional>

class QDropEvent;

// For a component that tells its window of dropped files by a signal: accepts a drag entering
// or moving that holds local files, and on the drop hands them to deliver. Returns false,
// leaving the event alone, when the drag holds no local file.
bool TakeFileDrop(QDropEvent* e, const std::function<void(const QStringList&)>& deliver);
