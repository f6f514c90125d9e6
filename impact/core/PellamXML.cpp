/*
 * Reads XML text into a flat list of tokens, moves a cursor over it and writes it back as indented
 * text. Nesting exists only as a level on each token: an element's content is the run of deeper
 * tokens after it. Parse gives start tags, texts and end tags as separate tokens; Normalize folds
 * values into their start tags and sets Normalized, which decides how FormatText writes.
 * TMyXMLNode edits attributes directly in the tag's text, relying on the single blanks and tight
 * "=" that Parse produces.
 */
#include "impact/core/PellamXML.h"

#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"

#include <QFile>
#include <QList>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QChar Quote = QLatin1Char('"');

bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// The characters findPrefixed accepts in a namespace prefix when it walks back from the colon.
bool isPrefixChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

} // namespace

// ---- TMyXMLNode ----------------------------------------------------------------------------

TMyXMLNode::TMyXMLNode(int level, const QString& text) : Level(level)
{
    SetText(text);
}

TMyXMLNode::TMyXMLNode(const QString& text) : TMyXMLNode(0, text) {}

TMyXMLNode::TMyXMLNode(const QString& text, int level) : TMyXMLNode(level, text) {}

// Works on a text whose empty-element slash is already cut; for "<a/>" the name would come out as
// "a/". In `<item id="1">` the first blank is at 5, so the name starts at 1 with length 4; in
// "<item>" the length is the size of 6 less the two brackets. Plain texts, end tags, comments and
// instructions get no name.
TMyXMLNode::Derived TMyXMLNode::Derive(QStringView text)
{
    Derived d;
    // Any "=" counts, also one in a plain text such as "a=b".
    d.hasAttributes = text.contains(QLatin1Char('='));
    if (text.startsWith(QLatin1Char('<')) && text.size() >= 2) {
        const QChar second = text.at(1);
        if (second != QLatin1Char('!') && second != QLatin1Char('/') && second != QLatin1Char('?')) {
            d.nameStart = 1;
            if (d.hasAttributes) {
                const qsizetype space = text.indexOf(QLatin1Char(' '));
                d.nameLength = space < 0 ? text.size() - 1 : space - 1;
            } else {
                d.nameLength = text.size() - 2;
            }
        }
    }
    return d;
}

void TMyXMLNode::SetText(const QString& text)
{
    // The slash is kept as a flag and not in the text, so "<a/>" becomes "<a>" and an attribute
    // can be added at the end without minding it. The formatters put the slash back.
    IsEmpty =
        text.startsWith(QLatin1Char('<')) && text.size() >= 2 && text.at(text.size() - 2) == QLatin1Char('/');
    Text = IsEmpty ? text.left(text.size() - 2) + QLatin1Char('>') : text;
    const Derived d = Derive(Text);
    HasAttributes = d.hasAttributes;
    Name = d.nameLength > 0 ? Text.mid(d.nameStart, d.nameLength) : QString();
}

QString TMyXMLNode::NodeValue() const
{
    // A plain text token is its own value; a tag carries its value separately.
    return Text.startsWith(QLatin1Char('<')) ? Value : Text;
}

QString TMyXMLNode::AttributesText() const
{
    return HasAttributes ? AttributesOf(Text) : QString();
}

QString TMyXMLNode::AttributesOf(const QString& text)
{
    // Drops both brackets, then the name up to the first blank: `<a x="1" y="2">` gives `x="1"
    // y="2"`.
    const QString inner = text.mid(1, text.size() - 2);
    const int space = inner.indexOf(QLatin1Char(' '));
    return space < 0 ? QString() : inner.mid(space + 1);
}

int TMyXMLNode::findAttribute(const QString& name, int* valueStart, int* valueEnd) const
{
    // The leading blank makes the name match whole: without it "id" would also be found in
    // `guid="`. In `<a id="7">` the match is at 2, the value starts at 7 and ends at 8. The result
    // is the position of the blank, which lets RemoveAttribute cut from there; on -1 the outputs
    // are untouched.
    const QString pattern = QLatin1Char(' ') + name + QLatin1String("=\"");
    const int at = Text.indexOf(pattern);
    if (at < 0)
        return -1;
    *valueStart = at + pattern.size();
    // A value without a closing quote runs to the end of the text.
    const int close = Text.indexOf(Quote, *valueStart);
    *valueEnd = close < 0 ? Text.size() : close;
    return at;
}

