#pragma once

#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactRepository.h"
#include "impact/ui/ImpactRunDialogs.h"
#include "widgets/QuorvaneBaseForm.h"

#include <QPoint>
#include <functional>
#include <memory>

class QAction;
class QGraphicsSvgItem;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TDM_BDE;
class TFrameSimpleViewer;
class TImpactPictureView;

// The impact analysis window: the direction, the maximum level and the filters of a run
// from one entity, the run with its stop button, and the result as XML, as CSV lines, as a
// tree and as a picture, to save or copy. It lives as long as the program; its engine state
// and its type list persist between openings. For the several-entities run it holds the
// list of entities to analyse forwards, each into its two files.
//
// The window part of the opening is here; which node and entity it opens for is the main
// window's (it calls OpenImpactWindow).
class TfrmImpactAnalysis : public TfrmQuorvaneBaseForm, public TImpactRunDialogs
{
    Q_OBJECT

public:
    TfrmImpactAnalysis(TDM_BDE& dm, ProgressSink& progress, QWidget* parent = nullptr);
    ~TfrmImpactAnalysis() override;

    TImpactEngine& ImpactEngine() { return *m_engine; }
    // Where "Save cancelled!" goes (the main window's status bar); nullptr: this window's.
    void SetMainMessages(MessageSink* messages);
    // Around a run: the main window is minimised before and restored after.
    std::function<void()> BeforeRun;
    std::function<void()> AfterRun;
    // Prints or previews the result tree (the tree's walk report); unset: the buttons are hidden.
    std::function<void(QTreeWidget*, bool preview)> PrintTree;

    // Opens modally for the entity, its top-left corner at the screen point; several: the
    // list of SetSelectedEntities is analysed forwards, each into its files.
    int OpenImpactWindow(bool several, int startType, const QString& startName, const QPoint& at);
    // The entities of the several-entities run ("type long name=name", the type code).
    void SetSelectedEntities(const QList<TSelectedEntity>& entities);
    QList<TSelectedEntity> SelectedEntities() const;
    void FillCheckLists(bool forward);

    // ---- Commands --------------------------------------------------------------------------
    void ActStartAnalExecute();
    void SaveResult();
    void CopyResultToClipboard();
    void ActSelectAllExecute();
    void ActUnselectAllExecute();
    void ActReverseSelectExecute();
    void BuildImpactTree();

    // ---- TImpactRunView --------------------------------------------------------------------
    void BeginRun(TImpactEngine& engine) override;
    void PlaceProgress(TImpactEngine& engine) override;
    void ShowResults(TImpactEngine& engine) override;
    void EndRun(TImpactEngine& engine) override;
    void BeginManyRun(TImpactEngine& engine) override;
    void ItemAnalysed(TImpactEngine& engine, int item) override;

    // The height of every item of the type and relation lists: that of the text "Wg" in the
    // relation list's font, measured when the window is made.
    int ItemHeight = 0;

    // ---- Controls --------------------------------------------------------------------------
    QGroupBox* GBImpactAnal = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* UpDownImpactLevels = nullptr; // the "Max. level" edit with its up-down
    QRadioButton* RadioButtonBWD = nullptr;
    QRadioButton* RadioButtonFWD = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* BtnStart = nullptr;
    QPushButton* BtnSaveToFile = nullptr;
    QPushButton* BtnClipBoard = nullptr;
    QPushButton* BtnStop = nullptr;
    QTabWidget* PageControlImpactOutput = nullptr;
    QWidget* TabSheetRelationsAndTypes = nullptr;
    QWidget* TabSheetXML = nullptr;
    QWidget* TabSheetCSV = nullptr;
    QWidget* TabSheetTreeView = nullptr;
    QWidget* TabSheetPicture = nullptr;
    QGroupBox* GroupBoxTypes = nullptr;
    QListWidget* CheckListBoxTypes = nullptr;
    QGroupBox* GroupBoxRelations = nullptr;
    QListWidget* CheckListBoxRelations = nullptr;
    QGroupBox* GroupBoxSelectForImpactAnalyse = nullptr;
    QListWidget* CheckListBoxSelectForImpactAnalyse = nullptr;
    TFrameSimpleViewer* FrameSimpleViewerXML = nullptr;
    TFrameSimpleViewer* FrameSimpleViewerCSV = nullptr;
    // The text a result view shows, lines joined by "\n".
    static QString ViewText(const TFrameSimpleViewer* view);
    QWidget* PanelTreeView = nullptr;
    QPushButton* BitBtnPrintTree = nullptr;
    QPushButton* BitBtnPreViewTree = nullptr;
    QTreeWidget* TreeViewImpact = nullptr;
    TImpactPictureView* PictureView = nullptr;
    QPushButton* BtnFitPicture = nullptr;
    QLabel* LabelPicture = nullptr;
    QMenu* PopupMenuCheckListBox = nullptr;

    QAction* ActStartAnal = nullptr;
    QAction* ActSaveResult = nullptr;
    QAction* ActCopyToClipboard = nullptr;
    QAction* ActReverseSelect = nullptr;
    QAction* ActSelectAll = nullptr;
    QAction* ActUnselectAll = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QListWidget* checkList(const QString& name);
    // What showing the window and a direction change do: the result actions hidden, the views
    // emptied, the filter lists filled for the direction.
    void resetForDirection();
    // The result actions hidden and the viewers and the picture emptied (the tree stays).
    void clearViews();
    // A check mark changed: the results shown no longer fit the filters. During a run the
    // change is for the next run and clears nothing.
    void checkChanged();
    void clearResults();
    void pageChanged();
    void syncFilters();
    QListWidget* targetCheckList();
    void forEachEnabled(const std::function<void(Qt::CheckState&)>& change);
    void showPicture();
    void showText(TFrameSimpleViewer* view, const QString& text, const QString& name);
    bool hasText(const TFrameSimpleViewer* view) const;

    TDM_BDE& m_dm;
    TRepositoryRowSource m_rows;
    TDataModuleNames m_names;
    std::unique_ptr<TImpactEngine> m_engine;
    bool m_pictureStale = true;
    bool m_several = false;          // the several-entities list is shown (the mode of the last opening)
    bool m_filling = false;          // the lists are being filled: no check-mark reaction
    bool m_changedDuringRun = false; // a check mark or the level changed by the user in a run
};
