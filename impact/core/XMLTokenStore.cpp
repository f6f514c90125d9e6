/*
 * Keeps the token texts of one document packed in a few character blocks instead of one string
 * each. A token's text lives in one of three places, chosen in place() and recorded in its flag
 * bits: rebuilt from the element name, as Latin-1 bytes in a block, or as a string of its own in
 * m_own. The readers test those flags before they interpret the token's where field. Changed texts
 * leave gaps in the blocks, which are counted in m_replaced until Squeeze copies the live texts
 * together.
 */
#include "impact/core/XMLTokenStore.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uint32_t FirstBlock = 1024;
constexpr uint32_t LargestBlock = 64 * 1024;
constexpr uint64_t OffsetLimit = uint64_t(1) << 20; // a block is at most 1 MiB
constexpr uint64_t BlockLimit = uint64_t(1) << 20;
// The where field of a block text holds the block index from bit 44 up, the offset in bits 24 to
// 43 and the length in the low 24 bits.
constexpr uint64_t LengthMask = (uint64_t(1) << 24) - 1;

// Copies text into out when every character is Latin-1; false (out partly written) otherwise.
bool toLatin1(QStringView text, char* out)
{
    // The characters are ORed together and tested once at the end, so the loop has no branch. One
    // character above 0xFF is enough to fail: 'a' and U+20AC give 0x20ED.
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    char16_t wide = 0;
    for (qsizetype k = 0; k < n; ++k) {
        wide |= in[k];
        out[k] = static_cast<char>(in[k]);
    }
    return wide < 0x100;
}

bool toLatin1(QLatin1String text, char* out)
{
    if (text.size() > 0)
        std::memcpy(out, text.data(), static_cast<size_t>(text.size()));
    return true;
}

bool isLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

bool isLatin1(QLatin1String)
{
    return true;
}

} // namespace

TXMLTokenStore::TXMLTokenStore()
{
    m_names.emplace_back(); // number 0: no name
}

TXMLTokenStore::~TXMLTokenStore() = default;

// Element names are numbered afresh afterwards, so numbers obtained before must not be passed to
// the Numbered methods. Entry 0 of m_names stays, because number 0 means no name.
void TXMLTokenStore::Clear()
{
    m_tokens.clear();
    m_blocks.clear();
    m_blockSizes.clear();
    m_used = 0;
    m_kept = 0;
    m_replaced = 0;
    m_own.clear();
    m_names.resize(1);
    m_nameIds.clear();
    m_values.clear();
}

// Equal names get equal numbers. At most the eight newest names are compared directly before the
// hash is asked: with 20 entries, numbers 19 down to 12.
uint32_t TXMLTokenStore::internName(QStringView name)
{
    if (name.isEmpty())
        return 0;
    // Documents have few names: the last ones are the likely ones.
    for (size_t k = m_names.size(); k > 1 && k + 8 > m_names.size(); --k) {
        if (QStringView(m_names[k - 1]) == name)
            return static_cast<uint32_t>(k - 1);
    }
    const QString key = name.toString();
    const auto known = m_nameIds.constFind(key);
    if (known != m_nameIds.constEnd())
        return *known;
    // The number shares the 32-bit word of the token with the flags, so it has only 32 - FlagBits
    // bits.
    if (m_names.size() >= (size_t(1) << (32 - FlagBits)))
        throw std::length_error("too many element names in one document");
    const auto id = static_cast<uint32_t>(m_names.size());
    m_names.push_back(key);
    m_nameIds.insert(key, id);
    return id;
}

// True when the text is exactly the name in angle brackets, as "<b>" for the name b, and so can be
// rebuilt without being stored. "</b>" and "<b x="1">" fail on their size. The name number must
// already be in the token's bits.
template <class View> bool TXMLTokenStore::isBareTag(const Token& t, View text) const
{
    const QString& name = m_names[nameId(t)];
    return !name.isEmpty() && text.size() == name.size() + 2 && text.front() == QLatin1Char('<') &&
           text.back() == QLatin1Char('>') && text.mid(1, name.size()) == QStringView(name);
}

// Finds space for length bytes but doesn't reserve it; took() does. If the copy fails in between,
// the next call hands out the same space. Null means the text can't be addressed in a block and
// needs a string of its own.
char* TXMLTokenStore::room(uint64_t length)
{
    if (length >= OffsetLimit)
        return nullptr;
    if (m_blocks.empty() || m_used + length > m_blockSizes.back()) {
        if (m_blocks.size() >= BlockLimit)
            return nullptr;
        // Blocks double from 1024 bytes up to 64 KiB. A longer text gets a block of exactly its
        // size, so one of 100000 bytes gets 100000, and the block after it is 64 KiB again.
        const uint32_t grown =
            m_blockSizes.empty() ? FirstBlock : std::min(LargestBlock, 2 * m_blockSizes.back());
        const auto size = static_cast<uint32_t>(std::max<uint64_t>(grown, length));
        m_blocks.emplace_back(new char[size]);
        m_blockSizes.push_back(size);
        m_used = 0;
    }
    return m_blocks.back().get() + m_used;
}