// Finds the attribute under any namespace prefix. In `<a x:id="7">` the colon is at 4, the walk
// back stops at 3 where the prefix begins, and the cut starts at the blank at 2. The result is the
// position of the colon, so callers that cut use cutStart. A name that already has a prefix is
// left to findAttribute.
int TMyXMLNode::findPrefixed(const QString& name, int* cutStart, int* valueStart, int* valueEnd) const
{
    if (name.contains(QLatin1Char(':')))
        return -1;
    const QString pattern = QLatin1Char(':') + name + QLatin1String("=\"");
    for (int at = Text.indexOf(pattern); at >= 0; at = Text.indexOf(pattern, at + 1)) {
        int word = at;
        while (word > 0 && isPrefixChar(Text.at(word - 1)))
            --word;
        // Needs at least one prefix character and a blank before it; otherwise the match is part
        // of something else and the search goes on behind it.
        if (word == at || word == 0 || Text.at(word - 1) != QLatin1Char(' '))
            continue;
        const int start = at + pattern.size();
        const int close = Text.indexOf(Quote, start);
        const int end = close < 0 ? Text.size() : close;
        if (end == start)
            continue; // an empty value does not count
        *cutStart = word - 1;
        *valueStart = start;
        *valueEnd = end;
        return at;
    }
    return -1;
}

QString TMyXMLNode::GetAttribute(const QString& name) const
{
    int start = 0, end = 0;
    // Looks for the exact name. The prefixed form counts for SetAttribute and RemoveAttribute but
    // is not read here.
    if (findAttribute(name, &start, &end) < 0)
        return QString();
    return Text.mid(start, end - start);
}

void TMyXMLNode::SetAttribute(const QString& name, const QString& value)
{
    int start = 0, end = 0, cut = 0;
    // New attributes go in behind the last quote, so `<a x="1">` with y set to 2 becomes `<a x="1"
    // y="2">`. An existing attribute is looked for first under its exact name, then under a
    // prefix.
    const int lastQuote = Text.lastIndexOf(Quote);
    if (HasAttributes && lastQuote >= 0) {
        // An attribute present with an empty value is set in place too: appending a second
        // copy would leave the first one, empty, as the one every reader finds.
        if (findAttribute(name, &start, &end) >= 0) {
            Text = Text.left(start) + value + Text.mid(end);
        } else if (findPrefixed(name, &cut, &start, &end) >= 0) {
            Text = Text.left(start) + value + Text.mid(end);
        } else {
            Text = Text.left(lastQuote) + Quote + QLatin1Char(' ') + name + QLatin1String("=\"") + value +
                   Quote + Text.mid(lastQuote + 1);
        }
    } else {
        // No quoted attribute yet: the attribute goes right after the element name.
        const int at = Name.isEmpty() ? -1 : Text.indexOf(Name);
        // For "<item>" the name ends at 5, so setting id to 1 gives `<item id="1" >`. The blank
        // before the attribute ends the element name, so Name needs no new derivation. Without a
        // name the attribute goes after the first character.
        const int after = at < 0 ? 1 : at + Name.size();
        Text = Text.left(after) + QLatin1Char(' ') + name + QLatin1String("=\"") + value +
               QLatin1String("\" ") + Text.mid(after);
    }
    HasAttributes = true;
}

void TMyXMLNode::RemoveAttribute(const QString& name)
{
    if (!HasAttributes)
        return;
    int start = 0, end = 0, cut = 0;
    const int at = findAttribute(name, &start, &end);
    // The cut runs from the blank before the name through the closing quote, and one blank goes
    // back in so that the neighbours do not run together. Removing x from `<a x="1" y="2">` leaves
    // two blanks before y until the spaces are collapsed below.
    if (at >= 0 && end > start)
        Text = Text.left(at) + QLatin1Char(' ') + Text.mid(end + 1);
    else if (findPrefixed(name, &cut, &start, &end) >= 0)
        Text = Text.left(cut) + QLatin1Char(' ') + Text.mid(end + 1);
    Text = CollapseSpaces(Text, QStringLiteral("\""), false);
    // Derived again, since the last attribute may just have gone; SetAttribute picks its way of
    // inserting by this flag.
    HasAttributes = Text.contains(QLatin1Char('='));
}

