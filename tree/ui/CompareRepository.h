#pragma once

#include "import/core/RelationDiff.h"
#include "tree/core/RelationTree.h"
#include "widgets/QuorvaneBaseForm.h"

#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TResultGrid;
class TDM_BDE;

// The window of "Compare with another repository...": the relations added, removed and whose
// description changed between another repository (the older state) and the open one, in a
// grid that a change kind can filter. The rows shown can be exported as CSV; "Add to tree"
// adds the selected relation of the open repository to the tree as a root.
class TfrmCompareRepository : public TfrmQuorvaneBaseForm
{
    Q_OBJECT

public:
    explicit TfrmCompareRepository(TDM_BDE& dm, QWidget* parent = nullptr);
    ~TfrmCompareRepository() override;

    // Shows the window; without a repository compared yet, asks for one.
    void ShowCompare();
    // Empties the grid (another repository is open).
    void ClearResult();

    // Adds a chain of rows as a new root of the tree; set by the main window's command.
    std::function<void(const std::vector<TRelationRow>&)> AddChainToTree;

    // ---- Handlers --------------------------------------------------------------------------
    // "Choose repository...": the directory dialog, then the comparison.
    void BitBtnChooseOtherClick();
    // "Compare again".
    void BitBtnCompareClick();
    // Compares the repository (a directory or a server URL) or relation file with the open one.
    void CompareWith(const QString& other);
    void ComboChangeFilterChange();
    // "Export to CSV": the rows shown, through the save dialog.
    void BitBtnExportCsvClick();
    // "Add to tree": the selected relation, as the open repository holds it.
    void BitBtnAddToTreeClick();

    static QString NoDifferenceSelectedMessage();
    static QString NotInRepositoryMessage();

    // ---- Controls --------------------------------------------------------------------------
    QLabel* LabelOtherRepository = nullptr;
    QLineEdit* EditOtherRepository = nullptr;
    QPushButton* BitBtnChooseOther = nullptr;
    QPushButton* BitBtnCompare = nullptr;
    QLabel* LabelChangeFilter = nullptr;
    QComboBox* ComboChangeFilter = nullptr;
    TResultGrid* GridDifferences = nullptr;
    QPushButton* BitBtnExportCsv = nullptr;
    QPushButton* BitBtnAddToTree = nullptr;
    QPushButton* BitBtnClose = nullptr;

private:
    struct Difference
    {
        RelationDiff::Change change;
        DiffRelation oldRow;
        DiffRelation newRow;
    };
    void buildControls();
    std::vector<size_t> shownDifferences() const;

    TDM_BDE& m_dm;
    std::vector<Difference> m_differences;
};
