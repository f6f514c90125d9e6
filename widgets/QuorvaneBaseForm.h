#pragma once

#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QVBoxLayout;
class TMyStatusBar;

// The base of the program's windows: a content area for the window's own controls and the
// message status bar MyStB, along the bottom edge or, when the per-user setting
// StatusBarOnPageTop says so, along the top. The window sees key strokes before its
// controls and keeps the CtrlDown and ShiftDown flags.
//
// A derived window puts its controls into ContentWidget() (give it a layout); a menu bar
// goes to MainLayout()->setMenuBar().
class TfrmQuorvaneBaseForm : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmQuorvaneBaseForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~TfrmQuorvaneBaseForm() override;

    TMyStatusBar* MyStB = nullptr;

    QWidget* ContentWidget() const { return m_content; }
    QVBoxLayout* MainLayout() const { return m_layout; }

    // Places MyStB along the top (true) or the bottom edge.
    void PlaceStatusBar(bool onTop);
    bool StatusBarOnTop() const { return m_barOnTop; }

    bool CtrlDown() const { return m_ctrlDown; }
    bool ShiftDown() const { return m_shiftDown; }

    // The per-user setting in which the window keeps its bounds ("left,top,width,height"):
    // stored whenever it hides, applied whenever it shows. Empty: the window keeps none.
    void SetBoundsSetting(const QString& name) { m_boundsSetting = name; }
    QString BoundsSetting() const { return m_boundsSetting; }
    // Applies the kept bounds, kept on the desktop's work area; false when none are kept.
    bool RestoreBounds();
    void StoreBounds() const;

    void setVisible(bool visible) override;

protected:
    // Whether the window's present bounds are its own to keep (a window that borrows another
    // window's bounds for a while says no then).
    virtual bool KeepsBounds() const { return true; }
    // Key preview: called for every key stroke meant for this window or one of its controls,
    // before the control sees it. Return true to consume the key.
    virtual bool FormKeyDown(QKeyEvent* e);
    virtual bool FormKeyUp(QKeyEvent* e);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Esc does not close a window of the program; a window that wants that handles it.
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString m_boundsSetting;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    bool m_barOnTop = false;
    bool m_ctrlDown = false;
    bool m_shiftDown = false;
    // The key event being passed up from a control to its parents, seen once.
    const QEvent* m_lastKeyEvent = nullptr;
    QPointer<QObject> m_lastKeyReceiver;
};