// Must directly follow the room() call that gave the space, since it takes the last block and
// m_used as the text's position.
void TXMLTokenStore::took(Token& t, uint64_t length)
{
    t.where = (static_cast<uint64_t>(m_blocks.size() - 1) << 44) | (uint64_t(m_used) << 24) | length;
    m_used += static_cast<uint32_t>(length);
    m_kept += length;
}

template <class View> void TXMLTokenStore::place(Token& t, View text)
{
    t.bits &= ~uint32_t(OwnStringBit | BareTagBit);
    if (isBareTag(t, text)) {
        t.bits |= BareTagBit;
        t.where = 0;
        return;
    }
    const auto length = static_cast<uint64_t>(text.size());
    char* out = room(length);
    if (out && toLatin1(text, out)) {
        took(t, length);
        return;
    }
    // Reached for a text with a character beyond Latin-1 or when room() gave none; where is then
    // an index into m_own.
    t.bits |= OwnStringBit;
    t.where = m_own.size();
    m_own.push_back(text.toString());
}

// Valid only for a token with neither BareTagBit nor OwnStringBit, as where means something else
// for those. Squeeze and Fit make the pointer invalid.
const char* TXMLTokenStore::bytes(const Token& t, qsizetype* length) const
{
    *length = static_cast<qsizetype>(t.where & LengthMask);
    return m_blocks[static_cast<size_t>(t.where >> 44)].get() + ((t.where >> 24) & (OffsetLimit - 1));
}

template <class View>
int TXMLTokenStore::append(View text, int level, bool isEmpty, bool hasAttributes, uint32_t name)
{
    Token t{0, level, 0};
    t.bits = (name << FlagBits) | (isEmpty ? EmptyBit : 0) | (hasAttributes ? AttributesBit : 0);
    place(t, text);
    m_tokens.push_back(t);
    return Count() - 1;
}

int TXMLTokenStore::Append(QStringView text, int level, bool isEmpty, bool hasAttributes, QStringView name)
{
    return append(text, level, isEmpty, hasAttributes, internName(name));
}

int TXMLTokenStore::AppendNumbered(QStringView text, int level, bool isEmpty, bool hasAttributes,
                                   uint32_t name)
{
    return append(text, level, isEmpty, hasAttributes, name);
}

int TXMLTokenStore::AppendNumbered(QLatin1String text, int level, bool isEmpty, bool hasAttributes,
                                   uint32_t name)
{
    return append(text, level, isEmpty, hasAttributes, name);
}

void TXMLTokenStore::Replace(int i, QStringView text, bool isEmpty, bool hasAttributes, QStringView name)
{
    replace(i, text, isEmpty, hasAttributes, internName(name));
}

void TXMLTokenStore::ReplaceNumbered(int i, QStringView text, bool isEmpty, bool hasAttributes, uint32_t name)
{
    replace(i, text, isEmpty, hasAttributes, name);
}

void TXMLTokenStore::ReplaceNumbered(int i, QLatin1String text, bool isEmpty, bool hasAttributes,
                                     uint32_t name)
{
    replace(i, text, isEmpty, hasAttributes, name);
}

template <class View>
void TXMLTokenStore::replace(int i, View text, bool isEmpty, bool hasAttributes, uint32_t name)
{
    Token& t = m_tokens[static_cast<size_t>(i)];
    const Token old = t;
    // The value bit is carried over, so an attached value survives a change of text. The new name
    // must be set before isBareTag looks it up.
    t.bits = (name << FlagBits) | (old.bits & ValueBit) | (isEmpty ? EmptyBit : 0) |
             (hasAttributes ? AttributesBit : 0);
    const bool bare = isBareTag(t, text);
    // A token that has its own string keeps that slot for later texts, even Latin-1 ones, unless
    // the new text is a bare tag. The slot is emptied but not removed, because other tokens refer
    // to m_own by index.
    if (old.bits & OwnStringBit) {
        if (!bare) {
            t.bits |= OwnStringBit;
            m_own[static_cast<size_t>(old.where)] = text.toString();
            return;
        }
        m_own[static_cast<size_t>(old.where)].clear();
    } else if (!(old.bits & BareTagBit)) {
        qsizetype oldLength = 0;
        char* at = const_cast<char*>(bytes(old, &oldLength));
        // The whole old text is counted as replaced first; an in-place write then takes its part
        // back. Going from 20 to 12 bytes leaves m_kept 8 lower and m_replaced 8 higher.
        m_kept -= static_cast<uint64_t>(oldLength);
        m_replaced += static_cast<uint64_t>(oldLength);
        if (!bare && text.size() <= oldLength && isLatin1(text)) {
            // In place: the rest of the old text is room no token reads.
            toLatin1(text, at);
            const auto length = static_cast<uint64_t>(text.size());
            t.where = (old.where & ~LengthMask) | length;
            m_kept += length;
            m_replaced -= length;
            return;
        }
    }
    place(t, text);
}

