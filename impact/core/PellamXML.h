#pragma once

#include "base/FileWriter.h"
#include "impact/core/MyXMLToken.h"
#include "impact/core/XMLTokenStore.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The program's own small XML model. A document is one flat, ordered list of tokens, each
// with its depth; parent, child and sibling relations follow from the order and the levels
// alone. Nothing is decoded or encoded: entity references stay as written, attribute values
// are taken only in double quotes and CDATA content is dropped.

class TMyXMLNodeList;

// Where AddNode puts a token relative to the token before it.
enum class TNodePlacement
{
    SameLevel,
    LevelUp,
    ChildOfPrevious,
    AsGiven
};

// One token on its own (a document keeps its tokens in a smaller form; TMyXMLToken reads
// them). Setting the text derives the other fields.
class TMyXMLNode
{
public:
    TMyXMLNode(int level, const QString& text);
    explicit TMyXMLNode(const QString& text);
    TMyXMLNode(const QString& text, int level);

    int Level = 0;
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
    // The same of a text with attributes.
    static QString AttributesOf(const QString& text);
    QString GetAttribute(const QString& name) const;
    void SetAttribute(const QString& name, const QString& value);
    void RemoveAttribute(const QString& name);

    // What SetText derives from a text given as it is kept (the slash of an empty element
    // removed): whether it has attributes and where its element name is (length 0: none).
    struct Derived
    {
        bool hasAttributes = false;
        qsizetype nameStart = 0;
        qsizetype nameLength = 0;
    };
    static Derived Derive(QStringView text);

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
    // The number of an element name in the document (0: none), until it is cleared or parsed.
    uint32_t ElementNameNumber(QStringView name) { return m_tokens.NameNumber(name); }
    // A token (at the level given) whose text its maker knows what AddNode would derive from:
    // the element name, by its number, whether it has attributes, and that it ends not in "/>".
    template <class View> int AddKnownNode(View text, int level, bool hasAttributes, uint32_t name)
    {
        return m_tokens.AppendNumbered(text, level, false, hasAttributes, name);
    }
    // The same for a new text of a token, as TMyXMLToken::SetText gives it.
    template <class View> void SetKnownText(int i, View text, bool hasAttributes, uint32_t name)
    {
        m_tokens.ReplaceNumbered(i, text, false, hasAttributes, name);
    }

    TMyXMLToken Item(int i) const { return TMyXMLToken(const_cast<TMyXMLNodeList*>(this), i); }
    int Count() const { return m_tokens.Count(); }

    void GoTo(int i);
    bool First();
    TMyXMLToken Current() const;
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
    // Gives back the room the texts of changed tokens left, when it is a noticeable part.
    void Squeeze() { m_tokens.Squeeze(); }
    void Fit() { m_tokens.Fit(); }

private:
    friend class TMyXMLToken;
    int level(int i) const { return m_tokens.Level(i); }
    // The level of a token placed after the last one; a child makes its parent non-empty.
    int placeLevel(int level, TNodePlacement placement);
    void emitToken(const QString& text, int level);
    void formatNormalized(int start, bool useTabs, QStringList& lines) const;
    void formatRaw(int start, bool useTabs, QStringList& lines) const;
    QString wrapLine(const QString& line, int level, bool useTabs) const;

    TXMLTokenStore m_tokens;
};
