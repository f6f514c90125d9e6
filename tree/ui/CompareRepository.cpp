/*
 * Compares two repositories and lets the user filter, export and reuse what differs. CompareWith
 * opens the chosen repository as the old side and the open one as the new side, gathers the
 * differences into m_differences and redraws the grid. That vector stays whole: the filter merely
 * picks indices from it through shownDifferences, which the grid, the CSV export and "Add to tree"
 * share, so a grid row number has a meaning just through that list. Button and filter handlers run
 * through ActionDispatcher with the status bar, while the public methods call each other directly.
 */
#include "tree/ui/CompareRepository.h"

#include "base/Dialogs.h"
#include "base/FileWriter.h"
#include "store/BDE_Data.h"
#include "tree/core/RelationByWords.h"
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

// One heading for each field of RelationDiff::Line, in the same order, because
// ComboChangeFilterChange splits that line at its semicolons to get the cells of a row. A change
// to the fields of the line needs the same change here.
const QStringList kColumns{"Change",     "SourceType", "SourceName", "Relation",
                           "TargetType", "TargetName", "OldDescr",   "NewDescr"};

} // namespace

TfrmCompareRepository::TfrmCompareRepository(TDM_BDE& dm, QWidget* parent)
    : TfrmQuorvaneBaseForm(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmCompareRepository"));
    setWindowTitle(QStringLiteral("Compare with another repository"));
    SetBoundsSetting(QStringLiteral("CompareRepositoryBounds"));
    // The controls must exist before the connections below use them. Filling ComboChangeFilter
    // also makes its first entry current, which emits currentIndexChanged; as nothing is connected
    // yet, the handler does not run while GridDifferences is still null.
    buildControls();
    resize(1100, 520);
    // Takes a pointer to a member function, so that each button gets the same wrapping in
    // ActionDispatcher::Run without a lambda of its own.
    const auto bind = [this](QPushButton* button, void (TfrmCompareRepository::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { ActionDispatcher::Run(MyStB, [this, handler] { (this->*handler)(); }); });
    };
    bind(BitBtnChooseOther, &TfrmCompareRepository::BitBtnChooseOtherClick);
    bind(BitBtnCompare, &TfrmCompareRepository::BitBtnCompareClick);
    bind(BitBtnExportCsv, &TfrmCompareRepository::BitBtnExportCsvClick);
    bind(BitBtnAddToTree, &TfrmCompareRepository::BitBtnAddToTreeClick);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::hide);
    connect(ComboChangeFilter, &QComboBox::currentIndexChanged, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { ComboChangeFilterChange(); }); });
    connect(GridDifferences, &QTableView::doubleClicked, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { BitBtnAddToTreeClick(); }); });
}

TfrmCompareRepository::~TfrmCompareRepository() = default;

