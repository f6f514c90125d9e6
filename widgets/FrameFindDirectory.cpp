/*
 * Lets the user name a directory by typing, browsing or dropping, and reports a new one through
 * OnDirChanged. Typed text only sets m_changed; EditExit() checks it on Enter or when the field
 * loses the focus, and opens Browse() if no such directory exists. Chosen and dropped directories
 * both end in take(), which fills the field, stores the setting and calls the handler.
 */
#include "widgets/FrameFindDirectory.h"

#include "base/Dialogs.h"
#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DroppedFiles.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>

namespace {
// Gives paths one form for comparing, so that a directory with and without its trailing separator
// counts as the same. Empty stays empty and does not turn into a lone separator.
QString Slashed(const QString& dir)
{
    return dir.isEmpty() ? dir : WithTrailingSeparator(QDir::toNativeSeparators(dir));
}
} // namespace

TFrameFindDirectory::TFrameFindDirectory(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameFindDirectory"));
    LabelCaption = new QLabel(QStringLiteral("Find directory"), this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    SpeedButton = new QToolButton(this);
    SpeedButton->setObjectName(QStringLiteral("SpeedButton"));
    SpeedButton->setText(QStringLiteral("..."));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(LabelCaption);
    auto* row = new QHBoxLayout;
    row->addWidget(Edit, 1);
    row->addWidget(SpeedButton);
    column->addLayout(row);

    // textEdited comes only from the user's typing, so the setText() in take() does not mark the
    // field as changed; textChanged below covers both for the tooltip.
    connect(Edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        Edit->setToolTip(t);
        m_changed = true;
    });
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString& t) { Edit->setToolTip(t); });
    Edit->installEventFilter(this);
    connect(SpeedButton, &QToolButton::clicked, this,
            [this] { ActionDispatcher::Run(nullptr, [this] { Browse(); }); });
}

QString TFrameFindDirectory::GetDirectory() const
{
    return Slashed(Edit->text().trimmed());
}

bool TFrameFindDirectory::event(QEvent* e)
{
    if (e->type() == QEvent::Enter)
        setToolTip(Edit->text());
    return QFrame::event(e);
}

bool TFrameFindDirectory::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Edit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter checks the directory; it never goes on to the window's default button, which
            // would take a directory that does not exist.
            ActionDispatcher::Run(nullptr, [this] { EditExit(); });
            return true;
        }
    }
    // Unlike Enter, the event goes on to the field, which needs it for its own focus handling.
    if (watched == Edit && e->type() == QEvent::FocusOut && m_changed)
        ActionDispatcher::Run(nullptr, [this] { EditExit(); });
    return QFrame::eventFilter(watched, e);
}

void TFrameFindDirectory::EditExit()
{
    if (!m_changed)
        return;
    // Cleared before the check: Browse() disables the field, which takes its focus away, and that
    // focus-out must not start a second check.
    m_changed = false;
    if (OnDirChanging)
        OnDirChanging();
    const QString dir = Edit->text().trimmed();
    if (!QFileInfo(dir).isDir()) {
        if (StatusLink)
            StatusLink->AddWarning(LabelCaption->text() + QStringLiteral(" - ") + Edit->text() +
                                   QStringLiteral(" doesn't exist"));
        Browse();
    }
}

void TFrameFindDirectory::Browse()
{
    Edit->setEnabled(false);
    // Both guards also run when the cancel below throws, so the field is enabled again and the
    // process's current directory is put back.
    const auto enable = qScopeGuard([this] { Edit->setEnabled(true); });
    const QString previousCurrent = QDir::currentPath();
    const auto restore = qScopeGuard([previousCurrent] { QDir::setCurrent(previousCurrent); });

    QString start;
    QString created; // made only so that the dialog can start in it
    const QString text = Edit->text().trimmed();
    if (!text.isEmpty()) {
        start = QDir::cleanPath(QDir::fromNativeSeparators(text));
        // Climbs to the nearest existing parent: with only C:/data present, C:/data/old/new
        // becomes C:/data/old, then C:/data. C:/missing shrinks to C:, which is under three
        // characters, so the documents folder is used.
        while (!QFileInfo(start).isDir() && start.size() >= 3) {
            const qsizetype cut = start.lastIndexOf(QLatin1Char('/'));
            start = cut > 0 ? start.left(cut) : QString();
        }
        if (start.size() < 3 || !QFileInfo(start).isDir())
            start = DocumentsFolder();
    } else if (DefaultDir.size() > 2) {
        start = DefaultDir;
        // Remembered only if it was made here, so a default directory that already existed is
        // never removed afterwards.
        if (!QFileInfo(start).isDir() && QDir().mkpath(start))
            created = start;
    } else {
        start = DocumentsFolder();
    }
    const std::optional<QString> chosen = Dialogs::Current().ChooseDirectory(LabelCaption->text(), start);
    if (!chosen) {
        if (!created.isEmpty())
            QDir().rmdir(created);
        if (StatusLink)
            StatusLink->AddInfo(CancelledMessage());
        // Also ends the action that called Browse(), so nothing after the call runs as if a
        // directory had been chosen.
        throw ESilentAbort();
    }
    const QString dir = QDir::toNativeSeparators(*chosen);
    // Choosing the directory already in the field changes nothing: no setting is written and
    // OnDirChanged is not called.
    if (Slashed(dir) != Slashed(text)) {
        take(dir);
        // rmdir removes empty directories only, so the default stays if the user chose a folder
        // inside it.
        if (!created.isEmpty() && Slashed(created) != Slashed(dir))
            QDir().rmdir(created);
    }
}

void TFrameFindDirectory::take(const QString& dir)
{
    QString d = QDir::toNativeSeparators(dir);
    // Stops at one character, so the root "/" survives; GetDirectory() adds the trailing separator
    // again.
    while (d.size() > 1 && d.endsWith(QDir::separator()))
        d.chop(1);
    Edit->setText(d);
    // The handler runs last and so finds the field, the flag and the setting already up to date.
    m_changed = false;
    WriteSetting(QString::fromLatin1(Setting::LastSelectedDir), d);
    if (OnDirChanged)
        OnDirChanged();
}

// Takes exactly one item and ignores a drop of several. A dropped file stands for the folder that
// holds it.
void TFrameFindDirectory::DropItems(const QStringList& paths)
{
    if (paths.size() != 1)
        return;
    const QFileInfo fi(paths.first());
    const QString dir = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    if (QFileInfo(dir).isDir() && Slashed(dir) != Slashed(Edit->text().trimmed()))
        take(dir);
}

void TFrameFindDirectory::dragEnterEvent(QDragEnterEvent* e)
{
    // The empty function is never called, because TakeFileDrop() delivers on a drop only.
    TakeFileDrop(e, {});
}

void TFrameFindDirectory::dragMoveEvent(QDragMoveEvent* e)
{
    TakeFileDrop(e, {});
}

void TFrameFindDirectory::dropEvent(QDropEvent* e)
{
    TakeFileDrop(e, [this](const QStringList& files) { DropItems(files); });
}
