/*
 * Picks the local files out of a drag and gives a control one call for its enter, move and drop
 * events.
 */
#include "DroppedFiles.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

QStringList DroppedLocalFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

bool TakeFileDrop(QDropEvent* e, const std::function<void(const QStringList&)>& deliver)
{
    const QStringList files = DroppedLocalFiles(e->mimeData());
    if (files.isEmpty())
        return false;
    // Qt sends the drop only if the drag was accepted before, so enter and move are accepted too,
    // without delivering.
    e->acceptProposedAction();
    if (e->type() == QEvent::Drop)
        deliver(files);
    return true;
}
