/*
 * Asks for a directory in a small modal window and stores it as the source or the comment library.
 * Both public calls work alike: they choose a preset, run the window through ask(), and write to
 * the data module only after it was accepted. The window can be used again, since ask() sets the
 * text and caption anew for each question.
 */
#include "tree/ui/QueryLibrary.h"

#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/FrameFindDirectory.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmQueryLibrary::TfrmQueryLibrary(TDM_BDE& dm, QWidget* parent) : TfrmQuorvaneBaseForm(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmQueryLibrary"));
    setWindowTitle(QStringLiteral("Specify library"));
    setMinimumWidth(360);
    resize(480, 0);
    FrameFindDirectoryLib = new TFrameFindDirectory(ContentWidget());
    FrameFindDirectoryLib->setObjectName(QStringLiteral("FrameFindDirectoryLib"));
    FrameFindDirectoryLib->StatusLink = MyStB;
    BitBtnOK = new QPushButton(QStringLiteral("OK"), ContentWidget());
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    auto* row = new QHBoxLayout(ContentWidget());
    row->addWidget(FrameFindDirectoryLib, 1);
    row->addWidget(BitBtnOK, 0, Qt::AlignBottom);
    connect(BitBtnOK, &QPushButton::clicked, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { okClicked(); }); });
    // Fixed only after the layout is filled, so that the hint counts the controls; the width can
    // still be changed.
    setFixedHeight(sizeHint().height());
}

void TfrmQueryLibrary::showEvent(QShowEvent* e)
{
    TfrmQuorvaneBaseForm::showEvent(e);
    FrameFindDirectoryLib->AcceptDrops(true);
    // Read at every showing, so browsing starts beside the file imported last, also when that
    // changed since the window was made.
    FrameFindDirectoryLib->DefaultDir =
        QFileInfo(ReadSetting(QString::fromLatin1(Setting::LastImportedFile))).absolutePath();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    // Comes after the centring, which can push the window over a screen edge when the parent
    // stands near one.
    KeepOnWorkArea(this);
}

void TfrmQueryLibrary::okClicked()
{
    // A library that does not exist is never stored; empty stands for none.
    const QString dir = FrameFindDirectoryLib->Edit->text().trimmed();
    if (!dir.isEmpty() && !QFileInfo(dir).isDir())
        MyStB->ShowError(FrameFindDirectoryLib->LabelCaption->text() + QStringLiteral(" - ") + dir +
                             QStringLiteral(" doesn't exist"),
                         false);
    accept();
}

// reject() makes exec() in ask() return Rejected, so the callers leave before their Set call. Esc
// with a modifier and all other keys go on to the base form.
void TfrmQueryLibrary::keyPressEvent(QKeyEvent* e)
{
    // Esc cancels: nothing is stored.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    TfrmQuorvaneBaseForm::keyPressEvent(e);
}

bool TfrmQueryLibrary::ask(const QString& preset, const QString& label)
{
    FrameFindDirectoryLib->Edit->setText(preset);
    FrameFindDirectoryLib->LabelCaption->setText(label);
    MyStB->ClearMessages();
    return exec() == QDialog::Accepted;
}

bool TfrmQueryLibrary::AskSourceLibrary(const QString& suggestion)
{
    // The other library serves as the preset when there is no suggestion. It is only a starting
    // point: what gets stored is the directory in the frame after OK.
    const QString other = m_dm.GetCommentLib();
    if (!ask(suggestion.isEmpty() ? other : suggestion, SourceLabel()))
        return false;
    m_dm.SetSourceLib(FrameFindDirectoryLib->GetDirectory());
    return true;
}

bool TfrmQueryLibrary::AskCommentLibrary(const QString& suggestion)
{
    const QString other = m_dm.GetSourceLib();
    if (!ask(suggestion.isEmpty() ? other : suggestion, CommentLabel()))
        return false;
    m_dm.SetCommentLib(FrameFindDirectoryLib->GetDirectory());
    return true;
}
