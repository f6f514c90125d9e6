#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// The program's help: pages compiled in as resources, a contents tree, a topic search over
// titles and page text, and the context numbers the program's controls open.
//
// The topics are listed in ":/help/topics.txt", one a line: "level;file;title;contexts",
// where level is the depth in the contents (0 for the top), contexts a comma-separated list
// of context numbers.
class TfrmHelp : public QDialog
{
    Q_OBJECT

public:
    struct Topic
    {
        int level = 0;
        QString file; // relative to ":/help/"
        QString title;
        QList<int> contexts;
    };

    explicit TfrmHelp(QWidget* parent = nullptr);

    QTabWidget* TabsHelp = nullptr;
    QTreeWidget* TreeContents = nullptr;
    QLineEdit* EditSearch = nullptr;
    QListWidget* ListFound = nullptr;
    QTextBrowser* BrowserPage = nullptr;

    static QList<Topic> Topics();
    // The topic of a context number; the first topic when no page has it.
    static Topic TopicOfContext(int context);
    // The topics whose title or text holds every word of words (without regard to case).
    static QList<Topic> Search(const QString& words);

    // Shows the window with the page of a context number.
    void ShowContext(int context);
    // Shows the window with the contents tab.
    void ShowContents();
    // Shows the window with the topic search tab and the search field focused.
    void ShowTopicSearch();

    // The file of the page shown.
    QString CurrentPage() const;

private:
    void openTopic(const QString& file);
    void runSearch();
    void showWindow();
    static QString pageText(const QString& file);
};
