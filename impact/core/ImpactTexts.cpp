/*
 * Makes the start tags of the impact document and stores them in a TMyXMLNodeList together with
 * facts worked out beforehand. Begin binds a document and must come before the other public calls,
 * since m_doc is null until then. An adding or setting call fetches its type from the cache,
 * writes the text piece by piece into one shared buffer and hands it on through append or replace.
 * That buffer is either m_bytes or m_wide, told apart by m_isWide, so one text has to be finished
 * before the next is begun.
 */
#include "impact/core/ImpactTexts.h"

#include "impact/core/ImpactEngine.h"
#include "impact/core/PellamXML.h"

#include <type_traits>

namespace {

// Codes from 0 to 4095 index the deques directly. Negative and larger codes go to the hash maps,
// so one large code does not grow a deque up to its value.
constexpr int CodeSlots = 4096; // type and relation codes kept in a vector

// The same test TMyXMLNodeList::AddNode makes: in "<a/>" the last character but one is the slash.
// The size check keeps the index from going negative.
bool isEmptyElementTag(QStringView text)
{
    return text.startsWith(QLatin1Char('<')) && text.size() >= 2 &&
           text.at(text.size() - 2) == QLatin1Char('/');
}

} // namespace

TImpactTexts::TImpactTexts(TImpactNames& names) : m_names(names), m_direction(TImpactDirection::Backward) {}

void TImpactTexts::Begin(TMyXMLNodeList& doc, TImpactDirection direction)
{
    // The document is kept by pointer and has to outlive the calls that follow. The caches go with
    // it because the element numbers in them were given by the previous document; references got
    // from TypeOf end here.
    m_doc = &doc;
    m_direction = direction;
    m_types.clear();
    m_typeKnown.clear();
    m_otherTypes.clear();
    m_relations.clear();
    m_otherRelations.clear();
}