// ---- TMyXMLNodeList ------------------------------------------------------------------------

TMyXMLNodeList::TMyXMLNodeList() = default;

TMyXMLNodeList::TMyXMLNodeList(const QString& text)
{
    Parse(text, true);
}

TMyXMLNodeList::~TMyXMLNodeList() = default;

void TMyXMLNodeList::Clear()
{
    m_tokens.Clear();
    Normalized = false;
    CurrentIndex = 0;
    CurrentLevel = 0;
    DocTypeText.clear();
    PrologText.clear();
}

int TMyXMLNodeList::placeLevel(int level, TNodePlacement placement)
{
    // The first token has no previous one to refer to, so its level is taken as given whatever the
    // placement.
    if (Count() == 0)
        return level;
    // This has to run before the new token is appended, because the previous token is taken to be
    // the last one. With that at level 3 the results are 3 for SameLevel, 2 for LevelUp and 4 for
    // ChildOfPrevious.
    const int previous = Count() - 1;
    switch (placement) {
    case TNodePlacement::SameLevel:
        return this->level(previous);
    case TNodePlacement::LevelUp:
        return this->level(previous) - 1;
    case TNodePlacement::ChildOfPrevious:
        // An element that gets a child can no longer be written as an empty tag.
        m_tokens.SetEmpty(previous, false);
        return this->level(previous) + 1;
    case TNodePlacement::AsGiven:
        break;
    }
    return level;
}

int TMyXMLNodeList::AddNode(std::unique_ptr<TMyXMLNode> node, TNodePlacement placement)
{
    // The list takes over the node and releases it on return; its fields are what goes into the
    // token store.
    const int i = m_tokens.Append(node->Text, placeLevel(node->Level, placement), node->IsEmpty,
                                  node->HasAttributes, node->Name);
    // A null value means none was set, while an empty but non-null one is passed on.
    if (!node->Value.isNull())
        m_tokens.SetValue(i, node->Value);
    return i;
}

int TMyXMLNodeList::AddNode(const QString& text, int level, TNodePlacement placement)
{
    // What TMyXMLNode::SetText derives, without a token of its own.
    const int placed = placeLevel(level, placement);
    const bool isEmpty =
        text.startsWith(QLatin1Char('<')) && text.size() >= 2 && text.at(text.size() - 2) == QLatin1Char('/');
    if (!isEmpty) {
        const TMyXMLNode::Derived d = TMyXMLNode::Derive(text);
        return m_tokens.Append(text, placed, false, d.hasAttributes,
                               QStringView(text).mid(d.nameStart, d.nameLength));
    }
    // Name and attributes are derived from the text without its slash, since Derive would count
    // the slash as part of the name.
    const QString kept = text.left(text.size() - 2) + QLatin1Char('>');
    const TMyXMLNode::Derived d = TMyXMLNode::Derive(kept);
    return m_tokens.Append(kept, placed, true, d.hasAttributes,
                           QStringView(kept).mid(d.nameStart, d.nameLength));
}

void TMyXMLNodeList::emitToken(const QString& text, int level)
{
    AddNode(text, level, TNodePlacement::AsGiven);
}

