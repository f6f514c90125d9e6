#pragma once

#include <QDialog>
#include <QObject>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

// The about window: the program's version record, the maker's emblem and name, and an
// optional memo. Light yellow, modal, centred on the desktop.
class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QFrame* PanelLogo = nullptr;
    QLabel* LabelMaker = nullptr;
    QFrame* PanelTitle = nullptr;
    QLabel* LabelTitle = nullptr;
    QLabel* LabelDescription = nullptr;
    QLabel* LabelFileVersion = nullptr;
    QLabel* LabelProductVersion = nullptr;
    QLabel* LabelBuilt = nullptr;
    QLabel* LabelCopyright = nullptr;
    QTextEdit* MemoContent = nullptr;
    QPushButton* OKButton = nullptr;

    // Fills the version labels from the version record and the program file.
    void FillFromVersionRecord();
    // Memo text: empty hides the memo; a leading "@" left-aligns it (and is dropped),
    // otherwise it is centred. 19 pixels of height per line.
    void SetMemoContent(const QString& text);
    // Places the controls: the title panel 10 pixels wider than its label, both centred,
    // the legal notice centred. Runs when the window is shown.
    void Relayout();

    static QColor Background() { return QColor(252, 242, 186); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    int m_memoLines = 0;
};

// Shows the about window filled from the version record and the three texts.
class TAboutBoxDlg : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString PgmTitle MEMBER PgmTitle)
    Q_PROPERTY(QString Heading MEMBER Heading)
    Q_PROPERTY(QString MemoContent MEMBER MemoContent)

public:
    explicit TAboutBoxDlg(QObject* parent = nullptr) : QObject(parent) {}

    QString PgmTitle;
    QString Heading;
    QString MemoContent;

    // The filled window, not yet shown; the caller owns it.
    TfrmAbout* CreateWindow(QWidget* parent = nullptr) const;
    // Creates the window, runs it modally and releases it.
    void Execute(QWidget* parent = nullptr) const;
};
