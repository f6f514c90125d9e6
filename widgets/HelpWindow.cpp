/*
 * Builds a help window from the topic list and HTML pages in the program's resources. The contents
 * tree, the search results and the context numbers all lead to openTopic with a page's file name,
 * and it loads the page and selects its entry in the tree. The topic list is read and parsed anew
 * at each use, so no cached copy has to be kept in step. The page shown is read back from the
 * browser itself, so links followed inside a page count too.
 */
#include "widgets/HelpWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// The URL form of the resource folder, for the browser; QFile needs the ":/help/" form used below.
const QString HelpRoot = QStringLiteral("qrc:/help/");

// Gives an empty string when the resource cannot be opened, so a missing list yields no topics and
// a missing page no text.
QString readResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
} // namespace

TfrmHelp::TfrmHelp(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Quorvane Help"));
    resize(900, 640);

    auto* splitter = new QSplitter(this);
    TabsHelp = new QTabWidget(splitter);
    TabsHelp->setObjectName(QStringLiteral("TabsHelp"));

    TreeContents = new QTreeWidget;
    TreeContents->setObjectName(QStringLiteral("TreeContents"));
    TreeContents->setHeaderHidden(true);
    // The chain of items from the top down to the last one added; its length is the depth of the
    // next child.
    QList<QTreeWidgetItem*> parents;
    for (const Topic& t : Topics()) {
        QTreeWidgetItem* item = nullptr;
        // Cuts the chain to the new topic's depth. Levels 0, 1, 1, 0 give a top item, two children
        // of it and a second top item. A level that jumps from 0 to 2 still lands directly under
        // the last item.
        while (parents.size() > t.level)
            parents.removeLast();
        if (parents.isEmpty())
            item = new QTreeWidgetItem(TreeContents);
        else
            item = new QTreeWidgetItem(parents.last());
        item->setText(0, t.title);
        item->setData(0, Qt::UserRole, t.file);
        parents << item;
    }
    TreeContents->expandAll();
    TabsHelp->addTab(TreeContents, QStringLiteral("Contents"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addWidget(new QLabel(QStringLiteral("Type the words to find:")));
    EditSearch = new QLineEdit;
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setClearButtonEnabled(true);
    searchLayout->addWidget(EditSearch);
    ListFound = new QListWidget;
    ListFound->setObjectName(QStringLiteral("ListFound"));
    searchLayout->addWidget(ListFound);
    TabsHelp->addTab(searchPage, QStringLiteral("Search"));

    BrowserPage = new QTextBrowser(splitter);
    BrowserPage->setObjectName(QStringLiteral("BrowserPage"));
    BrowserPage->setOpenExternalLinks(true);
    BrowserPage->setSearchPaths({QStringLiteral(":/help")});
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    connect(TreeContents, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The current item becomes null when a list is emptied, as runSearch does with the
        // results; the page then stays.
        if (item)
            openTopic(item->data(0, Qt::UserRole).toString());
    });
    connect(EditSearch, &QLineEdit::textChanged, this, &TfrmHelp::runSearch);
    connect(ListFound, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            openTopic(item->data(Qt::UserRole).toString());
    });

    const QList<Topic> topics = Topics();
    if (!topics.isEmpty())
        openTopic(topics.first().file);
}

// Reads a line such as "1;print.html;Printing;12,13" as level 1, the file, the title and contexts
// 12 and 13. Blank lines, lines starting with "#" and lines with fewer than three fields are
// skipped; the contexts may be left out. Trimming also removes the carriage return of a CRLF line.
QList<TfrmHelp::Topic> TfrmHelp::Topics()
{
    QList<Topic> topics;
    const QStringList lines = readResource(QStringLiteral(":/help/topics.txt")).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(';'));
        if (f.size() < 3)
            continue;
        Topic t;
        t.level = f.at(0).toInt();
        t.file = f.at(1).trimmed();
        t.title = f.at(2).trimmed();
        if (f.size() > 3)
            for (const QString& c : f.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts))
                t.contexts << c.trimmed().toInt();
        topics << t;
    }
    return topics;
}

// The first topic in list order wins when several carry the number. With no topics at all the
// result is an empty Topic, whose empty file openTopic ignores.
TfrmHelp::Topic TfrmHelp::TopicOfContext(int context)
{
    const QList<Topic> topics = Topics();
    for (const Topic& t : topics)
        if (t.contexts.contains(context))
            return t;
    return topics.value(0);
}

// Goes through a text document so that a search sees the words of the page and not its tags.
QString TfrmHelp::pageText(const QString& file)
{
    QTextDocument doc;
    doc.setHtml(readResource(QStringLiteral(":/help/") + file));
    return doc.toPlainText();
}

QList<TfrmHelp::Topic> TfrmHelp::Search(const QString& words)
{
    const QStringList wanted = words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<Topic> found;
    // Without this an empty search would find every topic, since no word could rule one out.
    if (wanted.isEmpty())
        return found;
    for (const Topic& t : Topics()) {
        const QString text = t.title + QLatin1Char('\n') + pageText(t.file);
        bool all = true;
        // Words match as substrings, so "print" also finds "Printing", and a topic is dropped at
        // its first missing word.
        for (const QString& w : wanted)
            if (!text.contains(w, Qt::CaseInsensitive)) {
                all = false;
                break;
            }
        if (all)
            found << t;
    }
    return found;
}

// Runs on each change of the search field and loads the pages of the topics again each time.
void TfrmHelp::runSearch()
{
    ListFound->clear();
    for (const Topic& t : Search(EditSearch->text())) {
        auto* item = new QListWidgetItem(t.title, ListFound);
        item->setData(Qt::UserRole, t.file);
    }
}

void TfrmHelp::openTopic(const QString& file)
{
    // A page already shown is not loaded again, which keeps its scroll position.
    if (file.isEmpty() || CurrentPage() == file)
        return;
    BrowserPage->setSource(QUrl(HelpRoot + file));
    // The contents follow the page shown.
    for (QTreeWidgetItemIterator it(TreeContents); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == file) {
            // Selecting the item would otherwise signal a change and call openTopic again from
            // within itself.
            const QSignalBlocker block(TreeContents);
            TreeContents->setCurrentItem(*it);
            break;
        }
}

QString TfrmHelp::CurrentPage() const
{
    const QString url = BrowserPage->source().toString();
    return url.startsWith(HelpRoot) ? url.mid(HelpRoot.size()) : url;
}

void TfrmHelp::showWindow()
{
    // Showing a window that is already visible does not bring it forward, hence the raise and the
    // activation.
    show();
    raise();
    activateWindow();
}

void TfrmHelp::ShowContext(int context)
{
    openTopic(TopicOfContext(context).file);
    showWindow();
}

void TfrmHelp::ShowContents()
{
    // The tab numbers here and in ShowTopicSearch follow the order of the addTab calls in the
    // constructor.
    TabsHelp->setCurrentIndex(0);
    showWindow();
}

void TfrmHelp::ShowTopicSearch()
{
    TabsHelp->setCurrentIndex(1);
    showWindow();
    EditSearch->setFocus();
    // With the old words selected, typing replaces them.
    EditSearch->selectAll();
}
