#pragma once

#include <QObject>
#include <QString>

class TfrmQueryLibrary;
class TfrmQuorvaneMain;
class TFrameSimpleViewer;

// The main window's commands of the files behind the nodes: opening the source or comment
// file of the node under the mouse in a viewer page beside the tree or in the external
// editor, the viewer pages themselves, the two library directories and the viewer font.
class TViewerCommands : public QObject
{
    Q_OBJECT

public:
    enum class Mode
    {
        Internal,
        External
    };

    explicit TViewerCommands(TfrmQuorvaneMain& main);

    void OpenEntityFile(Mode mode);
    // Shows the file in a viewer page (an open, unchanged one is only brought to the front).
    TFrameSimpleViewer* OpenViewerPage(const QString& path);
    // Closes the active page; true when one was closed.
    bool ClosePage();
    void CloseAllPages();
    // "Define "Source" library", "Define "Comment" library".
    void DefineSourceLibrary();
    void DefineCommentLibrary();
    void SelectFont();

    TfrmQueryLibrary& LibraryWindow() const { return *m_library; }
    static QString ReloadQuestion(const QString& path);
    // The width the page area takes when it appears.
    static constexpr int PageAreaWidth = 640;

private:
    TFrameSimpleViewer* frameOf(int page) const;

    TfrmQuorvaneMain& m_main;
    TfrmQueryLibrary* m_library;
    int m_pageCounter = 0;
};
