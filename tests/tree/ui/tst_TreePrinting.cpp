/*
 * Checks the printing of trees from the item model to the finished PDF. Fill() builds a model,
 * TTreePrinting::WalkNodes() flattens it into levels, states and captions, TPrintTreeWalk runs
 * over that list, and TWalkReport paints the result through TReportOutput. PdfPages() then counts
 * the pages in the written file, independently of what the painting code returned. The picture
 * report is tested apart from this, from the snapshot of a view to a one-page PDF. There is no
 * shared fixture: tests that write files make their own TestEnv.
 */
#include "base/ProgressSink.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "tree/core/PrintTreeWalk.h"
#include "tree/ui/QRPrintTree.h"
#include "tree/ui/TreePrinting.h"
#include "tree/ui/WalkReport.h"
#include "widgets/ReportOutput.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

namespace {

// The pages of a PDF as its page objects count them.
int PdfPages(const QString& path)
{
    QFile f(path);
    // An unreadable file gives -1, which no expected page count equals, so a PDF that was never
    // written fails the comparison.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    // The lookahead rejects a letter after "/Page": "/Type /Page" counts, while "/Type /Pages",
    // the node that groups the pages, does not. Latin-1 maps every byte to one character, so
    // binary data in the file does not disturb the search.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(bytes).count(page));
}

// A tree of roots, each with children and grandchildren; a collapsed view over it.
void Fill(QStandardItemModel& model, int roots, int children)
{
    // Each child gets exactly one grandchild, so the model holds roots * (1 + 2 * children) nodes:
    // 10 for (2, 2) and 204 for (12, 8). Captions number the children within their root and
    // therefore repeat from root to root. appendRow() passes ownership of the items to the parent
    // or the model.
    for (int r = 0; r < roots; ++r) {
        auto* root = new QStandardItem(QStringLiteral("Program - P%1").arg(r));
        for (int c = 0; c < children; ++c) {
            auto* child = new QStandardItem(QStringLiteral("calls %1").arg(c));
            child->appendRow(new QStandardItem(QStringLiteral("Program - Q%1").arg(c)));
            root->appendRow(child);
        }
        model.appendRow(root);
    }
}

} // namespace

class tst_TreePrinting : public QObject
{
    Q_OBJECT

private slots:
    void walkNodesOfAnyModel();
    void longCaptionsKeepTheirEnds();
    void pdfHasThePagesOfTheReport_data();
    void pdfHasThePagesOfTheReport();
    void printWithoutPrinterWritesTheChosenPdf();
    void snapshotShowsWhatTheControlShows();
};

void tst_TreePrinting::walkNodesOfAnyModel()
{
    QStandardItemModel model;
    Fill(model, 2, 2);
    QTreeView view;
    view.setModel(&model); // nothing expanded: the walk still sees every node
    // Gives a state other than 0 to one caption, which shows that the callback is asked about each
    // node and that its answer ends up in the right entry.
    const auto state = [](const QModelIndex& i) {
        return i.data().toString().startsWith("Program - Q1") ? 2 : 0;
    };
    QStringList got;
    for (const TWalkNode& n : TTreePrinting::WalkNodes(model, state))
        got << QStringLiteral("%1 %2 %3").arg(QString::number(n.Level), QString::number(n.State), n.Caption);
    // Level, state and caption of the ten nodes, each parent directly before its children.
    // "Program - Q1" occurs below both roots and carries the state 2 both times.
    QCOMPARE(got, QStringList({"0 0 Program - P0", "1 0 calls 0", "2 0 Program - Q0", "1 0 calls 1",
                               "2 2 Program - Q1", "0 0 Program - P1", "1 0 calls 0", "2 0 Program - Q0",
                               "1 0 calls 1", "2 2 Program - Q1"}));
}

void tst_TreePrinting::longCaptionsKeepTheirEnds()
{
    // Two captions of 1000 characters alike but for their ends print within the band, each
    // with its own end.
    const QString head = QStringLiteral("File - include/") + QString(975, QLatin1Char('x'));
    const QFontMetricsF fm(QFont(QStringLiteral("Arial"), 10));
    // The band is in the same unit as the widths of the font metrics, and far too narrow for the
    // long captions.
    const double band = 400;
    const QString a = TWalkReport::FittedCaption(head + QStringLiteral("pkcs12.h"), fm, band);
    const QString b = TWalkReport::FittedCaption(head + QStringLiteral("pkcs7.h"), fm, band);
    QVERIFY(fm.horizontalAdvance(a) <= band);
    QVERIFY(fm.horizontalAdvance(b) <= band);
    // Start and end both survive, so the shortening has to take characters out of the middle.
    // Cutting at the end would make the two captions print alike.
    QVERIFY2(a.startsWith(QLatin1String("File - include/")) && a.endsWith(QLatin1String("pkcs12.h")),
             qPrintable(a));
    QVERIFY2(b.endsWith(QLatin1String("pkcs7.h")), qPrintable(b));
    // A caption that fits prints whole.
    QCOMPARE(TWalkReport::FittedCaption(QStringLiteral("Program - P0"), fm, band),
             QStringLiteral("Program - P0"));
}

