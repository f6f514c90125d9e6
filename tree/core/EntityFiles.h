#pragma once

#include <QString>
#include <QStringList>

class TTreeNode;

// The file behind a node of the relation tree: a source module (an entity of the type whose
// short name is "SRC") looked up in the source library, or an extracted comment file (the
// target of a row whose relation is "ISAT") looked up in the comment library; and the start
// of the external editor on a file.
class TEntityFiles
{
public:
    enum class Kind
    {
        NotAllowed, // no node, a relation group, a node without record
        NoFile,     // neither a comment nor a source entity
        Source,
        Comment
    };
    struct Target
    {
        Kind FileKind = Kind::NotAllowed;
        QString WantedName; // trimmed; the last path component for a comment
    };

    // What the node stands for, with the codes of "SRC" and "ISAT" (-1 when there is none).
    static Target TargetOf(const TTreeNode* node, int srcTypeCode, int isatRelationCode);

    // The first file of the library (listed with its subdirectories, recursively) whose name
    // equals the wanted name ignoring case, or, for a wanted name without extension, whose
    // name without extension does. Empty when none matches or the library does not exist.
    static QString FindInLibrary(const QString& library, const QString& wantedName);
    // The same over a listing already made.
    static QString FirstMatch(const QStringList& files, const QString& wantedName);

    // The caption of a viewer page: the path after the source library when it begins with it
    // (ignoring case), else after the comment library, else the full path.
    static QString PageCaption(const QString& path, const QString& sourceLib, const QString& commentLib);

    // The program and its arguments for the editor command line template: split as a shell
    // splits words, then the first "<filename>" (any case) replaced by the path as it stands,
    // so that the path is one argument whatever it holds. A template without "<filename>"
    // runs unchanged. Empty for an empty template.
    static QStringList EditorCommand(const QString& editorTemplate, const QString& path);
    // Starts the editor as a detached process in the directory, without a shell. True when it
    // started.
    static bool StartEditor(const QString& editorTemplate, const QString& path, const QString& directory);

    static QString NotAllowedMessage();
    static QString NoFileMessage();
    // The question after a failed lookup (OK: choose another library).
    static QString MissingFileQuestion(Kind kind, const QString& name, const QString& library);
    static QString MissingFileMessage(const QString& name);
};
