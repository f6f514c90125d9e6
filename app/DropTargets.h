#pragma once

#include <QFrame>
#include <QPushButton>
#include <QStringList>
#include <functional>

class QDragEnterEvent;
class QDropEvent;

// Handler of files dropped on a control: the control and the local paths dropped, in order.
using DropFilesHandler = std::function<void(QObject* sender, const QStringList& paths)>;

// Shared by the drop-target controls: accepts drags of local files while a handler is set,
// and hands the dropped paths to it.
class DropFilesTarget
{
public:
    DropFilesHandler OnWMDropFileMessage;

    // The local file paths a drag carries; empty when it carries none.
    static QStringList LocalPaths(const QDropEvent* e);

protected:
    void HandleDragEnter(QDragEnterEvent* e) const;
    // True when the handler took the drop.
    bool HandleDrop(QObject* sender, QDropEvent* e) const;
};

// A button on which files can be dropped once its window called setAcceptDrops(true).
class TBitBtnWM_Drop : public QPushButton, public DropFilesTarget
{
    Q_OBJECT

public:
    explicit TBitBtnWM_Drop(QWidget* parent = nullptr) : QPushButton(parent) {}
    explicit TBitBtnWM_Drop(const QString& text, QWidget* parent = nullptr) : QPushButton(text, parent) {}

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

// A panel on which files can be dropped once its window called setAcceptDrops(true).
class TPanelWM_Drop : public QFrame, public DropFilesTarget
{
    Q_OBJECT

public:
    explicit TPanelWM_Drop(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};
