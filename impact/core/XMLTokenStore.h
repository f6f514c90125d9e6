#pragma once

#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// The tokens of one document, kept small: each token is 16 bytes (its level, its flags, the
// number of its element name and where its text is), its text is kept as 8-bit characters in
// blocks shared by all tokens, and an element name is kept once for all tokens that carry it.
// A text with a character beyond Latin-1 (or longer than a block may be) is kept as a string
// of its own; a text that is just "<" name ">" is not kept at all. What the store holds reads
// back exactly as it was given.
class TXMLTokenStore
{
public:
    TXMLTokenStore();
    ~TXMLTokenStore();
    TXMLTokenStore(const TXMLTokenStore&) = delete;
    TXMLTokenStore& operator=(const TXMLTokenStore&) = delete;

    void Clear();
    int Count() const { return static_cast<int>(m_tokens.size()); }

    // Appends a token with the text as it is to be kept, its flags and its element name (empty:
    // none); returns its index.
    int Append(QStringView text, int level, bool isEmpty, bool hasAttributes, QStringView name);
    // Gives the token another text (and flags); the name is the one given, not the text's.
    void Replace(int i, QStringView text, bool isEmpty, bool hasAttributes, QStringView name);
    // The number of an element name in the store (0: none), for the two below; it holds until
    // the store is cleared.
    uint32_t NameNumber(QStringView name) { return internName(name); }
    // Append and Replace with the element name by its number; a text given as 8-bit characters
    // goes into the blocks as it is.
    int AppendNumbered(QStringView text, int level, bool isEmpty, bool hasAttributes, uint32_t name);
    int AppendNumbered(QLatin1String text, int level, bool isEmpty, bool hasAttributes, uint32_t name);
    void ReplaceNumbered(int i, QStringView text, bool isEmpty, bool hasAttributes, uint32_t name);
    void ReplaceNumbered(int i, QLatin1String text, bool isEmpty, bool hasAttributes, uint32_t name);

    QString Text(int i) const;
    // Whether the text holds s (Latin-1), without making a string of the text.
    bool TextContains(int i, QLatin1String s) const;
    // The text's characters from..from+length (clipped) compare equal to s.
    bool TextEquals(int i, qsizetype from, qsizetype length, QStringView s) const;
    qsizetype TextSize(int i) const;
    const QString& Name(int i) const { return m_names[nameId(m_tokens[static_cast<size_t>(i)])]; }
    int Level(int i) const { return m_tokens[static_cast<size_t>(i)].level; }
    void SetLevel(int i, int level) { m_tokens[static_cast<size_t>(i)].level = level; }
    bool IsEmpty(int i) const { return (m_tokens[static_cast<size_t>(i)].bits & EmptyBit) != 0; }
    void SetEmpty(int i, bool isEmpty);
    bool HasAttributes(int i) const { return (m_tokens[static_cast<size_t>(i)].bits & AttributesBit) != 0; }
    QString Value(int i) const;
    void SetValue(int i, const QString& value);

    // Keeps only the tokens with an element name, in their order.
    void KeepNamed();
    // Gives back the room of texts that were replaced, when it is a noticeable part.
    void Squeeze();
    // Gives back the room of the last block beyond the texts it holds (a document that is
    // complete); appending goes on in a new block.
    void Fit();

private:
    static constexpr uint32_t EmptyBit = 1;
    static constexpr uint32_t AttributesBit = 2;
    static constexpr uint32_t OwnStringBit = 4; // where: index into m_own
    static constexpr uint32_t BareTagBit = 8;   // the text is "<" name ">"
    static constexpr uint32_t ValueBit = 16;    // m_values holds a value for the token
    static constexpr int FlagBits = 5;
    struct Token
    {
        uint64_t where; // block << 44 | offset << 24 | length, or see OwnStringBit
        int32_t level;
        uint32_t bits; // name number << FlagBits | flags
    };
    static uint32_t nameId(const Token& t) { return t.bits >> FlagBits; }
    uint32_t internName(QStringView name);
    template <class View> bool isBareTag(const Token& t, View text) const;
    // Room for length bytes at the end of the last block (a new block when it has none), or
    // nullptr when the text cannot go into a block.
    char* room(uint64_t length);
    // The token's text is the length bytes at the end of the last block.
    void took(Token& t, uint64_t length);
    // Sets where and the text's flags of t for text, copying it into the blocks or m_own.
    template <class View> void place(Token& t, View text);
    template <class View> int append(View text, int level, bool isEmpty, bool hasAttributes, uint32_t name);
    template <class View> void replace(int i, View text, bool isEmpty, bool hasAttributes, uint32_t name);
    const char* bytes(const Token& t, qsizetype* length) const;

    std::deque<Token> m_tokens;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<uint32_t> m_blockSizes;
    uint32_t m_used = 0;       // bytes used in the last block
    uint64_t m_kept = 0;       // text bytes in the blocks
    uint64_t m_replaced = 0;   // bytes of the blocks no token reads any more
    std::deque<QString> m_own; // texts kept as strings
    std::vector<QString> m_names;
    QHash<QString, uint32_t> m_nameIds;
    QHash<int, QString> m_values;
};
