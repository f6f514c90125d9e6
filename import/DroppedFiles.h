#pragma once

#include <QStringList>

#include <functional>

class QDropEvent;
class QMimeData;

// The local files of a drag, in drop order (other URLs are left out).
QStringList DroppedLocalFiles(const QMimeData* mime);

// For a control that takes dropped files: accepts a drag entering or moving that holds local
// files, and on the drop hands them to deliver. Returns false, leaving the event alone, when
// the drag holds no local file.
bool TakeFileDrop(QDropEvent* e, const std::function<void(const QStringList&)>& deliver);