void TfrmCompareRepository::buildControls()
{
    auto* grid = new QGridLayout(ContentWidget());
    grid->setContentsMargins(8, 8, 8, 4);
    grid->setHorizontalSpacing(8);
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), ContentWidget());
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    LabelOtherRepository = new QLabel(QStringLiteral("Older repository"), ContentWidget());
    LabelOtherRepository->setObjectName(QStringLiteral("LabelOtherRepository"));
    EditOtherRepository = new QLineEdit(ContentWidget());
    EditOtherRepository->setObjectName(QStringLiteral("EditOtherRepository"));
    EditOtherRepository->setReadOnly(true);
    EditOtherRepository->setMinimumWidth(360);
    BitBtnChooseOther = button("BitBtnChooseOther", "Choose repository...");
    BitBtnCompare = button("BitBtnCompare", "Compare again");
    LabelChangeFilter = new QLabel(QStringLiteral("Change"), ContentWidget());
    LabelChangeFilter->setObjectName(QStringLiteral("LabelChangeFilter"));
    ComboChangeFilter = new QComboBox(ContentWidget());
    ComboChangeFilter->setObjectName(QStringLiteral("ComboChangeFilter"));
    // The item data is what shownDifferences filters by: -1 lets every change through, the other
    // entries hold the integer value of their RelationDiff::Change. The entries can thus be
    // reordered or renamed without touching the filter.
    ComboChangeFilter->addItem(QStringLiteral("All changes"), -1);
    for (const auto c :
         {RelationDiff::Change::Added, RelationDiff::Change::Removed, RelationDiff::Change::Changed})
        ComboChangeFilter->addItem(QString::fromLatin1(RelationDiff::ChangeWord(c)), int(c));
    LabelOtherRepository->setBuddy(BitBtnChooseOther);
    LabelChangeFilter->setBuddy(ComboChangeFilter);

    GridDifferences = new TResultGrid(QStringLiteral("GridDifferences"), kColumns, ContentWidget());

    BitBtnExportCsv = button("BitBtnExportCsv", "Export to CSV");
    BitBtnAddToTree = button("BitBtnAddToTree", "Add to tree");
    BitBtnClose = button("BitBtnClose", "Close");

    grid->addWidget(LabelOtherRepository, 0, 0);
    grid->addWidget(EditOtherRepository, 0, 1);
    grid->addWidget(BitBtnChooseOther, 0, 2);
    grid->addWidget(BitBtnCompare, 0, 3);
    grid->addWidget(LabelChangeFilter, 1, 0);
    grid->addWidget(ComboChangeFilter, 1, 1, 1, 3);
    grid->addWidget(GridDifferences, 2, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnAddToTree);
    buttons->addWidget(BitBtnExportCsv);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnClose);
    grid->addLayout(buttons, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
}

void TfrmCompareRepository::ShowCompare()
{
    show();
    raise();
    activateWindow();
    // Asked after show(), so the window already stands behind the directory dialog. A cancelled
    // dialog leaves it open and the path empty, and the next call asks again.
    if (EditOtherRepository->text().isEmpty())
        BitBtnChooseOtherClick();
}

void TfrmCompareRepository::ClearResult()
{
    // The path and the chosen filter stay, so "Compare again" can run against the same other
    // repository after a new one has been opened.
    m_differences.clear();
    ComboChangeFilterChange();
}

void TfrmCompareRepository::BitBtnChooseOtherClick()
{
    // The dialog starts at the last choice, or else in the directory that holds the open database:
    // for a path /data/repo that is /data, where a sibling repository is one click away.
    const QString start = EditOtherRepository->text().isEmpty()
                              ? QFileInfo(m_dm.DatabasePath()).absolutePath()
                              : EditOtherRepository->text();
    const std::optional<QString> chosen =
        Dialogs::Current().ChooseDirectory(QStringLiteral("Choose the repository to compare with"), start);
    // Cancelling keeps the path and the differences of the previous comparison.
    if (!chosen || chosen->isEmpty())
        return;
    CompareWith(*chosen);
}

void TfrmCompareRepository::BitBtnCompareClick()
{
    if (EditOtherRepository->text().isEmpty())
        return BitBtnChooseOtherClick();
    CompareWith(EditOtherRepository->text());
}

void TfrmCompareRepository::CompareWith(const QString& other)
{
    MyStB->ClearMessages();
    // The path is stored before the comparison starts, so that "Compare again" can retry it if
    // opening a side throws. The old rows go first too: a failed run then leaves an empty grid,
    // not rows that belong to another path.
    EditOtherRepository->setText(other);
    ClearResult();
    std::vector<Difference> found;
    RelationDiff::Counts counts;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor on an exception as well. Declared before the two sides, it
        // is destroyed after them, so the wait cursor lasts until both are closed.
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        const std::unique_ptr<RelationSide> oldSide = RelationSide::Open(other);
        const std::unique_ptr<RelationSide> newSide = RelationSide::Open(m_dm.DatabasePath());
        RelationDiff diff;
        counts =
            diff.CompareRows(*oldSide, *newSide, {},
                             [&found](RelationDiff::Change c, const DiffRelation& o, const DiffRelation& n) {
                                 found.push_back({c, o, n});
                             });
    }
    // Reached when the comparison has run to its end; a partial list in found never gets into
    // m_differences.
    m_differences = std::move(found);
    ComboChangeFilterChange();
    // The counts cover the whole comparison, whatever the filter currently hides.
    MyStB->ShowInfo(QStringLiteral("%1 added, %2 removed, %3 changed")
                        .arg(QString::number(counts.added), QString::number(counts.removed),
                             QString::number(counts.changed)));
}

