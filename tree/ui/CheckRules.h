#pragma once

#include "tree/core/RuleCheck.h"
#include "widgets/QuorvaneBaseForm.h"

#include <QString>
#include <functional>
#include <vector>

class ProgressSink;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TResultGrid;
class TDM_BDE;

// The window of "Check rules...": the analyst chooses a rules file, the rules are checked over
// the repository and their violations listed in a grid, one row each, which a rule can filter.
// The rows shown can be exported as CSV; "Add to tree" adds the selected violation to the tree
// as a root (the relation, or the reach rule's chain, as "Find the way to ..." adds one).
class TfrmCheckRules : public TfrmQuorvaneBaseForm
{
    Q_OBJECT

public:
    TfrmCheckRules(TDM_BDE& dm, ProgressSink& progress, QWidget* parent = nullptr);
    ~TfrmCheckRules() override;

    // Shows the window; without a rules file checked yet, asks for one.
    void ShowCheckRules();
    // Empties the grid (another repository).
    void ClearResult();

    // Adds a chain of rows as a new root of the tree; set by the main window's command.
    std::function<void(const std::vector<TRelationRow>&)> AddChainToTree;

    // ---- Handlers --------------------------------------------------------------------------
    // "Choose rules file...": the open dialog, then the check of the file chosen.
    void BitBtnChooseRulesClick();
    // "Check again": the rules file read and checked anew.
    void BitBtnCheckClick();
    // Checks the rules of a file and lists their violations; a bad rules file is an error on
    // the status bar, and the grid stays empty.
    void CheckRulesFile(const QString& path);
    // The rule filter changed: the rows of that rule only (the first entry: every rule).
    void ComboRuleFilterChange();
    // "Export to CSV": the rows shown, through the save dialog.
    void BitBtnExportCsvClick();
    // "Add to tree": the selected violation.
    void BitBtnAddToTreeClick();

    static QString NoViolationSelectedMessage();

    // ---- Controls --------------------------------------------------------------------------
    QLabel* LabelRulesFile = nullptr;
    QLineEdit* EditRulesFile = nullptr;
    QPushButton* BitBtnChooseRules = nullptr;
    QPushButton* BitBtnCheck = nullptr;
    QLabel* LabelRuleFilter = nullptr;
    QComboBox* ComboRuleFilter = nullptr;
    TResultGrid* GridViolations = nullptr;
    QPushButton* BitBtnExportCsv = nullptr;
    QPushButton* BitBtnAddToTree = nullptr;
    QPushButton* BitBtnClose = nullptr;

private:
    void buildControls();
    void fillGrid();
    // The violations the filter shows, in grid order.
    std::vector<size_t> shownViolations() const;

    TDM_BDE& m_dm;
    ProgressSink& m_progress;
    RuleCheck m_check;
    std::vector<TRule> m_rules;
    TRuleCheckResult m_result;
};