// One pass over the text with a state for the construct being read and acc for its characters so
// far. A state may hand over without moving p, so the next one sees the same character again. For
// "<a><b>x</b></a>" the tokens get the levels 0, 1, 2, 1, 0: an end tag has the level of its start
// tag. A wrong closing tag throws, and the tokens made before it stay in the list.
void TMyXMLNodeList::Parse(const QString& text, bool normalize)
{
    Clear();
    enum class State
    {
        Between,
        Instruction,
        Comment,
        DocType,
        CData,
        TagName,
        InTag,
        Attribute,
        Quoted,
        Text,
        EndTag
    };

    const int n = text.size();
    // A lookahead beyond the end never matches.
    auto at = [&](int k) { return k < n ? text.at(k) : QChar(); };
    auto lookingAt = [&](int k, QLatin1String s, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
        return k + s.size() <= n && QStringView(text).mid(k, s.size()).compare(s, cs) == 0;
    };

    QList<QString> stack; // "</name" of every open element, innermost last
    QString acc;
    State state = State::Between;
    // Whatever stands before the first "<" is skipped, and a text without one leaves the list
    // empty.
    int p = text.indexOf(QLatin1Char('<'));
    if (p < 0)
        return;

    // Closes a start tag (at p: ">" or "/>"); shared by TagName and InTag.
    auto closeTag = [&]() -> bool {
        if (lookingAt(p, QLatin1String("/>"))) {
            // The text goes on with its slash, from which AddNode sets the empty flag. Nothing is
            // pushed, as no end tag will come. acc may keep its content, because every branch of
            // Between sets or clears it.
            emitToken(acc + QLatin1String("/>"), stack.size());
            p += 2;
            state = State::Between;
            return true;
        }
        if (at(p) == QLatin1Char('>')) {
            // The name ends at the first blank, which InTag writes before an attribute. The entry
            // is pushed with "</" in front so that EndTag can compare it with acc directly.
            const int space = acc.indexOf(QLatin1Char(' '));
            const QString name = (space < 0 ? acc : acc.left(space)).mid(1);
            stack.append(QLatin1String("</") + name);
            // The element is already on the stack, so its own level is one less than the stack's
            // size.
            emitToken(acc + QLatin1Char('>'), stack.size() - 1);
            acc.clear();
            p += 1;
            state = State::Text;
            return true;
        }
        return false;
    };

    while (p < n) {
        const QChar c = text.at(p);
        switch (state) {
        case State::Between:
            // The order of the tests matters: a lone "<" would match every other construct too, so
            // it comes last.
            if (isXmlSpace(c)) {
                acc.clear();
                ++p;
            } else if (lookingAt(p, QLatin1String("<?"))) {
                acc = QStringLiteral("<?");
                p += 2;
                state = State::Instruction;
            } else if (lookingAt(p, QLatin1String("<!--"))) {
                acc = QStringLiteral("<!");
                // Passes just "<!", so the two dashes are read as the first characters of the
                // comment and end up in acc.
                p += 2;
                state = State::Comment;
            } else if (lookingAt(p, QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive)) {
                acc = QStringLiteral("<!DOCTYPE");
                p += 9;
                state = State::DocType;
            } else if (lookingAt(p, QLatin1String("<![CDATA["), Qt::CaseInsensitive)) {
                acc = QStringLiteral("<![CDATA[");
                p += 9;
                state = State::CData;
            } else if (lookingAt(p, QLatin1String("</"))) {
                acc = QStringLiteral("</");
                p += 2;
                state = State::EndTag;
            } else if (c == QLatin1Char('<')) {
                acc = QStringLiteral("<");
                p += 1;
                state = State::TagName;
            } else {
                acc.clear();
                // p stays, so the Text state reads this character as its first.
                state = State::Text;
            }
            break;
        case State::Instruction:
            acc += c;
            ++p;
            if (c == QLatin1Char('?') && at(p) == QLatin1Char('>')) {
                const QString pi = acc + QLatin1Char('>');
                emitToken(pi, stack.size());
                // Instructions are kept twice, as a token and in PrologText. FileText puts the
                // latter before a normalized document.
                PrologText += pi + CrLf;
                acc.clear();
                p += 1;
                state = State::Between;
            }
            break;
        case State::Comment:
            acc += c;
            ++p;
            if (c == QLatin1Char('-') && lookingAt(p, QLatin1String("->"))) {
                const QString comment = acc + QLatin1String("->");
                emitToken(comment, stack.size());
                // A commented-out DOCTYPE is kept like a real one and replaces what DocTypeText
                // held.
                if (acc.contains(QLatin1String("DOCTYPE "), Qt::CaseInsensitive))
                    DocTypeText = comment + CrLf;
                acc.clear();
                p += 2;
                state = State::Between;
            }
            break;
        case State::DocType:
            // Looks one character ahead: c is the last one before the ">", so it is added here and
            // both are passed. The declaration goes to DocTypeText and gives no token.
            if (at(p + 1) == QLatin1Char('>')) {
                DocTypeText = acc + c + QLatin1Char('>') + CrLf;
                acc.clear();
                p += 2;
                state = State::Between;
            } else {
                acc += c;
                ++p;
            }
            break;
        case State::CData:
            if (lookingAt(p, QLatin1String("]]>"))) {
                // An empty section ends right here; without this it would swallow the rest.
                p += 3;
                acc.clear();
                state = State::Between;
            } else if (lookingAt(p + 1, QLatin1String("]]>"))) {
                // p is at the last character of the section, so that one and the three of the end
                // mark are passed.
                p += 4;
                acc.clear();
                state = State::Between;
            } else {
                ++p;
            }
            break;
        case State::TagName:
            // The blank is not passed here; InTag skips it with any that follow.
            if (isXmlSpace(c))
                state = State::InTag;
            else if (!closeTag()) {
                acc += c;
                ++p;
            }
            break;
        case State::InTag:
            if (isXmlSpace(c))
                ++p;
            else if (!closeTag()) {
                // Line breaks, tabs or several blanks between attributes all become this one
                // blank, which findAttribute needs in front of a name. p stays, so the first
                // character of the name is read by Attribute.
                acc += QLatin1Char(' ');
                state = State::Attribute;
            }
            break;
        case State::Attribute:
            if (c == Quote) {
                acc += c;
                ++p;
                state = State::Quoted;
            } else if (isXmlSpace(c)) {
                // Blanks outside the quotes are dropped: `a = "1"` becomes `a="1"`, the form the
                // attribute searches look for.
                ++p;
            } else {
                acc += c;
                ++p;
            }
            break;
        case State::Quoted:
            // Inside quotes everything is kept, blanks and brackets included, until the next
            // double quote leads back to InTag.
            acc += c;
            ++p;
            if (c == Quote)
                state = State::InTag;
            break;
        case State::Text:
            if (c == QLatin1Char('<')) {
                // A run that trims to nothing, such as the indentation between two tags, gives no
                // token. p stays at the "<" so that Between can tell what begins there.
                const QString run = TrimSet(acc);
                if (!run.isEmpty())
                    emitToken(run, stack.size());
                state = State::Between;
            } else {
                acc += c;
                ++p;
            }
            break;
        case State::EndTag:
            if (isXmlSpace(c)) {
                ++p;
            } else if (c == QLatin1Char('>')) {
                // Checked first because last() must not be called on an empty list.
                if (stack.isEmpty())
                    throw EQuorvaneError(QStringLiteral("Closing tag %1> without an open element!").arg(acc));
                if (stack.last() != acc)
                    throw EQuorvaneError(QStringLiteral("No matching tag found for %1>!").arg(acc));
                // Popped before the token is made, which gives the end tag the level of its start
                // tag.
                stack.removeLast();
                emitToken(acc + QLatin1Char('>'), stack.size());
                acc.clear();
                p += 1;
                state = State::Text;
            } else {
                acc += c;
                ++p;
            }
            break;
        }
    }

    if (normalize && !Normalized)
        Normalize();
}

