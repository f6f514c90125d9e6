#pragma once

#include <QObject>
#include <QStringList>

// A non-visual owner of a list of text lines, such as a default configuration file or a
// set of index statements kept with a window.
class TStringListHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList StringList READ StringList WRITE SetStringList)
    Q_PROPERTY(bool SaveObjects READ SaveObjects WRITE SetSaveObjects)

public:
    explicit TStringListHolder(QObject* parent = nullptr) : QObject(parent) {}

    const QStringList& StringList() const { return m_lines; }
    // Copies the lines.
    void SetStringList(const QStringList& lines) { m_lines = lines; }
    bool SaveObjects() const { return m_saveObjects; }
    void SetSaveObjects(bool on) { m_saveObjects = on; }

    int Count() const { return static_cast<int>(m_lines.size()); }
    // Line i; empty text outside the list.
    QString Line(int i) const { return m_lines.value(i); }

private:
    QStringList m_lines;
    bool m_saveObjects = false;
};