void tst_TreePrinting::pdfHasThePagesOfTheReport_data()
{
    QTest::addColumn<int>("roots");
    QTest::addColumn<int>("children");
    QTest::newRow("one node") << 1 << 0;
    QTest::newRow("several pages") << 12 << 8;
}

void tst_TreePrinting::pdfHasThePagesOfTheReport()
{
    QFETCH(int, roots);
    QFETCH(int, children);
    QStandardItemModel model;
    Fill(model, roots, children);
    TPrintTreeWalk walk;
    NullProgressSink progress;
    // The walk has to run before the report is made, since the report and the page count below
    // rest on its nodes.
    QVERIFY(walk.Run(TTreePrinting::WalkNodes(model), progress));
    const TWalkReport report(walk, TPrintTreeWalk::ReportTitle("/repos/QuorvaneDB_01/"));

    // This printer is just for measuring. Setup() comes before RowsPerPage(), because the rows
    // that fit depend on the page layout it sets.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    TReportOutput::Setup(printer, report.Title());
    const int rows = report.RowsPerPage(printer);
    // A4 at 10 mm margins holds some 50 bands of 18 units.
    QVERIFY2(rows > 40 && rows < 60, qPrintable(QString::number(rows)));
    // Rounds up, so a partly filled last page counts. With 50 rows per page, 204 nodes give (204 +
    // 49) / 50 = 5 pages, and a single node gives 50 / 50 = 1.
    const int expected = (walk.NodeCount() + rows - 1) / rows;

    TestEnv env;
    const QString pdf = env.path("walk.pdf");
    const int painted =
        TReportOutput::WritePdf(pdf, report.Title(), [&](QPrinter& p) { return report.Paint(p); });
    QCOMPARE(painted, expected);
    QCOMPARE(PdfPages(pdf), expected);
    // Makes sure that the larger case really breaks across pages; otherwise the comparisons above
    // would hold without testing a page break.
    if (roots > 1)
        QVERIFY(expected > 1);
}

void tst_TreePrinting::printWithoutPrinterWritesTheChosenPdf()
{
    // Without a printer Print() asks for a file to write, and that is the path under test, so the
    // test is skipped where a printer exists.
    if (TReportOutput::HasPrinter())
        QSKIP("a printer is installed here");
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    const QString pdf = env.path("tree.pdf");
    // The answer must be scripted before Print() runs, as the file dialog is opened inside that
    // call.
    dialogs.expectSaveFile(pdf);
    TfrmQRPrintTree report;
    report.QRImage1 = QImage(300, 200, QImage::Format_RGB32);
    report.QRImage1.fill(Qt::red);
    QVERIFY(
        TReportOutput::Print(TfrmQRPrintTree::ReportTitle(), [&](QPrinter& p) { return report.Paint(p); }));
    QVERIFY_DIALOGS(dialogs);
    QCOMPARE(PdfPages(pdf), 1);

    // Cancelled: nothing written.
    dialogs.expectSaveFile(QString());
    // The report is the one that has just printed, so the false result comes from the cancelled
    // dialog and not from the painting.
    QVERIFY(!TReportOutput::Print("x", [&](QPrinter& p) { return report.Paint(p); }));
    QVERIFY_DIALOGS(dialogs);
}

void tst_TreePrinting::snapshotShowsWhatTheControlShows()
{
    QStandardItemModel model;
    Fill(model, 3, 1);
    QTreeView view;
    view.setModel(&model);
    view.resize(240, 160);
    view.show();
    // The snapshot needs a view that is laid out and on screen, so the test waits for the window
    // to be exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage picture = TfrmQRPrintTree::Snapshot(&view);
    QCOMPARE(picture.size(), view.size());
    // Captions were painted: not every pixel is the background.
    const QRgb background = picture.pixel(picture.width() - 5, picture.height() - 5);
    int other = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            other += picture.pixel(x, y) != background;
    QVERIFY(other > 100);
}

QTEST_MAIN(tst_TreePrinting)
#include "tst_TreePrinting.moc"
