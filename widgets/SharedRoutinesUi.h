#pragma once

#include <QCursor>
#include <QFont>
#include <QString>

class QWidget;
class QTableView;

// The window routines of the shared routines: they need the widget toolkit, so they live in
// the user-interface layer.

// Pixel width of text in font, plus four times the frame width of the style.
int TextWidth(const QString& text, const QFont& font);
// Keeps a window on the desktop's work area.
void FitFormToWorkArea(QWidget* form);
// Moves a window placed by a rule (below a button, at the mouse, centred on its owner) so that
// all of it lies on the work area of the screen it is placed on, as far as it fits there: a
// window too wide for the room left of its anchor is never shown partly off the screen.
void KeepOnWorkArea(QWidget* window);
// Makes a grid's visible columns fill its client width.
bool FitGridColumns(QTableView* grid);
// Lays out the form's marked buttons (dynamic property "Tag" above 0) in rows.
void ArrangeButtons(QWidget* form);
void ArrangeButtonsRight(QWidget* form, QWidget* panel = nullptr);
// The wait and busy cursors stand in for the animated cursors of the resources.
QCursor LoadAnimatedCursor(const QString& resourceName);
// The animated cursors of the screen slots 1 to 4 (slot 0: the arrow).
QCursor ScreenCursor(int slot);
