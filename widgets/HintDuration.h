#pragma once

#include <QObject>

// Keeps every hint (tool tip) of the program visible for a fixed time unless a control asks
// for its own: installed on the application, it gives each control that has no duration of
// its own this one before its first hint shows.
class THintDuration : public QObject
{
    Q_OBJECT

public:
    explicit THintDuration(int milliseconds, QObject* parent = nullptr) : QObject(parent), m_ms(milliseconds)
    {
    }
    int Milliseconds() const { return m_ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_ms;
};
