/*
 * Lets a button and a panel take dropped local files. Both widgets forward their Qt drag events to
 * a shared helper base, which accepts an entering drag when a handler is set and at least one
 * local path is carried. A drop then passes the paths to the handler, or falls back to the base
 * widget's own handling.
 */
#include "DropTargets.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

QStringList DropFilesTarget::LocalPaths(const QDropEvent* e)
{
    QStringList paths;
    if (!e->mimeData() || !e->mimeData()->hasUrls())
        return paths;
    // Other URLs are skipped: one file: and one http: URL give one path.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

void DropFilesTarget::HandleDragEnter(QDragEnterEvent* e) const
{
    if (OnWMDropFileMessage && !LocalPaths(e).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

bool DropFilesTarget::HandleDrop(QObject* sender, QDropEvent* e) const
{
    if (!OnWMDropFileMessage)
        return false;
    const QStringList paths = LocalPaths(e);
    if (paths.isEmpty())
        return false;
    e->acceptProposedAction();
    OnWMDropFileMessage(sender, paths);
    return true;
}

void TBitBtnWM_Drop::dragEnterEvent(QDragEnterEvent* e)
{
    HandleDragEnter(e);
}

void TBitBtnWM_Drop::dragMoveEvent(QDragMoveEvent* e)
{
    // Qt sends moves only after an accepted enter, so the paths are not checked again.
    if (OnWMDropFileMessage)
        e->acceptProposedAction();
    else
        QPushButton::dragMoveEvent(e);
}

void TBitBtnWM_Drop::dropEvent(QDropEvent* e)
{
    if (!HandleDrop(this, e))
        QPushButton::dropEvent(e);
}

TPanelWM_Drop::TPanelWM_Drop(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

void TPanelWM_Drop::dragEnterEvent(QDragEnterEvent* e)
{
    HandleDragEnter(e);
}

void TPanelWM_Drop::dragMoveEvent(QDragMoveEvent* e)
{
    if (OnWMDropFileMessage)
        e->acceptProposedAction();
    else
        QFrame::dragMoveEvent(e);
}

void TPanelWM_Drop::dropEvent(QDropEvent* e)
{
    if (!HandleDrop(this, e))
        QFrame::dropEvent(e);
}