// Returns indices into m_differences, in ascending order. With the changes Added, Removed, Added
// and the filter on Added the result is {0, 2}, so grid row 1 stands for m_differences[2]. Callers
// must map a row through this list and must not index m_differences with it.
std::vector<size_t> TfrmCompareRepository::shownDifferences() const
{
    // Without a current entry the data is invalid and counts as -1, which shows everything.
    const int kind =
        ComboChangeFilter->currentData().isValid() ? ComboChangeFilter->currentData().toInt() : -1;
    std::vector<size_t> shown;
    for (size_t i = 0; i < m_differences.size(); ++i)
        if (kind < 0 || int(m_differences[i].change) == kind)
            shown.push_back(i);
    return shown;
}

void TfrmCompareRepository::ComboChangeFilterChange()
{
    std::vector<QStringList> rows;
    for (size_t i : shownDifferences()) {
        const Difference& d = m_differences[i];
        rows.push_back(
            QString::fromUtf8(RelationDiff::Line(d.change, d.oldRow, d.newRow)).split(QLatin1Char(';')));
    }
    // Replaces all rows, so an empty m_differences empties the grid; ClearResult relies on this.
    GridDifferences->SetRows(rows);
}

void TfrmCompareRepository::BitBtnExportCsvClick()
{
    FileDialogOptions options;
    options.title = QStringLiteral("Export differences");
    options.filter = QStringLiteral("CSV files (*.csv);;All files (*)");
    options.defaultSuffix = QStringLiteral("csv");
    options.fileName = QStringLiteral("differences.csv");
    const FileDialogResult chosen = Dialogs::Current().SaveFile(options);
    if (!chosen.accepted || chosen.file().isEmpty())
        return;
    // Builds the file from the same lines as the grid, under the same filter. With nothing shown
    // the file holds the header alone.
    QByteArray text = RelationDiff::Header() + "\r\n";
    const std::vector<size_t> shown = shownDifferences();
    for (size_t i : shown) {
        const Difference& d = m_differences[i];
        text += RelationDiff::Line(d.change, d.oldRow, d.newRow) + "\r\n";
    }
    FileWriter out(chosen.file());
    out.Write(text);
    out.Commit();
    // Both values go into one arg() call, which replaces the placeholders in a single pass: a "%1"
    // inside the file name stays as it is.
    MyStB->ShowInfo(
        QStringLiteral("%1 differences written to %2").arg(QString::number(shown.size()), chosen.file()));
}

QString TfrmCompareRepository::NoDifferenceSelectedMessage()
{
    return QStringLiteral("Select a difference first");
}

QString TfrmCompareRepository::NotInRepositoryMessage()
{
    return QStringLiteral("The relation was removed: this repository does not hold it");
}

void TfrmCompareRepository::BitBtnAddToTreeClick()
{
    const QModelIndexList rows = GridDifferences->selectionModel()->selectedRows();
    // The filter handler refills the grid at each change, so the list computed here matches the
    // rows on display. The bound check below keeps a row beyond that list from being used as an
    // index.
    const std::vector<size_t> shown = shownDifferences();
    if (rows.isEmpty() || rows.first().row() >= static_cast<int>(shown.size())) {
        MyStB->ShowError(NoDifferenceSelectedMessage(), false);
        return;
    }
    const Difference& d = m_differences[shown[static_cast<size_t>(rows.first().row())]];
    // A removed relation exists on the old side alone, so the lookup is skipped. For the others
    // the words of the new row are looked up in the open database, since the tree needs a
    // TRelationRow and a difference holds a DiffRelation; an empty result ends in the same
    // message.
    const std::optional<TRelationRow> row =
        d.change == RelationDiff::Change::Removed ? std::nullopt : FindRelationByWords(m_dm, d.newRow);
    if (!row) {
        MyStB->ShowError(NotInRepositoryMessage(), false);
        return;
    }
    // Calling an empty std::function would throw, so nothing happens until the main window has set
    // it. The chain consists of this one row.
    if (AddChainToTree)
        AddChainToTree({*row});
}
