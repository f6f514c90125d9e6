/*
 * Checks the repository against a rules file and lists the violations in a grid, from which they
 * can be exported or added to the tree. CheckRulesFile loads and checks, fillGrid rebuilds the
 * rule filter with its counts, and ComboRuleFilterChange fills the grid. A violation names its
 * rule by index into m_rules, so m_rules and m_result must be replaced together. The grid, the
 * export and the selection all go through shownViolations, whose order is the order of the grid
 * rows.
 */
#include "tree/ui/CheckRules.h"

#include "base/Dialogs.h"
#include "base/FileWriter.h"
#include "base/ProgressSink.h"
#include "store/BDE_Data.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/MyStatusBar.h"
#include "widgets/ResultGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

namespace {

// The cells built in ComboRuleFilterChange follow this order; a column added or moved here has to
// change there too.
const QStringList kColumns{"Rule",     "Line",       "SourceType", "SourceName",
                           "Relation", "TargetType", "TargetName", "Chain"};

} // namespace

TfrmCheckRules::TfrmCheckRules(TDM_BDE& dm, ProgressSink& progress, QWidget* parent)
    : TfrmQuorvaneBaseForm(parent), m_dm(dm), m_progress(progress), m_check(dm, progress)
{
    setObjectName(QStringLiteral("frmCheckRules"));
    setWindowTitle(QStringLiteral("Check rules"));
    SetBoundsSetting(QStringLiteral("CheckRulesBounds"));
    // The controls must exist before the connections below, which take the button pointers as they
    // are at that moment.
    buildControls();
    resize(1100, 520);
    // The handlers run inside ActionDispatcher::Run with this window's status bar, not straight
    // from the signal.
    const auto bind = [this](QPushButton* button, void (TfrmCheckRules::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { ActionDispatcher::Run(MyStB, [this, handler] { (this->*handler)(); }); });
    };
    bind(BitBtnChooseRules, &TfrmCheckRules::BitBtnChooseRulesClick);
    bind(BitBtnCheck, &TfrmCheckRules::BitBtnCheckClick);
    bind(BitBtnExportCsv, &TfrmCheckRules::BitBtnExportCsvClick);
    bind(BitBtnAddToTree, &TfrmCheckRules::BitBtnAddToTreeClick);
    // Closing hides the window, so the chosen file and its result are still there at the next
    // showing.
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::hide);
    connect(ComboRuleFilter, &QComboBox::currentIndexChanged, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { ComboRuleFilterChange(); }); });
    // A double click acts on the grid's selection, just as the button does; the index the signal
    // carries is not used.
    connect(GridViolations, &QTableView::doubleClicked, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { BitBtnAddToTreeClick(); }); });
}

TfrmCheckRules::~TfrmCheckRules() = default;

void TfrmCheckRules::buildControls()
{
    auto* grid = new QGridLayout(ContentWidget());
    grid->setContentsMargins(8, 8, 8, 4);
    grid->setHorizontalSpacing(8);
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), ContentWidget());
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    LabelRulesFile = new QLabel(QStringLiteral("Rules file"), ContentWidget());
    LabelRulesFile->setObjectName(QStringLiteral("LabelRulesFile"));
    EditRulesFile = new QLineEdit(ContentWidget());
    EditRulesFile->setObjectName(QStringLiteral("EditRulesFile"));
    EditRulesFile->setReadOnly(true);
    EditRulesFile->setMinimumWidth(360);
    BitBtnChooseRules = button("BitBtnChooseRules", "Choose rules file...");
    BitBtnCheck = button("BitBtnCheck", "Check again");
    LabelRuleFilter = new QLabel(QStringLiteral("Rule"), ContentWidget());
    LabelRuleFilter->setObjectName(QStringLiteral("LabelRuleFilter"));
    ComboRuleFilter = new QComboBox(ContentWidget());
    ComboRuleFilter->setObjectName(QStringLiteral("ComboRuleFilter"));
    ComboRuleFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    LabelRulesFile->setBuddy(BitBtnChooseRules);
    LabelRuleFilter->setBuddy(ComboRuleFilter);

    GridViolations = new TResultGrid(QStringLiteral("GridViolations"), kColumns, ContentWidget());

    BitBtnExportCsv = button("BitBtnExportCsv", "Export to CSV");
    BitBtnAddToTree = button("BitBtnAddToTree", "Add to tree");
    BitBtnClose = button("BitBtnClose", "Close");

    grid->addWidget(LabelRulesFile, 0, 0);
    grid->addWidget(EditRulesFile, 0, 1);
    grid->addWidget(BitBtnChooseRules, 0, 2);
    grid->addWidget(BitBtnCheck, 0, 3);
    grid->addWidget(LabelRuleFilter, 1, 0);
    grid->addWidget(ComboRuleFilter, 1, 1, 1, 3);
    grid->addWidget(GridViolations, 2, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnAddToTree);
    buttons->addWidget(BitBtnExportCsv);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnClose);
    grid->addLayout(buttons, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
}

