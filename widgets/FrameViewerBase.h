#pragma once

#include <QDateTime>
#include <QFont>
#include <QFrame>
#include <QString>

class MessageSink;

// The base of the viewer frames: the shown file, its modification time when it was loaded,
// the font, and an optional status bar for the frame's messages.
class TFrameViewerBase : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameViewerBase(QWidget* parent = nullptr) : QFrame(parent) {}

    QString FileName;                  // the shown file's full path
    MessageSink* StatusLink = nullptr; // may stay unset
    QFont ViewerFont;
    QDateTime FileTime; // invalid when the file did not exist

    virtual void SetViewerFont(const QFont& font) { ViewerFont = font; }
    virtual void PrintContent() {}
};