void TMyXMLNodeList::LoadFromFile(const QString& path, bool normalize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EQuorvaneError(QStringLiteral("Cannot open file %1: %2").arg(path, file.errorString()));
    const QString content = DecodeFileText(file.readAll());
    // Text lines end at CR, LF or CR LF; each line is given back with CR LF.
    QString joined;
    // The extra sixteenth leaves room for the line ends that grow from one character to two.
    joined.reserve(content.size() + content.size() / 16);
    int i = 0;
    const int n = content.size();
    // "a\nb" comes out as "a\r\nb\r\n": the last line gets an end even if the file had none, while
    // a file that ends with a line break gains no further line.
    while (i < n) {
        int j = i;
        while (j < n && content.at(j) != QLatin1Char('\r') && content.at(j) != QLatin1Char('\n'))
            ++j;
        joined += QStringView(content).mid(i, j - i);
        joined += CrLf;
        // CR LF is one line end; without this step its LF would be read as another, empty line.
        if (j < n && content.at(j) == QLatin1Char('\r') && j + 1 < n &&
            content.at(j + 1) == QLatin1Char('\n'))
            ++j;
        i = j + 1;
    }
    Parse(joined, normalize);
}

void TMyXMLNodeList::Normalize()
{
    CurrentIndex = 0;
    CurrentLevel = 0;
    const int count = Count();
    int i = 0;
    while (i < count) {
        // Matches a start tag, one deeper token and the end tag, as the levels 1, 2, 1 of
        // "<b>x</b>". The start tag takes the value x and all three are passed. When the middle
        // token is itself a tag, NodeValue gives the value stored with it and not its text.
        if (i + 3 < count && level(i) == level(i + 2) && level(i) < level(i + 1)) {
            m_tokens.SetValue(i, Item(i + 1).NodeValue());
            // Matches a start tag directly followed by its end tag. The comparison skips "</" and
            // leaves out the ">": "</item>" has 7 characters, so 4 are compared with the name. Two
            // neighbours of one level that are not such a pair fail this test.
            i += 3;
        } else if (i + 2 < count && level(i) == level(i + 1) &&
                   m_tokens.TextEquals(i + 1, 2, m_tokens.TextSize(i + 1) - 3, m_tokens.Name(i))) {
            m_tokens.SetEmpty(i, true);
            i += 2;
        } else {
            ++i;
        }
    }
    // Has to come after the loop, which still reads the texts and end tags, tokens without a name.
    // From here on formatNormalized takes each token as an element and writes the end tags itself.
    m_tokens.KeepNamed();
    Normalized = true;
}