void TfrmCheckRules::ShowCheckRules()
{
    show();
    raise();
    activateWindow();
    // Without a file the window asks for one at once. If that dialog is cancelled the field stays
    // empty and the next showing asks again.
    if (EditRulesFile->text().isEmpty())
        BitBtnChooseRulesClick();
}

void TfrmCheckRules::ClearResult()
{
    // The path in EditRulesFile is kept, so "Check again" can still run the same file after a
    // clearing.
    m_rules.clear();
    m_result = TRuleCheckResult();
    fillGrid();
}

void TfrmCheckRules::BitBtnChooseRulesClick()
{
    FileDialogOptions options;
    options.title = QStringLiteral("Choose a rules file");
    options.filter = QStringLiteral("Rules files (*.txt *.rules);;All files (*)");
    if (!EditRulesFile->text().isEmpty())
        options.directory = QFileInfo(EditRulesFile->text()).absolutePath();
    const FileDialogResult chosen = Dialogs::Current().OpenFile(options);
    if (!chosen.accepted || chosen.file().isEmpty())
        return;
    CheckRulesFile(chosen.file());
}

void TfrmCheckRules::BitBtnCheckClick()
{
    if (EditRulesFile->text().isEmpty())
        return BitBtnChooseRulesClick();
    CheckRulesFile(EditRulesFile->text());
}

void TfrmCheckRules::CheckRulesFile(const QString& path)
{
    MyStB->ClearMessages();
    // Set before loading, so a file that fails can be corrected and run again with "Check again".
    EditRulesFile->setText(path);
    // Emptied before the check, so a failure leaves an empty grid and not the violations of an
    // earlier file.
    ClearResult();
    // Loaded and checked in locals and moved to the members once both steps have succeeded, so
    // rules never stand there without their result.
    std::vector<TRule> rules;
    TRuleCheckResult result;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // The guards run in reverse order when the block is left: the progress is hidden, then the
        // cursor restored. On an exception this happens before the handler below shows its
        // message. Errors other than ERulesFileError pass on to the caller after the same tidying.
        const auto hide = qScopeGuard([this] { m_progress.HideProgress(); });
        rules = RuleCheck::Load(path);
        result = m_check.Check(rules);
    } catch (const ERulesFileError& e) {
        MyStB->ShowError(e.message(), false);
        return; // nothing is checked
    }
    m_rules = std::move(rules);
    m_result = std::move(result);
    fillGrid();
    MyStB->ShowInfo(RuleCheck::Summary(m_result));
}

