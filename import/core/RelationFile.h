#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

class ProgressSink;

// The relation file format: one relation per line, fields separated by ";", quotes,
// apostrophes and commas read as spaces. These routines need no repository, so the import,
// the command line tool and the tests share them.
namespace RelationFile {

// Field positions of a record.
enum Field
{
    BaseType = 0,
    BaseName = 1,
    RelationWord = 2,
    TargetType = 3,
    TargetName = 4,
    TargetDescr = 5
};
inline constexpr int MinFields = 5;
inline constexpr const char* CommentMark = "/*";
inline constexpr const char* TestType = "TEST";

// Replaces '"', '\'' and ',' by spaces and splits at every ';' (a trailing ';' gives one more,
// empty field). Fields are not trimmed.
QStringList SplitLine(const QString& line);
// The same without copies: text is changed in place and the fields are views into it.
using Fields = QVarLengthArray<QStringView, 8>;
void SplitInPlace(QString& text, Fields& fields);
// Trims characters of codes 0 to 32 from both ends.
QStringView TrimView(QStringView s);
// Upper-cases the letters a-z only; every other character stays as it is.
QString AsciiUpper(const QString& s);
// The word of a type or relation field: trimmed of codes 0-32 and upper-cased.
QString Word(QStringView field);

// A name is valid when it holds at least one digit, ASCII letter, '_', '|' or a character of
// code 127 or above.
bool IsValidName(QStringView name);
// Field 0, trimmed, is exactly the comment mark.
bool IsComment(const Fields& fields);
bool IsComment(const QStringList& fields);
// The first five fields read "Type;Base Entity;Rel;Type;Target Entity" (any case, trimmed).
bool IsHeader(const Fields& fields);
bool IsHeader(const QStringList& fields);

// Sorts ascending ignoring letter case; lines equal but for case keep a fixed (case-sensitive)
// order so that identical lines always end up side by side.
void SortLines(QStringList& lines);
// The order of SortLines: a before b.
bool LineLess(const QString& a, const QString& b);
// Line repeats before: identical, or before followed by ";" and more (neither empty).
bool RepeatsLine(const QString& line, const QString& before);
// The same for lines given as their UTF-8 bytes.
bool LineLessUtf8(QByteArrayView a, QByteArrayView b);
bool RepeatsLineUtf8(QByteArrayView line, QByteArrayView before);
// The first 32 characters of a line, case-folded, one byte each, in four words compared as
// numbers: when two lines' prefixes differ, their order is that of LineLess; when they are
// equal, LineLess decides.
struct LinePrefix
{
    quint64 words[4];
    bool operator<(const LinePrefix& o) const;
    bool operator==(const LinePrefix& o) const;
};
LinePrefix PrefixOf(const QString& line);
LinePrefix PrefixOfUtf8(QByteArrayView line);
// After sorting: removes every line that is identical to the line before it or begins with
// that line followed by ";". Empty lines are never removed and never remove others. One pass,
// stepping the progress once per compared pair. Returns the number of lines removed.
int RemoveRepeatedLines(QStringList& lines, ProgressSink* progress = nullptr);

// A field given by hand (not read from a file) that a relation file could not carry: its lines
// end at a line break and are split at ";", and a NUL ends the text for many tools, so an
// export of it would read back as other relations. Empty when the text holds none of them;
// otherwise Format "The %s holds %s, which a relation file cannot carry" with what the field
// is ("target name") and the first such character ("a line break", "a semicolon (;)", "a NUL
// character").
QString UnstorableCharacterMessage(const QString& what, QStringView text);

// "X.ext" -> "X.errors.txt" beside it; a name without extension gets ".errors.txt" appended.
QString ErrorsFileName(const QString& path);
// "X.ext" -> "X.removed.txt" beside it: the relations a re-import replacing sources removed.
QString RemovedFileName(const QString& path);

// Entries of the errors file, CR LF terminated; positions have at least five digits.
QString ShortLineEntry(int position, const QString& line);
QString RejectedEntry(const QString& message, int position, const QString& line);
QString InvalidTargetEntry(const QString& target, int position, const QString& line);
// A name longer than its column: stored cut to width characters, listed with its line.
QString CutNameEntry(int width, const QString& name, int position, const QString& line);
QString SourceNameInvalidMessage(const QString& baseName);

// The name given to a record whose target name is invalid or empty.
QString AutomaticTargetName(const QString& fileName, int position);

// A TEST record whose target holds "." names a class and a function of it: the three derived
// lines (each ending in ";" and CR LF) for base name S and target "C.....F".
bool ProducesDerivedLines(const Fields& fields);
bool ProducesDerivedLines(const QStringList& fields);
QStringList DerivedLines(const QString& baseName, const QString& target);

} // namespace RelationFile