// ---- Cursor --------------------------------------------------------------------------------

void TMyXMLNodeList::GoTo(int i)
{
    if (Count() == 0) {
        CurrentIndex = 0;
        CurrentLevel = 0;
        return;
    }
    // An index outside the list goes to the nearest token. Index and level are set together
    // because the sibling and child searches compare with CurrentLevel.
    i = std::clamp(i, 0, Count() - 1);
    CurrentIndex = i;
    CurrentLevel = level(i);
}

bool TMyXMLNodeList::First()
{
    // Gives true for an empty list as well, where GoTo sets the cursor to 0; Current tells whether
    // there is a token.
    GoTo(0);
    return true;
}

TMyXMLToken TMyXMLNodeList::Current() const
{
    return CurrentIndex >= 0 && CurrentIndex < Count() ? Item(CurrentIndex) : TMyXMLToken();
}

bool TMyXMLNodeList::NextSibling()
{
    // Deeper tokens are passed over, and a shallower one means that the parent's content has
    // ended. If nothing is found the cursor does not move. In a list that is not normalized an end
    // tag has its start tag's level and so counts as a sibling.
    for (int j = CurrentIndex + 1; j < Count(); ++j) {
        if (level(j) < CurrentLevel)
            return false;
        if (level(j) == CurrentLevel) {
            GoTo(j);
            return true;
        }
    }
    return false;
}

bool TMyXMLNodeList::PrevSibling()
{
    // The min keeps the scan inside the list if the cursor lies beyond its end.
    for (int j = std::min(CurrentIndex, Count()) - 1; j >= 0; --j) {
        if (level(j) < CurrentLevel)
            return false;
        if (level(j) == CurrentLevel) {
            // The level is the same as before, so setting the index is enough.
            CurrentIndex = j;
            return true;
        }
    }
    return false;
}

bool TMyXMLNodeList::Parent()
{
    const int remembered = CurrentIndex;
    // Goes back to the first sibling; the token just before it is the parent. With levels 0, 1, 2,
    // 1 and the cursor at 3 the walk stops at 1 and the parent is 0.
    while (PrevSibling()) {
    }
    if (CurrentIndex <= 0) {
        // The first sibling is the start of the list, so there is no parent. The level has not
        // changed on the way, and putting the index back restores the cursor.
        CurrentIndex = remembered;
        return false;
    }
    GoTo(CurrentIndex - 1);
    return true;
}

