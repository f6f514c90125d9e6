#include "tree/ui/TreePrinting.h"

#include "tree/ui/QRPrintTree.h"
#include "tree/ui/WalkReport.h"
#include "widgets/ReportOutput.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QTreeView>

namespace {
void Collect(const QAbstractItemModel& model, const QModelIndex& parent, int level,
             const TTreePrinting::StateOf& state, std::vector<TWalkNode>& out)
{
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        out.push_back({level, state ? state(index) : 0, index.data(Qt::DisplayRole).toString()});
        Collect(model, index, level + 1, state, out);
    }
}
} // namespace

std::vector<TWalkNode> TTreePrinting::WalkNodes(const QAbstractItemModel& model, const StateOf& state)
{
    std::vector<TWalkNode> nodes;
    Collect(model, QModelIndex(), 0, state, nodes);
    return nodes;
}

void TTreePrinting::PrintSnapshot(QTreeView* view, Target target, QWidget* parent)
{
    TfrmQRPrintTree report;
    report.QRImage1 = TfrmQRPrintTree::Snapshot(view);
    if (target == Target::Clipboard) {
        QApplication::clipboard()->setImage(report.QRImage1);
        return;
    }
    const auto paint = [&report](QPrinter& printer) { return report.Paint(printer); };
    if (target == Target::Preview)
        TReportOutput::Preview(TfrmQRPrintTree::ReportTitle(), paint, parent);
    else
        TReportOutput::Print(TfrmQRPrintTree::ReportTitle(), paint);
}

void TTreePrinting::PrintTreeWalk(QTreeView* view, bool preview, TPrintTreeWalk& walk, ProgressSink& progress,
                                  const QString& databasePath, const StateOf& state, QWidget* parent)
{
    if (!view->model() || view->model()->rowCount() == 0)
        return;
    if (!walk.Run(WalkNodes(*view->model(), state), progress))
        return;
    const TWalkReport report(walk, TPrintTreeWalk::ReportTitle(databasePath));
    const auto paint = [&report](QPrinter& printer) { return report.Paint(printer); };
    if (preview)
        TReportOutput::Preview(report.Title(), paint, parent);
    else
        TReportOutput::Print(report.Title(), paint);
}
