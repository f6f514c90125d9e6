#pragma once

#include <QFrame>
#include <QHash>
#include <functional>

class TDBGridWithDrag;
class QToolButton;

// The button bar that moves through the rows of a grid and edits them: first, prior, next,
// last, insert, delete, edit, post, cancel, refresh. The owner shows the buttons it wants and
// may run its own handling before a button's ordinary action (BeforeAction); a handler that
// ends with ESilentAbort replaces the ordinary action. Inserting and deleting a row depend on
// the data behind the grid, so the owner supplies them.
class TDBNavigator : public QFrame
{
    Q_OBJECT

public:
    enum Button
    {
        First,
        Prior,
        Next,
        Last,
        Insert,
        Delete,
        Edit,
        Post,
        Cancel,
        Refresh
    };
    static constexpr int ButtonCount = Refresh + 1;

    explicit TDBNavigator(TDBGridWithDrag* grid, QWidget* parent = nullptr);

    void SetVisibleButtons(const QList<Button>& buttons);
    bool ButtonVisible(Button b) const;
    QToolButton* ButtonOf(Button b) const;
    // Runs a button as a click does.
    void Click(Button b);

    std::function<void(Button)> BeforeAction;
    std::function<void()> InsertRow; // ordinary insert
    std::function<void(int row)>
        DeleteRow;                     // ordinary delete of the current (source) row, after "Delete record?"
    std::function<void()> RefreshRows; // ordinary refresh

    static QString ButtonName(Button b);

signals:
    void Clicked(TDBNavigator::Button b);

private:
    void ordinary(Button b);
    void moveTo(int row);
    QWidget* openEditor() const;

    TDBGridWithDrag* m_grid;
    QHash<int, QToolButton*> m_buttons;
};