bool TMyXMLNodeList::FirstChild(int i)
{
    // A negative i means the token at the cursor, otherwise token i is asked. In both cases a
    // child exists exactly when the next token is deeper, and the cursor moves on success alone.
    if (i < 0) {
        if (CurrentIndex >= Count() - 1 || level(CurrentIndex + 1) <= CurrentLevel)
            return false;
        GoTo(CurrentIndex + 1);
        return true;
    }
    if (i >= Count() - 1 || level(i) >= level(i + 1))
        return false;
    GoTo(i + 1);
    return true;
}

// ---- Writing -------------------------------------------------------------------------------

QString TMyXMLNodeList::FormatText(int start, bool useTabs) const
{
    // A negative start stands for the whole list; from 0 on it names the token whose part is
    // written.
    if (start >= Count())
        return QString();
    QStringList lines;
    if (Normalized)
        formatNormalized(start, useTabs, lines);
    else
        formatRaw(start, useTabs, lines);
    QString out;
    // Sums the lines with two characters each for CR LF, so the result is allocated once.
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    out.reserve(size);
    for (const QString& line : lines) {
        out += line;
        out += CrLf;
    }
    return out;
}

void TMyXMLNodeList::formatNormalized(int start, bool useTabs, QStringList& lines) const
{
    const QString unit = useTabs ? QStringLiteral("\t") : QStringLiteral("  ");
    // Writing ends before the first token at or above the level of start. For the whole list -1
    // lies below the levels Parse gives, so it runs to the end.
    const int stopLevel = start < 0 ? -1 : level(start);
    QStringList pending;
    // pending holds the end tags of the open elements, innermost last. The check for an empty list
    // matters when a part is written: if start is at level 2, its child at 3 and the next token at
    // 0, three are asked for but one is pending.
    auto popLines = [&](int k) {
        for (; k > 0 && !pending.isEmpty(); --k)
            lines.append(pending.takeLast());
    };
    const int last = Count() - 1;
    for (int i = std::max(start, 0); i <= last; ++i) {
        const TMyXMLToken node = Item(i);
        const int nodeLevel = node.Level();
        const QString& name = node.Name();
        const bool isEmpty = node.IsEmpty();
        const QString text = node.Text();
        const QString indent = unit.repeated(nodeLevel);
        const QString attributes = node.HasAttributes() ? TMyXMLNode::AttributesOf(text) : QString();
        const QString attrs = attributes.isEmpty() ? QString() : QLatin1Char(' ') + attributes;
        const QString value = text.startsWith(QLatin1Char('<')) ? node.Value() : text;
        const bool isLast = i == last;
        const int nextLevel = isLast ? 0 : level(i + 1);
        // All four texts go into one arg call, so a "%1" inside a value is not taken for a place
        // to fill.
        const QString whole = QStringLiteral("%1<%2%3>%4</%2>").arg(indent, name, attrs, value);
        // An element with neither value nor children is written in the short form even if it was
        // not marked empty, unless it is the last token.
        if (isEmpty || (value.isEmpty() && !isLast && nextLevel <= nodeLevel)) {
            lines.append(QStringLiteral("%1<%2%3/>").arg(indent, name, attrs));
            if (isLast)
                popLines(static_cast<int>(pending.size()));
            else if (nextLevel < nodeLevel)
                popLines(nodeLevel - nextLevel);
        } else if (!isLast && nextLevel == nodeLevel) {
            lines.append(whole);
        } else if (!isLast && nextLevel > nodeLevel) {
            // The element has children, so its value stays on the line of the start tag and its
            // end tag waits until the level comes back.
            lines.append(QStringLiteral("%1<%2%3>%4").arg(indent, name, attrs, value));
            pending.append(QStringLiteral("%1</%2>").arg(indent, name));
        } else if (!isLast) {
            lines.append(whole);
            popLines(nodeLevel - nextLevel);
        } else {
            lines.append(whole);
            popLines(static_cast<int>(pending.size()));
        }
        if (!isLast && nextLevel <= stopLevel)
            break;
    }
}

