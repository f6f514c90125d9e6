#include "tree/core/EntityFiles.h"

#include "base/Paths.h"
#include "base/TextRoutines.h"
#include "tree/core/TreeNode.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

TEntityFiles::Target TEntityFiles::TargetOf(const TTreeNode* node, int srcTypeCode, int isatRelationCode)
{
    Target t;
    const TMyRec* rec = node ? node->EntityRecord() : nullptr;
    if (!rec)
        return t;
    if (rec->Relation == isatRelationCode && isatRelationCode != -1) {
        QString name = QDir::fromNativeSeparators(rec->FarName);
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        // A described path may carry the other platform's separator as well.
        name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
        t.FileKind = Kind::Comment;
        t.WantedName = TrimSet(name);
        return t;
    }
    if (srcTypeCode != -1) {
        if (node->IsRoot() && rec->NearType == srcTypeCode) {
            t.FileKind = Kind::Source;
            t.WantedName = TrimSet(rec->NearName);
            return t;
        }
        if (!node->IsRoot() && rec->FarType == srcTypeCode) {
            t.FileKind = Kind::Source;
            t.WantedName = TrimSet(rec->FarName);
            return t;
        }
    }
    t.FileKind = Kind::NoFile;
    return t;
}

QString TEntityFiles::FirstMatch(const QStringList& files, const QString& wantedName)
{
    const bool noExtension = !wantedName.contains(QLatin1Char('.'));
    for (const QString& f : files) {
        const QString name = QFileInfo(f).fileName();
        if (name.compare(wantedName, Qt::CaseInsensitive) == 0)
            return f;
        if (noExtension) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && QStringView(name).left(dot).compare(wantedName, Qt::CaseInsensitive) == 0)
                return f;
        }
    }
    return QString();
}

QString TEntityFiles::FindInLibrary(const QString& library, const QString& wantedName)
{
    if (library.isEmpty() || wantedName.isEmpty() || !QFileInfo(library).isDir())
        return QString();
    QStringList files;
    FindFiles(library, QString(), QStringLiteral("*.*"), files);
    return QDir::toNativeSeparators(FirstMatch(files, wantedName));
}

QString TEntityFiles::PageCaption(const QString& path, const QString& sourceLib, const QString& commentLib)
{
    for (const QString& lib : {sourceLib, commentLib})
        if (!lib.isEmpty() && StartsWithText(lib, path))
            return path.mid(lib.size());
    return path;
}

QStringList TEntityFiles::EditorCommand(const QString& editorTemplate, const QString& path)
{
    QStringList parts = QProcess::splitCommand(editorTemplate);
    const QString placeholder = QStringLiteral("<filename>");
    for (QString& part : parts) {
        const qsizetype at = part.indexOf(placeholder, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            part.replace(at, placeholder.size(), path);
            break;
        }
    }
    return parts;
}

bool TEntityFiles::StartEditor(const QString& editorTemplate, const QString& path, const QString& directory)
{
    QStringList parts = EditorCommand(editorTemplate, path);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return QProcess::startDetached(program, parts, directory);
}

QString TEntityFiles::NotAllowedMessage()
{
    return QStringLiteral("This operation is not allowed here!");
}

QString TEntityFiles::NoFileMessage()
{
    return QStringLiteral(
        "This operation is allowed for \"isat/Library \"relations or \"Source\" types only");
}

QString TEntityFiles::MissingFileQuestion(Kind kind, const QString& name, const QString& library)
{
    if (kind == Kind::Comment)
        return QStringLiteral(
                   "File %1 doesn't exist.\r\nCommentlib: %2\r\nHit OK to define a different comment "
                   "library")
            .arg(name, library);
    return QStringLiteral(
               "File %1 doesn't exist.\r\nSourcelib: %2\r\nHit OK to define a different source library")
        .arg(name, library);
}

QString TEntityFiles::MissingFileMessage(const QString& name)
{
    return QStringLiteral("File %1 doesn't exist!").arg(name);
}
