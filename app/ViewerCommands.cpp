/*
 * Opens the source or comment file that belongs to a tree node, in a viewer page beside the tree
 * or in the external editor, and manages those pages, the two library directories and the viewer
 * font. A node is first resolved to a file kind and a wanted name, which is then looked for in the
 * matching library, with the user asked for another directory while it is missing. The library
 * paths live in the data module and the font in the main window, so the commands here share them.
 * Pages are told apart by their tab caption.
 */
#include "app/ViewerCommands.h"

#include "app/QuorvaneMain.h"
#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/Paths.h"
#include "base/Settings.h"
#include "impact/core/PellamXML.h"
#include "store/BDE_Data.h"
#include "tree/core/EntityFiles.h"
#include "tree/ui/QueryLibrary.h"
#include "tree/ui/TreePanel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/FrameSimpleViewer.h"
#include "widgets/MyStatusBar.h"
#include "widgets/QtDialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QVBoxLayout>

TViewerCommands::TViewerCommands(TfrmQuorvaneMain& main)
    : QObject(&main), m_main(main), m_library(new TfrmQueryLibrary(main.DM(), &main))
{
    // XML files are shown indented with tabs by the program's own XML model.
    TFrameSimpleViewer::SetXmlFormatter([](const QString& path) {
        TMyXMLNodeList doc;
        doc.LoadFromFile(path, false);
        // The whole document: its first token may be the prolog, which stands alone.
        return doc.FormatText(-1, true);
    });

    auto bind = [this](const char* name, std::function<void()> handler) {
        QAction* a = m_main.Act(QString::fromLatin1(name));
        a->setEnabled(true);
        ActionDispatcher::Connect(a, m_main.MyStB, std::move(handler));
    };
    bind("ActOpenInInternalViewer", [this] { OpenEntityFile(Mode::Internal); });
    bind("ActOpenInExternalEditor", [this] { OpenEntityFile(Mode::External); });
    bind("ActGetSourcelib", [this] { DefineSourceLibrary(); });
    bind("ActGetCommentlib", [this] { DefineCommentLibrary(); });
    bind("ActSelectFont", [this] { SelectFont(); });
    bind("ActCloseCurrentPage", [this] { ClosePage(); });
    bind("ActCloseAllEditorPage", [this] { CloseAllPages(); });
}

QString TViewerCommands::ReloadQuestion(const QString& path)
{
    return QStringLiteral("Module %1's date/time changed. Reload?").arg(path);
}

void TViewerCommands::OpenEntityFile(Mode mode)
{
    TTreePanel& panel = *m_main.TreePanel();
    // The node comes from the recorded mouse position, not from the selection. It is selected
    // afterwards so that the tree shows which node the command worked on.
    TTreeNode* node = panel.NodeAt(panel.TreeMousePos);
    if (!node)
        return;
    panel.SelectNode(node);
    TDM_BDE& dm = m_main.DM();
    const TEntityFiles::Target target = TEntityFiles::TargetOf(node, dm.SrcTypeCode, dm.IsatRelationCode);
    if (target.FileKind == TEntityFiles::Kind::NotAllowed) {
        m_main.MyStB->ShowWarning(TEntityFiles::NotAllowedMessage());
        return;
    }
    if (target.FileKind == TEntityFiles::Kind::NoFile) {
        panel.ShowNodeDetails(node);
        m_main.MyStB->ShowError(TEntityFiles::NoFileMessage(), false);
        return;
    }
    const bool comment = target.FileKind == TEntityFiles::Kind::Comment;
    // Reads the directory anew at each call, so a library chosen through ask is seen by the loop
    // below. The comment flag keeps both lambdas on the same kind of library.
    auto library = [&dm, comment] { return comment ? dm.GetCommentLib() : dm.GetSourceLib(); };
    auto ask = [this, comment](const QString& suggestion) {
        return comment ? m_library->AskCommentLibrary(suggestion) : m_library->AskSourceLibrary(suggestion);
    };
    // The answer needs no check here: if the library is still empty after the question, the loop
    // doesn't start.
    if (library().isEmpty())
        ask(QString());
    // Repeats until the file is found, the user gives up or no library is left. If "/a" lacks the
    // file and the user confirms and picks "/b", lib becomes "/b" and the next pass searches
    // there.
    for (QString lib = library(); !lib.isEmpty();) {
        const QString match = TEntityFiles::FindInLibrary(lib, target.WantedName);
        if (!match.isEmpty()) {
            // A failure to start the editor is not reported.
            if (mode == Mode::External)
                TEntityFiles::StartEditor(Configuration::Current().ExternalEditor, match, lib);
            else
                OpenViewerPage(match);
            return;
        }
        const MsgButton answer = Dialogs::Current().Message(
            TEntityFiles::MissingFileQuestion(target.FileKind, target.WantedName, lib), MsgIcon::Warning,
            MsgButton::Ok | MsgButton::Cancel);
        if (answer != MsgButton::Ok) {
            m_main.MyStB->ShowError(TEntityFiles::MissingFileMessage(target.WantedName), false);
            return;
        }
        if (!ask(lib))
            return;
        lib = library();
    }
}

