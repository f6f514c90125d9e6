#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's action list: every command with its caption, category and shortcut,
// shared by the menus and the buttons. An action's category is its dynamic property
// "Category"; its hint is the property "Hint" (also its tool tip and status tip).
//
// Commands whose subsystem has not attached a handler yet are disabled; a subsystem enables
// its actions when it connects them.
class TMainActions : public QObject
{
    Q_OBJECT

public:
    struct Def
    {
        const char* name;
        const char* caption;
        const char* category;
        const char* shortcut; // QKeySequence text, empty for none
        bool visible = true;
        bool checkable = false;
        bool checked = false;
    };
    // The table, in the order of the action list.
    static const QList<Def>& Table();

    // Creates the actions as children of owner (so that their shortcuts work in it).
    explicit TMainActions(QWidget* owner);

    QAction* action(const QString& name) const;
    QAction* operator[](const QString& name) const { return action(name); }
    const QList<QAction*>& all() const { return m_actions; }

    static QString Category(const QAction* a);
    static QString Hint(const QAction* a);
    static void SetHint(QAction* a, const QString& hint);

    // Menu layouts: action names in order, "-" for a separator.
    static QList<QPair<QString, QStringList>> MainMenuLayout();
    static QStringList TreePopupLayout();
    static QStringList ViewerPopupLayout();

    // Fills the menu bar with the main menu. The "Print" item of the print menu is hidden
    // while its action stays available.
    void BuildMainMenu(QMenuBar* bar) const;
    QMenu* BuildTreePopup(QWidget* parent) const;
    QMenu* BuildViewerPopup(QWidget* parent) const;

private:
    void fill(QMenu* menu, const QStringList& layout) const;

    QList<QAction*> m_actions;
    QHash<QString, QAction*> m_byName;
};