void TMyXMLNodeList::formatRaw(int start, bool useTabs, QStringList& lines) const
{
    const QString unit = useTabs ? QStringLiteral("\t") : QStringLiteral("  ");
    const int stopLevel = start < 0 ? -1 : level(start);
    auto raw = [&](int i) {
        const TMyXMLToken node = Item(i);
        const QString text = node->Text();
        // Puts back the slash that was cut when the token was stored: "<a>" marked empty is
        // written as "<a/>".
        return node->IsEmpty() ? text.left(text.size() - 1) + QLatin1String("/>") : text;
    };
    auto indent = [&](int i) { return unit.repeated(level(i)); };
    auto wrapped = [&](int i, const QString& line) {
        // Lines are wrapped with tabs alone; the indentation that wrapLine recognizes at the start
        // of a line consists of tabs.
        return useTabs ? wrapLine(line, level(i), true) : line;
    };
    const int count = Count();
    int i = std::max(start, 0);
    while (i < count) {
        int next = i + 1;
        // A text between its two tags is written with them on one line and never wrapped, so no
        // line break gets into the value. If the middle token is a tag, the three go on lines of
        // their own.
        if (i + 3 < count && level(i) == level(i + 2) && level(i) < level(i + 1)) {
            const QString inner = raw(i + 1);
            if (inner.startsWith(QLatin1Char('<'))) {
                lines.append(wrapped(i, indent(i) + raw(i)));
                lines.append(wrapped(i + 1, indent(i + 1) + inner));
                lines.append(indent(i) + raw(i + 2));
            } else {
                lines.append(indent(i) + raw(i) + inner + raw(i + 2));
            }
            next = i + 3;
        } else {
            lines.append(wrapped(i, indent(i) + raw(i)));
        }
        if (next < count && level(next) <= stopLevel) {
            // For a start tag with child elements, the token that brings the level back is its end
            // tag, so it is still written before the loop stops.
            lines.append(indent(next) + raw(next));
            break;
        }
        i = next;
    }
}

QString TMyXMLNodeList::wrapLine(const QString& line, int level, bool useTabs) const
{
    if (line.size() <= WrapWidth)
        return line;
    const QString continuation = (useTabs ? QStringLiteral("\t") : QStringLiteral("  ")).repeated(level + 2);
    QString out;
    QString rest = line;
    int minBreak = 0; // never break inside the indentation of the line
    while (minBreak < rest.size() && rest.at(minBreak) == QLatin1Char('\t'))
        ++minBreak;
    // Each pass looks for the last blank outside quotes within the first WrapWidth characters, so
    // attribute values are never split. A quote is closed by its own kind, which lets an
    // apostrophe stand inside double quotes. As breaks fall outside quotes, each pass can start
    // with none open.
    while (rest.size() > WrapWidth) {
        int breakAt = -1;
        QChar open;
        for (int k = 0; k < WrapWidth; ++k) {
            const QChar c = rest.at(k);
            if (open.isNull()) {
                if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                    open = c;
                else if (c == QLatin1Char(' ') && k >= minBreak)
                    breakAt = k;
            } else if (c == open) {
                open = QChar();
            }
        }
        // Without such a blank the rest stays as one long line.
        if (breakAt < 0)
            break;
        out += QStringView(rest).left(breakAt + 1);
        out += CrLf;
        int from = breakAt + 1;
        while (from < rest.size() && rest.at(from) == QLatin1Char(' '))
            ++from;
        // The blank at the break stays at the end of the old line and further ones are dropped, so
        // the new line starts right after its indentation.
        rest = continuation + rest.mid(from);
        // Keeps the next search behind the new indentation; a break inside it would not shorten
        // the rest.
        minBreak = continuation.size();
    }
    out += rest;
    return out;
}

QString TMyXMLNodeList::FileText(int start) const
{
    const QString text = FormatText(start, false);
    // In a list that is not normalized the instructions are still tokens and FormatText writes
    // them, so putting PrologText in front would repeat them.
    return Normalized ? PrologText + DocTypeText + text : text;
}

void TMyXMLNodeList::SaveToFile(const QString& path, int start) const
{
    WriteTextFile(path, FileText(start));
}