void TfrmCheckRules::fillGrid()
{
    {
        // Clearing the list and adding its first item change the current index, and each change
        // would refill the grid. Signals stay blocked until the list is complete; the single call
        // after this block then fills the grid.
        const QSignalBlocker block(ComboRuleFilter);
        ComboRuleFilter->clear();
        // The item data is what the filter reads: -1 for all rules, otherwise the index in
        // m_rules. Being the first item, this one becomes current, so a new result starts
        // unfiltered.
        ComboRuleFilter->addItem(QStringLiteral("All rules"), -1);
        // One counter per rule, so v.Rule has to be a valid index into m_rules. With three rules
        // and violations of rules 0, 2 and 0 the counts are 2, 0 and 1; a rule without violations
        // is listed with 0.
        std::vector<int> counts(m_rules.size(), 0);
        for (const TRuleViolation& v : m_result.Violations)
            ++counts[static_cast<size_t>(v.Rule)];
        for (size_t i = 0; i < m_rules.size(); ++i)
            ComboRuleFilter->addItem(
                QStringLiteral("Line %1: %2 (%3)")
                    .arg(QString::number(m_rules[i].Line), m_rules[i].Text, QString::number(counts[i])),
                static_cast<int>(i));
    }
    ComboRuleFilterChange();
}

std::vector<size_t> TfrmCheckRules::shownViolations() const
{
    // Before the first fillGrid the list is empty and its data invalid, which counts as no filter.
    const int rule = ComboRuleFilter->currentData().isValid() ? ComboRuleFilter->currentData().toInt() : -1;
    std::vector<size_t> shown;
    // Positions in m_result are returned, not copies, so that a grid row can be led back to its
    // violation. With rule 1 chosen and violations of rules 0, 1 and 1 the result is 1, 2, and
    // grid row 0 stands for violation 1.
    for (size_t i = 0; i < m_result.Violations.size(); ++i)
        if (rule < 0 || m_result.Violations[i].Rule == rule)
            shown.push_back(i);
    return shown;
}

void TfrmCheckRules::ComboRuleFilterChange()
{
    std::vector<QStringList> rows;
    for (size_t i : shownViolations()) {
        const TRuleViolation& v = m_result.Violations[i];
        const TRule& rule = m_rules[static_cast<size_t>(v.Rule)];
        // A negative relation means the violation has none to name, and its cell stays empty.
        rows.push_back({rule.Text, QString::number(rule.Line), m_check.TypeWord(v.SourceType), v.SourceName,
                        v.Relation < 0 ? QString() : m_check.RelationWord(v.Relation),
                        m_check.TypeWord(v.TargetType), v.TargetName, m_check.ChainText(v.Chain)});
    }
    GridViolations->SetRows(rows);
}

void TfrmCheckRules::BitBtnExportCsvClick()
{
    FileDialogOptions options;
    options.title = QStringLiteral("Export violations");
    options.filter = QStringLiteral("CSV files (*.csv);;All files (*)");
    options.defaultSuffix = QStringLiteral("csv");
    options.fileName = QStringLiteral("violations.csv");
    const FileDialogResult chosen = Dialogs::Current().SaveFile(options);
    if (!chosen.accepted || chosen.file().isEmpty())
        return;
    TRuleCheckResult shown;
    // The export holds what the filter shows. The full m_rules still goes along, because the
    // copied violations keep their indexes into it.
    for (size_t i : shownViolations())
        shown.Violations.push_back(m_result.Violations[i]);
    WriteTextFile(chosen.file(), m_check.CsvText(m_rules, shown));
    MyStB->ShowInfo(QStringLiteral("%1 violations written to %2")
                        .arg(QString::number(shown.Violations.size()), chosen.file()));
}

QString TfrmCheckRules::NoViolationSelectedMessage()
{
    return QStringLiteral("Select a violation first");
}

void TfrmCheckRules::BitBtnAddToTreeClick()
{
    const QModelIndexList rows = GridViolations->selectionModel()->selectedRows();
    const std::vector<size_t> shown = shownViolations();
    // A row number is a position in the list just computed, so the grid must keep the order
    // SetRows gave it. A row beyond that list is treated like no selection.
    if (rows.isEmpty() || rows.first().row() >= static_cast<int>(shown.size())) {
        MyStB->ShowError(NoViolationSelectedMessage(), false);
        return;
    }
    // With several rows selected, the first one in the selection is taken.
    const TRuleViolation& v = m_result.Violations[shown[static_cast<size_t>(rows.first().row())]];
    // The owner of the window supplies this callback; while it is unset the click has no effect.
    if (AddChainToTree)
        AddChainToTree(RuleCheck::RowsOf(v));
}
