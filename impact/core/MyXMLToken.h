#pragma once

#include <QLatin1String>
#include <QString>

class TMyXMLNode;
class TMyXMLNodeList;

// A token of a document, by its index: reads and changes it in the document. The arrow
// reaches the token's members as for a pointer. An empty handle (no document) is what
// Current() gives without a token.
class TMyXMLToken
{
public:
    TMyXMLToken() = default;
    TMyXMLToken(TMyXMLNodeList* owner, int index) : m_owner(owner), m_index(index) {}
    const TMyXMLToken* operator->() const { return this; }
    explicit operator bool() const { return m_owner != nullptr; }
    bool operator==(const TMyXMLToken& other) const = default;

    int Index() const { return m_index; }
    TMyXMLNodeList* Owner() const { return m_owner; }
    int Level() const;
    QString Text() const;
    const QString& Name() const;
    bool IsEmpty() const;
    bool HasAttributes() const;
    QString Value() const;
    // Whether the text holds s, without making a string of it.
    bool TextContains(QLatin1String s) const;
    // The token on its own.
    TMyXMLNode Node() const;

    QString NodeValue() const;
    QString AttributesText() const;
    QString GetAttribute(const QString& name) const;
    // As for TMyXMLNode; the token keeps its level and value.
    void SetText(const QString& text) const;
    void SetAttribute(const QString& name, const QString& value) const;
    void RemoveAttribute(const QString& name) const;
    // Moves the owner's cursor to this token and then to its first child.
    bool MoveToFirstChild() const;

private:
    void store(const TMyXMLNode& node) const;

    TMyXMLNodeList* m_owner = nullptr;
    int m_index = 0;
};