// The reference stays good while further types are added: growing a deque at its end and adding to
// an unordered_map both leave existing elements in place. A vector of Type would move them.
const TImpactTexts::Type& TImpactTexts::TypeOf(int code)
{
    Type* type = nullptr;
    if (code >= 0 && code < CodeSlots) {
        const auto slot = static_cast<size_t>(code);
        if (slot < m_typeKnown.size() && m_typeKnown[slot])
            return m_types[slot];
        // The two containers grow together, so a first code of 5 makes six slots of which 0 to 4
        // stay unknown.
        if (slot >= m_types.size()) {
            m_types.resize(slot + 1);
            m_typeKnown.resize(slot + 1, false);
        }
        m_typeKnown[slot] = true;
        type = &m_types[slot];
    } else {
        const auto known = m_otherTypes.find(code);
        if (known != m_otherTypes.end())
            return known->second;
        type = &m_otherTypes[code];
    }
    type->Name = m_names.TypeLongName(code);
    type->IsLatin1 = true;
    // Starts true for a name with characters and is lost at the first one with a code of 32 or
    // less.
    type->Unbroken = !type->Name.isEmpty();
    for (const QChar c : type->Name) {
        type->IsLatin1 = type->IsLatin1 && c.unicode() < 0x100;
        type->HasQuote = type->HasQuote || c == QLatin1Char('"');
        type->Unbroken = type->Unbroken && c.unicode() > 32;
    }
    if (type->IsLatin1) {
        const QByteArray bytes = type->Name.toLatin1();
        type->Latin1.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    // Every text of the type's elements and references goes on with ` Name="` after the name:
    // the element name the document derives from them is the one it derives from this.
    const QString probe = QLatin1Char('<') + type->Name + QLatin1String(" Name=\"\">");
    // The probe holds a "=", so its element name ends at the first blank: a long name "Data Field"
    // gives the element "Data".
    const TMyXMLNode::Derived d = TMyXMLNode::Derive(probe);
    type->Element = m_doc->ElementNameNumber(QStringView(probe).mid(d.nameStart, d.nameLength));
    return *type;
}

QString TImpactTexts::relationElementName(int relation) const
{
    QString name = m_direction == TImpactDirection::Backward ? m_names.RelationReverseName(relation)
                                                             : m_names.RelationLongName(relation);
    // Without attributes the element name runs up to the ">", so blanks would become part of it;
    // "is used by" turns into "is_used_by".
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

TImpactTexts::Relation& TImpactTexts::relationOf(int code)
{
    Relation* relation = nullptr;
    if (code >= 0 && code < CodeSlots) {
        const auto slot = static_cast<size_t>(code);
        if (slot >= m_relations.size())
            m_relations.resize(slot + 1);
        relation = &m_relations[slot];
    } else {
        relation = &m_otherRelations[code];
    }
    // Slots made by growing the deque are blank entries, so the entry itself has to tell whether
    // it was filled.
    if (relation->Known)
        return *relation;
    relation->Known = true;
    relation->Text = QLatin1Char('<') + relationElementName(code) + QLatin1Char('>');
    // A name ending in "/" makes the text an empty-element tag. Its slash must be cut and its
    // empty flag set, which AddNode does, so AddRelation takes that path for it.
    relation->Derived = !isEmptyElementTag(relation->Text);
    if (relation->Derived) {
        const TMyXMLNode::Derived d = TMyXMLNode::Derive(relation->Text);
        relation->HasAttributes = d.hasAttributes;
        relation->Element =
            m_doc->ElementNameNumber(QStringView(relation->Text).mid(d.nameStart, d.nameLength));
    }
    return *relation;
}

void TImpactTexts::AddRelation(int relation, int level)
{
    const Relation& r = relationOf(relation);
    if (r.Derived)
        m_doc->AddKnownNode(QStringView(r.Text), level, r.HasAttributes, r.Element);
    else
        m_doc->AddNode(r.Text, level, TNodePlacement::AsGiven);
}

// ---- The text being made -------------------------------------------------------------------

void TImpactTexts::begin()
{
    // m_wide may keep the previous text, because widen assigns it afresh before anything is added
    // to it.
    m_bytes.clear();
    m_isWide = false;
}

void TImpactTexts::widen()
{
    // Latin-1 bytes map to the characters of the same code, so what was collected so far is
    // carried over unchanged.
    m_wide = QString::fromLatin1(m_bytes.data(), static_cast<qsizetype>(m_bytes.size()));
    m_isWide = true;
}

void TImpactTexts::add(QLatin1String s)
{
    if (m_isWide)
        m_wide += s;
    else
        m_bytes.append(s.data(), static_cast<size_t>(s.size()));
}

void TImpactTexts::add(const Type& type)
{
    if (!m_isWide && type.IsLatin1) {
        m_bytes += type.Latin1;
        return;
    }
    add(QStringView(type.Name));
}

void TImpactTexts::add(QStringView s)
{
    // Characters go to the bytes up to the first wide one; then the buffer is widened and the rest
    // follows from k. When the buffer is already wide, k is still 0 and the whole of s is added.
    qsizetype k = 0;
    if (!m_isWide) {
        for (; k < s.size() && s.at(k).unicode() < 0x100; ++k)
            m_bytes.push_back(static_cast<char>(s.at(k).unicode()));
        if (k == s.size())
            return;
        widen();
    }
    m_wide += s.mid(k);
}

void TImpactTexts::addEscaped(QStringView name)
{
    for (qsizetype k = 0; k < name.size(); ++k) {
        const QChar c = name.at(k);
        if (c == QLatin1Char('<'))
            add(QLatin1String("&lt;"));
        else if (c == QLatin1Char('>'))
            add(QLatin1String("&gt;"));
        else if (m_isWide)
            m_wide += c;
        else if (c.unicode() < 0x100)
            m_bytes.push_back(static_cast<char>(c.unicode()));
        else {
            widen();
            m_wide += c;
        }
    }
}

void TImpactTexts::addNumber(int value)
{
    char digits[16];
    int n = 0;
    // In 64 bits the smallest int can be negated without overflow.
    auto v = static_cast<int64_t>(value);
    const bool negative = v < 0;
    if (negative)
        v = -v;
    // Digits come out last first: -120 is collected as "0", "2", "1", "-" and reversed below.
    // Testing at the end of the loop gives zero its one digit. The longest int takes 11 characters
    // of the 16.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        digits[n++] = '-';
    char out[16];
    for (int k = 0; k < n; ++k)
        out[k] = digits[n - 1 - k];
    add(QLatin1String(out, n));
}

int TImpactTexts::append(int level, uint32_t element)
{
    // The attributes flag is always true here because the finished texts carry at least Name and
    // Distance.
    if (m_isWide)
        return m_doc->AddKnownNode(QStringView(m_wide), level, true, element);
    return m_doc->AddKnownNode(QLatin1String(m_bytes.data(), static_cast<qsizetype>(m_bytes.size())), level,
                               true, element);
}

void TImpactTexts::replace(int token, uint32_t element)
{
    if (m_isWide)
        m_doc->SetKnownText(token, QStringView(m_wide), true, element);
    else
        m_doc->SetKnownText(token, QLatin1String(m_bytes.data(), static_cast<qsizetype>(m_bytes.size())),
                            true, element);
}

// ---- The texts -----------------------------------------------------------------------------

void TImpactTexts::makeElement(const Type& type, int id, const QString& name, int count, int distance)
{
    // For type name "Table", id 7, name "a<b", count 3 and distance 1 this gives `<Table Id="7"
    // Name="a&lt;b" Count="3" Distance="1">`.
    begin();
    add(QLatin1String("<"));
    add(type);
    add(QLatin1String(" Id=\""));
    addNumber(id);
    add(QLatin1String("\" Name=\""));
    addEscaped(name);
    add(QLatin1String("\" Count=\""));
    addNumber(count);
    endWithDistance(distance);
}

void TImpactTexts::beginNamed(const Type& type, const QString& name)
{
    // Leaves the quote of the Name value open. The next piece has to start with the closing quote,
    // as endWithDistance and the Ref part do.
    begin();
    add(QLatin1String("<"));
    add(type);
    add(QLatin1String(" Name=\""));
    addEscaped(name);
}

void TImpactTexts::endWithDistance(int distance)
{
    add(QLatin1String("\" Distance=\""));
    addNumber(distance);
    add(QLatin1String("\">"));
}

int TImpactTexts::AddElement(int type, int id, const QString& name, int count, int distance, int level)
{
    const Type& t = TypeOf(type);
    makeElement(t, id, name, count, distance);
    return append(level, t.Element);
}

void TImpactTexts::SetElement(int token, int type, int id, const QString& name, int count, int distance)
{
    const Type& t = TypeOf(type);
    makeElement(t, id, name, count, distance);
    replace(token, t.Element);
}

int TImpactTexts::AddLaterElement(int type, int level)
{
    // The token gets an empty text but already its element number and attributes flag. SetElement
    // or SetFinal should later be called with the same type, as they pass that type's element
    // number again.
    begin();
    return append(level, TypeOf(type).Element);
}

int TImpactTexts::AddFinal(int type, const QString& name, int distance, int level)
{
    const Type& t = TypeOf(type);
    beginNamed(t, name);
    endWithDistance(distance);
    return append(level, t.Element);
}

void TImpactTexts::SetFinal(int token, int type, const QString& name, int distance)
{
    const Type& t = TypeOf(type);
    beginNamed(t, name);
    endWithDistance(distance);
    replace(token, t.Element);
}

template <class Ref>
int TImpactTexts::reference(int type, const QString& name, const Ref& ref, int distance, int level)
{
    const Type& t = TypeOf(type);
    beginNamed(t, name);
    add(QLatin1String("\" Ref=\""));
    // Chosen at compile time, since addNumber does not accept a text and add does not accept an
    // int.
    if constexpr (std::is_same_v<Ref, int>)
        addNumber(ref);
    else
        add(ref);
    endWithDistance(distance);
    return append(level, t.Element);
}

int TImpactTexts::AddReference(int type, const QString& name, int ref, int distance, int level)
{
    return reference(type, name, ref, distance, level);
}

int TImpactTexts::AddReference(int type, const QString& name, QStringView ref, int distance, int level)
{
    return reference(type, name, ref, distance, level);
}
