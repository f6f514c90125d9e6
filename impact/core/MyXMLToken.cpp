/*
 * Forwards reads and changes of one token to its document's token store by index. Attribute edits
 * go through a separate TMyXMLNode: Node builds it, the node changes its text, and store writes it
 * back. Apart from MoveToFirstChild, the methods here use m_owner unchecked and need a handle with
 * a document.
 */
#include "impact/core/MyXMLToken.h"

#include "impact/core/PellamXML.h"

int TMyXMLToken::Level() const
{
    return m_owner->m_tokens.Level(m_index);
}

QString TMyXMLToken::Text() const
{
    return m_owner->m_tokens.Text(m_index);
}

const QString& TMyXMLToken::Name() const
{
    return m_owner->m_tokens.Name(m_index);
}

bool TMyXMLToken::IsEmpty() const
{
    return m_owner->m_tokens.IsEmpty(m_index);
}

bool TMyXMLToken::HasAttributes() const
{
    return m_owner->m_tokens.HasAttributes(m_index);
}

QString TMyXMLToken::Value() const
{
    return m_owner->m_tokens.Value(m_index);
}

bool TMyXMLToken::TextContains(QLatin1String s) const
{
    return m_owner->m_tokens.TextContains(m_index, s);
}

TMyXMLNode TMyXMLToken::Node() const
{
    // The fields are filled directly, not through SetText: the stored text no longer has the slash
    // of an empty element, so deriving again would lose IsEmpty.
    TMyXMLNode node(Level(), QString());
    node.Text = Text();
    node.IsEmpty = IsEmpty();
    node.HasAttributes = HasAttributes();
    node.Name = Name();
    node.Value = Value();
    return node;
}

QString TMyXMLToken::NodeValue() const
{
    const QString text = Text();
    return text.startsWith(QLatin1Char('<')) ? Value() : text;
}

QString TMyXMLToken::AttributesText() const
{
    return HasAttributes() ? Node().AttributesText() : QString();
}

QString TMyXMLToken::GetAttribute(const QString& name) const
{
    return Node().GetAttribute(name);
}

void TMyXMLToken::store(const TMyXMLNode& node) const
{
    m_owner->m_tokens.Replace(m_index, node.Text, node.IsEmpty, node.HasAttributes, node.Name);
}

void TMyXMLToken::SetText(const QString& text) const
{
    const bool isEmpty =
        text.startsWith(QLatin1Char('<')) && text.size() >= 2 && text.at(text.size() - 2) == QLatin1Char('/');
    if (isEmpty) {
        // The node cuts the slash, so "<a/>" is stored as "<a>" with the empty flag set.
        store(TMyXMLNode(Level(), text));
        return;
    }
    // What TMyXMLNode::SetText derives, without a token of its own.
    const TMyXMLNode::Derived d = TMyXMLNode::Derive(text);
    m_owner->m_tokens.Replace(m_index, text, false, d.hasAttributes,
                              QStringView(text).mid(d.nameStart, d.nameLength));
}

void TMyXMLToken::SetAttribute(const QString& name, const QString& value) const
{
    TMyXMLNode node = Node();
    node.SetAttribute(name, value);
    store(node);
}

void TMyXMLToken::RemoveAttribute(const QString& name) const
{
    TMyXMLNode node = Node();
    node.RemoveAttribute(name);
    store(node);
}

bool TMyXMLToken::MoveToFirstChild() const
{
    if (!m_owner)
        return false;
    m_owner->GoTo(m_index);
    // The -1 asks for the child of the cursor, which GoTo has just set. Without a child the result
    // is false and the cursor stays on this token.
    return m_owner->FirstChild(-1);
}