TFrameSimpleViewer* TViewerCommands::frameOf(int page) const
{
    // An index out of range gives no widget, and a page without a viewer as direct child gives no
    // frame. Callers must expect null in both cases.
    QWidget* w = m_main.PageControlEditor->widget(page);
    return w ? w->findChild<TFrameSimpleViewer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TFrameSimpleViewer* TViewerCommands::OpenViewerPage(const QString& path)
{
    if (!QFileInfo::exists(path))
        m_main.MyStB->ShowError(QStringLiteral("File ") + path + QStringLiteral(" doesn't exist"), false);
    TDM_BDE& dm = m_main.DM();
    const QString caption = TEntityFiles::PageCaption(path, dm.SourceLib, dm.CommentLib);
    QTabWidget* pages = m_main.PageControlEditor;

    for (int i = 0; i < pages->count(); ++i) {
        TFrameSimpleViewer* frame = frameOf(i);
        if (!frame || pages->tabText(i).compare(caption, Qt::CaseInsensitive) != 0)
            continue;
        // The page must become the current one before anything else, because ClosePage further
        // down works on the active page.
        pages->setCurrentIndex(i);
        if (frame->FileTime == FileDateTime(path))
            return frame;
        // A changed log file is reloaded without a question. For other files a refusal keeps the
        // page with its old content.
        if (QFileInfo(path).suffix().compare(QLatin1String("log"), Qt::CaseInsensitive) != 0 &&
            Dialogs::Current().Message(ReloadQuestion(path), MsgIcon::Warning,
                                       MsgButton::Yes | MsgButton::No) != MsgButton::Yes)
            return frame;
        // Closing shifts the page indexes, so the loop has to end here. The file then gets a fresh
        // page below.
        ClosePage();
        break;
    }

    // Must be read before pages->show(), since only the appearance of the page area resizes the
    // window.
    const bool wasShown = pages->isVisible();
    auto* page = new QWidget;
    // The counter only goes up, so the names don't repeat when pages are closed: tsv0, tsv1 and so
    // on, with the frame named tsv0FrameSimpleViewer.
    page->setObjectName(QStringLiteral("tsv%1").arg(m_pageCounter++));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    const QFont font = m_main.FontDialog1.name.isEmpty() ? m_main.font() : FontFromChoice(m_main.FontDialog1);
    TFrameSimpleViewer* frame = nullptr;
    try {
        // Until addTab takes it over, the page has no parent. If the viewer can't be created, it
        // must be deleted here or it would leak.
        frame = TFrameSimpleViewer::CreateViewer(page, font, path);
    } catch (...) {
        delete page;
        throw;
    }
    frame->setObjectName(page->objectName() + QStringLiteral("FrameSimpleViewer"));
    pages->setCurrentIndex(pages->addTab(page, caption));

    pages->show();
    m_main.SplitterEditor->show();
    if (!wasShown) {
        const int panel = m_main.TreePanel()->width();
        const int handle = m_main.SplitterTree->handleWidth();
        // The window is sized so that the tree keeps its width: a panel of 300 and a handle of 5
        // give 300 + 640 + 5 = 945.
        m_main.resize(panel + PageAreaWidth + handle, m_main.height());
        m_main.SplitterTree->setSizes({panel, PageAreaWidth});
    }
    return frame;
}

bool TViewerCommands::ClosePage()
{
    QTabWidget* pages = m_main.PageControlEditor;
    if (!pages->isVisible() || pages->count() == 0)
        return false;
    m_main.CloseActiveViewerPage();
    return true;
}

void TViewerCommands::CloseAllPages()
{
    // The loop relies on each call removing a page. The last one goes through ClosePage, which
    // also copes with a hidden or empty page control.
    while (m_main.PageControlEditor->count() > 1)
        m_main.CloseActiveViewerPage();
    ClosePage();
}

void TViewerCommands::DefineSourceLibrary()
{
    TDM_BDE& dm = m_main.DM();
    m_library->AskSourceLibrary(dm.GetSourceLib());
    // The first library defined serves for both kinds: with "/src" chosen and no comment library,
    // comments are looked for in "/src" too. A comment library that is already set stays as it is.
    if (dm.GetCommentLib().isEmpty())
        dm.SetCommentLib(dm.GetSourceLib());
}

void TViewerCommands::DefineCommentLibrary()
{
    TDM_BDE& dm = m_main.DM();
    m_library->AskCommentLibrary(dm.GetCommentLib());
    if (dm.GetSourceLib().isEmpty())
        dm.SetSourceLib(dm.GetCommentLib());
}

void TViewerCommands::SelectFont()
{
    FontChoice initial = m_main.FontDialog1;
    // An empty name means that no font has been chosen yet, so the dialog starts from the main
    // window's font, the one the pages use until then.
    if (initial.name.isEmpty())
        initial = ChoiceFromFont(m_main.font());
    const std::optional<FontChoice> chosen = Dialogs::Current().ChooseFont(initial);
    if (!chosen)
        return;
    // Pages opened later take their font from here, while those already open are changed in the
    // loop below. A cancelled dialog has returned before this, so it changes neither pages nor
    // settings.
    m_main.FontDialog1 = *chosen;
    const QFont font = FontFromChoice(*chosen);
    for (int i = 0; i < m_main.PageControlEditor->count(); ++i)
        if (TFrameSimpleViewer* frame = frameOf(i))
            frame->SetViewerFont(font);
    auto name = [](const char* key) { return QString::fromLatin1(key); };
    WriteSetting(name(Setting::FontName), chosen->name);
    WriteSettingInt(name(Setting::FontCharSet), chosen->charSet);
    WriteSettingInt(name(Setting::FontSize), chosen->size);
    WriteSettingInt(name(Setting::FontHeight), chosen->height);
    WriteSettingBool(name(Setting::FontBold), chosen->bold);
    WriteSettingBool(name(Setting::FontItalic), chosen->italic);
    WriteSettingBool(name(Setting::FontUnderline), chosen->underline);
    WriteSettingBool(name(Setting::FontStrikeOut), chosen->strikeOut);
}
