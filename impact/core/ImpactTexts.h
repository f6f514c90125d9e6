#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class TImpactNames;
class TMyXMLNodeList;
enum class TImpactDirection;

// The texts of the impact document's tokens, for one document at a time: the type and
// relation names looked up once each, the element names numbered once each in the document,
// and each text made as 8-bit characters when it holds none wider, which the document keeps as
// they are. A text with a wider character is made as a string; both read back the same.
class TImpactTexts
{
public:
    explicit TImpactTexts(TImpactNames& names);

    // A new document (after it was parsed) for a walk in the direction.
    void Begin(TMyXMLNodeList& doc, TImpactDirection direction);

    // What the texts of the elements of a type are made of.
    struct Type
    {
        QString Name;          // its long name
        std::string Latin1;    // the same as 8-bit characters, when Name has none wider
        bool IsLatin1 = false; // Name has no character beyond 8 bits
        bool HasQuote = false; // Name holds a '"'
        bool Unbroken = false; // Name is not empty and holds no blank or control character
        uint32_t Element = 0;  // the number of the element name its texts derive
    };
    // The type of a code, looked up at its first use in the document; it stays until Begin.
    const Type& TypeOf(int code);

    // Appends the group element of the relation, "<name>", at the level.
    void AddRelation(int relation, int level);
    // Appends `<type Id="id" Name="name" Count="count" Distance="distance">` (the name with "<"
    // and ">" escaped); SetElement gives a token that text.
    int AddElement(int type, int id, const QString& name, int count, int distance, int level);
    void SetElement(int token, int type, int id, const QString& name, int count, int distance);
    // Appends a token for the element of a result whose text SetElement or SetFinal gives later.
    int AddLaterElement(int type, int level);
    // Gives the token `<type Name="name" Distance="distance">`; AddFinal appends one.
    void SetFinal(int token, int type, const QString& name, int distance);
    int AddFinal(int type, const QString& name, int distance, int level);
    // Appends `<type Name="name" Ref="ref" Distance="distance">`.
    int AddReference(int type, const QString& name, int ref, int distance, int level);
    int AddReference(int type, const QString& name, QStringView ref, int distance, int level);

private:
    struct Relation
    {
        bool Known = false;
        QString Text;         // "<name>"
        bool Derived = false; // Text is no empty-element tag: its name and attributes are known
        bool HasAttributes = false;
        uint32_t Element = 0;
    };
    Relation& relationOf(int code);
    QString relationElementName(int relation) const;

    // The text being made: 8-bit characters while it holds no wider one, then a string.
    void begin();
    void add(QLatin1String s);
    void add(const Type& type);
    void add(QStringView s);
    void addEscaped(QStringView name); // "<" as "&lt;", ">" as "&gt;"
    void addNumber(int value);
    void widen();
    int append(int level, uint32_t element);
    void replace(int token, uint32_t element);

    // The text of AddElement, as the text being made.
    void makeElement(const Type& type, int id, const QString& name, int count, int distance);
    // `<type Name="name` and `" Distance="distance">`, the beginning and end of the texts.
    void beginNamed(const Type& type, const QString& name);
    void endWithDistance(int distance);
    // AddReference's, with ref a number or a text.
    template <class Ref>
    int reference(int type, const QString& name, const Ref& ref, int distance, int level);

    TImpactNames& m_names;
    TMyXMLNodeList* m_doc = nullptr;
    TImpactDirection m_direction;
    // By code for the small codes, else by a map; what TypeOf gives stays where it is.
    std::deque<Type> m_types;
    std::vector<bool> m_typeKnown;
    std::unordered_map<int, Type> m_otherTypes;
    std::deque<Relation> m_relations;
    std::unordered_map<int, Relation> m_otherRelations;
    std::string m_bytes;
    QString m_wide;
    bool m_isWide = false;
};
