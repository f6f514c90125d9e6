#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

// The program's own small XML model. A document is one flat, ordered list of tokens, each
// with its depth; parent, child and sibling relations follow from the order and the levels
// alone. Nothing is decoded or encoded: entity references stay as written, attribute values
// are taken only in double quotes and CDATA content is dropped.

class TMyXMLNodeList;

// Creates (or overwrites) the file with the text as UTF-8; raises EQuorvaneError naming it.
void WriteTextFile(const QString& path, const QString& text);

// Where AddNode puts a token relative to the token before it.
enum class TNodePlacement
{
    SameLevel,
    LevelUp,
    ChildOfPrevious,
    AsGiven
};

// One token of a document. Setting the text derives the other fields.
class TMyXMLNode
{
public:
    TMyXMLNode(int level, const QString& text);
    explicit TMyXMLNode(const QString& text);
    TMyXMLNode(const QString& text, int level);

    int Level = 0;
    int Index = 0;
    TMyXMLNodeList* Owner = nullptr;
    QString Text;
    bool IsEmpty = false;
    bool HasAttributes = false;
    QString Name;
    QString Value;

    // Sets Text (an empty-element tag loses its slash) and derives IsEmpty,
    // HasAttributes and Name from it.
    void SetText(const QString& text);

    // Text for a text run, otherwise the value attached by normalisation.
    QString NodeValue() const;
    // The attributes as written: the tag without its brackets, after the first space.
    QString AttributesText() const;
    QString GetAttribute(const QString& name) const;
    void SetAttribute(const QString& name, const QString& value);
    void RemoveAttribute(const QString& name);
    // Moves the owner's cursor to this token and then to its first child.
    bool MoveToFirstChild();

private:
    // Position of the opening quote of the value of name written as ` name="`, or -1.
    int findAttribute(const QString& name, int* valueStart, int* valueEnd) const;
    // The same for a prefixed form ` word:name="`; *cutStart is the space before word.
    int findPrefixed(const QString& name, int* cutStart, int* valueStart, int* valueEnd) const;
};

// One document: an index-addressed list that owns its tokens, with a cursor.
class TMyXMLNodeList
{
public:
    TMyXMLNodeList();
    explicit TMyXMLNodeList(const QString& text); // parses with normalisation
    ~TMyXMLNodeList();
    TMyXMLNodeList(const TMyXMLNodeList&) = delete;
    TMyXMLNodeList& operator=(const TMyXMLNodeList&) = delete;

    bool Normalized = false;
    int CurrentIndex = 0;
    int CurrentLevel = 0;
    QString DocTypeText;
    QString PrologText;
    const int WrapWidth = 100;

    void Clear();
    // Replaces the content by the tokens of text. Raises EQuorvaneError for an end tag that
    // does not close the innermost open element; the tokens before it stay.
    void Parse(const QString& text, bool normalize);
    void LoadFromFile(const QString& path, bool normalize);
    void Normalize();

    // Appends the token (taking it over) and returns its index.
    int AddNode(std::unique_ptr<TMyXMLNode> node, TNodePlacement placement);
    int AddNode(const QString& text, int level, TNodePlacement placement);

    TMyXMLNode* Item(int i) const { return const_cast<TMyXMLNode*>(&m_nodes[static_cast<size_t>(i)]); }
    int Count() const { return static_cast<int>(m_nodes.size()); }

    void GoTo(int i);
    bool First();
    TMyXMLNode* Current() const;
    bool NextSibling();
    bool PrevSibling();
    bool Parent();
    bool FirstChild(int i = -1);

    // The document, or the element at start with its descendants, as indented lines joined
    // with CR LF; a start below 0 writes everything. Tabs or two spaces per level.
    QString FormatText(int start, bool useTabs) const;
    // The prolog and DOCTYPE (when normalised) and FormatText(start, false): a file's text.
    QString FileText(int start = -1) const;
    void SaveToFile(const QString& path, int start = -1) const;

private:
    int level(int i) const { return m_nodes[static_cast<size_t>(i)].Level; }
    // Places the token after the last one and takes it over; returns its index.
    int append(TMyXMLNode&& token, TNodePlacement placement);
    void emitToken(const QString& text, int level);
    void formatNormalized(int start, bool useTabs, QStringList& lines) const;
    void formatRaw(int start, bool useTabs, QStringList& lines) const;
    QString wrapLine(const QString& line, int level, bool useTabs) const;

    std::deque<TMyXMLNode> m_nodes; // in place: a token's address stays while tokens are added
    QSet<QString> m_names;          // element names of the tokens
};
