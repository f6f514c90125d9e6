/*
 * Collects the local paths from a drop event's URLs in their order, passing over URLs that are not
 * local files.
 */
#include "widgets/DropTargets.h"

#include <QMimeData>
#include <QUrl>

QStringList DroppedLocalPaths(const QDropEvent* e)
{
    QStringList paths;
    if (!e->mimeData() || !e->mimeData()->hasUrls())
        return paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}
