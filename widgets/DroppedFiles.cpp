/*
 * Accepts any drag event that carries local files, but calls deliver only for the drop itself.
 */
#include "widgets/DroppedFiles.h"

#include "widgets/DropTargets.h"

bool TakeFileDrop(QDropEvent* e, const std::function<void(const QStringList&)>& deliver)
{
    const QStringList files = DroppedLocalPaths(e);
    if (files.isEmpty())
        return false;
    e->acceptProposedAction();
    if (e->type() == QEvent::Drop)
        deliver(files);
    return true;
}
