#pragma once

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QPushButton>
#include <QStringList>
#include <functional>

// Handler of files dropped on a control: the control and the local paths dropped, in order.
using DropFilesHandler = std::function<void(QObject* sender, const QStringList& paths)>;

// The local file paths a drag carries; empty when it carries none.
QStringList DroppedLocalPaths(const QDropEvent* e);

// A control on which files can be dropped once its window called setAcceptDrops(true): while
// OnWMDropFileMessage is set, drags of local files are accepted and the dropped paths go to
// it; otherwise the control's own handling runs.
template <class Control> class DropFilesTarget : public Control
{
public:
    using Control::Control;

    DropFilesHandler OnWMDropFileMessage;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (OnWMDropFileMessage && !DroppedLocalPaths(e).isEmpty())
            e->acceptProposedAction();
        else
            Control::dragEnterEvent(e);
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (OnWMDropFileMessage)
            e->acceptProposedAction();
        else
            Control::dragMoveEvent(e);
    }
    void dropEvent(QDropEvent* e) override
    {
        const QStringList paths = OnWMDropFileMessage ? DroppedLocalPaths(e) : QStringList();
        if (paths.isEmpty()) {
            Control::dropEvent(e);
            return;
        }
        e->acceptProposedAction();
        OnWMDropFileMessage(this, paths);
    }
};

// The drop-target button.
class TBitBtnWM_Drop : public DropFilesTarget<QPushButton>
{
    Q_OBJECT

public:
    explicit TBitBtnWM_Drop(QWidget* parent = nullptr) : DropFilesTarget(parent) {}
    explicit TBitBtnWM_Drop(const QString& text, QWidget* parent = nullptr) : DropFilesTarget(text, parent) {}
};

// The drop-target panel.
class TPanelWM_Drop : public DropFilesTarget<QFrame>
{
    Q_OBJECT

public:
    explicit TPanelWM_Drop(QWidget* parent = nullptr) : DropFilesTarget(parent)
    {
        setFrameShape(QFrame::StyledPanel);
    }
};