QString TXMLTokenStore::Text(int i) const
{
    const Token& t = m_tokens[static_cast<size_t>(i)];
    if (t.bits & BareTagBit)
        return QLatin1Char('<') + m_names[nameId(t)] + QLatin1Char('>');
    if (t.bits & OwnStringBit)
        return m_own[static_cast<size_t>(t.where)];
    qsizetype n = 0;
    const char* b = bytes(t, &n);
    return QString::fromLatin1(b, n);
}

qsizetype TXMLTokenStore::TextSize(int i) const
{
    const Token& t = m_tokens[static_cast<size_t>(i)];
    if (t.bits & BareTagBit)
        return m_names[nameId(t)].size() + 2;
    if (t.bits & OwnStringBit)
        return m_own[static_cast<size_t>(t.where)].size();
    return static_cast<qsizetype>(t.where & LengthMask);
}

bool TXMLTokenStore::TextContains(int i, QLatin1String s) const
{
    const Token& t = m_tokens[static_cast<size_t>(i)];
    if (t.bits & (BareTagBit | OwnStringBit))
        return Text(i).contains(s);
    qsizetype n = 0;
    const char* b = bytes(t, &n);
    return QLatin1String(b, n).contains(s);
}

bool TXMLTokenStore::TextEquals(int i, qsizetype from, qsizetype length, QStringView s) const
{
    const Token& t = m_tokens[static_cast<size_t>(i)];
    // These two kinds have no bytes in a block, so the string is built; the temporary lives until
    // the comparison is done.
    if (t.bits & (BareTagBit | OwnStringBit))
        return QStringView(Text(i)).mid(from, length) == s;
    qsizetype n = 0;
    const char* b = bytes(t, &n);
    return QLatin1String(b, n).mid(from, length) == s;
}

void TXMLTokenStore::SetEmpty(int i, bool isEmpty)
{
    Token& t = m_tokens[static_cast<size_t>(i)];
    t.bits = isEmpty ? t.bits | EmptyBit : t.bits & ~uint32_t(EmptyBit);
}

QString TXMLTokenStore::Value(int i) const
{
    const Token& t = m_tokens[static_cast<size_t>(i)];
    return (t.bits & ValueBit) ? m_values.value(i) : QString();
}

void TXMLTokenStore::SetValue(int i, const QString& value)
{
    Token& t = m_tokens[static_cast<size_t>(i)];
    // A null string removes the value, while an empty one that isn't null is stored as a value.
    if (value.isNull()) {
        t.bits &= ~uint32_t(ValueBit);
        m_values.remove(i);
    } else {
        t.bits |= ValueBit;
        m_values.insert(i, value);
    }
}

// Drops the tokens without an element name and closes the gaps, so the indexes of later tokens
// change.
void TXMLTokenStore::KeepNamed()
{
    std::deque<Token> kept;
    QHash<int, QString> values;
    for (size_t k = 0; k < m_tokens.size(); ++k) {
        const Token& t = m_tokens[k];
        if (nameId(t) == 0) {
            if (!(t.bits & (BareTagBit | OwnStringBit)))
                m_replaced += t.where & LengthMask;
            continue;
        }
        // Values are keyed by token index and must move along. The size of kept before the push is
        // the new index: if token 1 of three is dropped, the value of token 2 goes to key 1.
        if (t.bits & ValueBit)
            values.insert(static_cast<int>(kept.size()), m_values.value(static_cast<int>(k)));
        kept.push_back(t);
    }
    m_tokens = std::move(kept);
    m_values = std::move(values);
    Squeeze();
}

void TXMLTokenStore::Squeeze()
{
    // Copying pays only from about a sixteenth of the total: with 1600 bytes kept, 100 replaced
    // are left alone (1700 / 16 is 106). The test for zero is needed because a total below 16
    // divides to 0.
    if (m_replaced == 0 || m_replaced < (m_kept + m_replaced) / 16)
        return;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<uint32_t> sizes;
    // The old blocks stay alive in the local vector until every text is copied, so both sets are
    // in memory for a while.
    blocks.swap(m_blocks);
    sizes.swap(m_blockSizes);
    m_used = 0;
    m_kept = 0;
    m_replaced = 0;
    for (Token& t : m_tokens) {
        if (t.bits & (BareTagBit | OwnStringBit))
            continue;
        const auto length = static_cast<qsizetype>(t.where & LengthMask);
        const char* from =
            blocks[static_cast<size_t>(t.where >> 44)].get() + ((t.where >> 24) & (OffsetLimit - 1));
        // The text was Latin-1 and fitted a block before; it fits again.
        char* out = room(static_cast<uint64_t>(length));
        std::memcpy(out, from, static_cast<size_t>(length));
        took(t, static_cast<uint64_t>(length));
    }
}

// Cuts the last block down to the bytes in use. The next text that isn't empty then opens a new
// block.
void TXMLTokenStore::Fit()
{
    if (m_blocks.empty() || m_used >= m_blockSizes.back())
        return;
    // The tokens name their block by its index and their text by its offset, which stay.
    std::unique_ptr<char[]> fitted(new char[std::max<uint32_t>(m_used, 1)]);
    std::memcpy(fitted.get(), m_blocks.back().get(), m_used);
    m_blocks.back() = std::move(fitted);
    m_blockSizes.back() = m_used;
}
