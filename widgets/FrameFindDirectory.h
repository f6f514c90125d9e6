#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class MessageSink;
class QLabel;
class QLineEdit;
class QToolButton;

// A directory picker: a caption, an edit with the directory and a browse button; a file or
// directory dropped on it stands for its directory. Its messages go to StatusLink when set.
class TFrameFindDirectory : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameFindDirectory(QWidget* parent = nullptr);

    QLabel* LabelCaption = nullptr;
    QLineEdit* Edit = nullptr;
    QToolButton* SpeedButton = nullptr;

    // The edit's text with a trailing separator, or empty.
    QString GetDirectory() const;
    // Where browsing starts while the edit is empty (made when it does not exist).
    QString DefaultDir;
    std::function<void()> OnDirChanging;
    std::function<void()> OnDirChanged;
    MessageSink* StatusLink = nullptr;
    void AcceptDrops(bool on) { setAcceptDrops(on); }

    // The browse dialog. A cancel reports "Directorry selection cancelled " and raises
    // ESilentAbort.
    void Browse();
    // Leaving the edit after a change: a directory that does not exist is reported and
    // browsed for.
    void EditExit();
    // One dropped item: a file stands for its directory.
    void DropItems(const QStringList& paths);

    static QString CancelledMessage() { return QStringLiteral("Directorry selection cancelled "); }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void take(const QString& dir);
    bool m_changed = false;
};
