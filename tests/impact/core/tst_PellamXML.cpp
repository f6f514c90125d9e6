/*
 * Checks an XML tokenizer and its token list through Qt Test, mostly as tables of input and
 * expected output. Source text goes through Parse into a flat list whose tree shape lives in each
 * token's level, and then comes back out through FormatText or SaveToFile. Normalising folds
 * element text into values and drops end tags, so many cases exist once for the raw list and once
 * for the normalised one. Other tests edit the attribute text of single nodes, append nodes by
 * placement and move the list's cursor. The expected strings are exact, down to blanks and CRLF
 * line ends, so a change in spacing counts as a change in behaviour.
 */
#include "base/QuorvaneErrors.h"
#include "impact/core/PellamXML.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QtTest>

namespace {

// One line per token: level|Text|Name|e when IsEmpty|Value.
QString dump(const TMyXMLNodeList& list)
{
    // Goes through the public token interface, so a row checks level, text, name, empty flag and
    // value together. An element a at level 1 with value v gives "1|<a>|a|-|v".
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TMyXMLToken n = list.Item(i);
        // The multi-argument arg() fills its places in one pass, so a "%1" inside token text would
        // not be expanded again. It takes strings, hence the conversion of the level.
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(QString::number(n->Level()), n->Text(), n->Name(),
                        n->IsEmpty() ? QStringLiteral("e") : QStringLiteral("-"), n->Value());
    }
    return out.join(QLatin1Char('\n'));
}

// Every line gets a line end, the last one included, because that is how FormatText ends its
// output. Without the test for an empty list the result would be a lone CRLF instead of an empty
// string.
QString crlf(const QStringList& lines)
{
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// row, so the two names must stay in step.
class TestPellamXML : public QObject
{
    Q_OBJECT

private slots:
    void derivedFields_data();
    void derivedFields();
    void tokens_data();
    void tokens();
    void parseErrors_data();
    void parseErrors();
    void docTypeAndProlog();
    void formatNormalized_data();
    void formatNormalized();
    void formatRaw_data();
    void formatRaw();
    void wrapLongLines_data();
    void wrapLongLines();
    void attributesText();
    void getAttribute_data();
    void getAttribute();
    void setAttribute_data();
    void setAttribute();
    void removeAttribute_data();
    void removeAttribute();
    void addNodePlacements();
    void cursorMoves_data();
    void cursorMoves();
    void saveAndLoad();
    void fileErrorsNameTheFile();
};

// Each row streams its values in the order of the addColumn calls, and a bool or string in the
// wrong place breaks the row. Name is expected for start tags and empty elements; end tags,
// comments, instructions and text leave it blank.
void TestPellamXML::derivedFields_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isEmpty");
    QTest::addColumn<bool>("hasAttributes");

    QTest::newRow("start tag") << "<a>"
                               << "<a>"
                               << "a" << false << false;
    QTest::newRow("with attributes") << "<Impact_tree Direction=\"Forwards\" Depth=\"3\">"
                                     << "<Impact_tree Direction=\"Forwards\" Depth=\"3\">"
                                     << "Impact_tree" << false << true;
    // The slash of an empty element is taken out of the text and kept as the flag: "<e a="1"/>" is
    // held as "<e a="1">" with IsEmpty set. Code that writes a token out has to put the slash back
    // from that flag.
    QTest::newRow("empty element") << "<e a=\"1\"/>"
                                   << "<e a=\"1\">"
                                   << "e" << true << true;
    QTest::newRow("empty, no attributes") << "<br/>"
                                          << "<br>"
                                          << "br" << true << false;
    QTest::newRow("end tag") << "</a>"
                             << "</a>"
                             << "" << false << false;
    QTest::newRow("comment") << "<!-- x -->"
                             << "<!-- x -->"
                             << "" << false << false;
    QTest::newRow("instruction") << "<?xml version=\"1.0\"?>"
                                 << "<?xml version=\"1.0\"?>"
                                 << "" << false << true;
    QTest::newRow("text run") << "a/b"
                              << "a/b"
                              << "" << false << false;
    // HasAttributes is expected to be true for plain text too when it holds an equals sign, so the
    // flag alone does not prove that a token is a tag.
    QTest::newRow("text with =") << "x=y"
                                 << "x=y"
                                 << "" << false << true;
}

void TestPellamXML::derivedFields()
{
    QFETCH(QString, given);
    const TMyXMLNode node(2, given);
    QTEST(node.Text, "text");
    QTEST(node.Name, "name");
    QTEST(node.IsEmpty, "isEmpty");
    QTEST(node.HasAttributes, "hasAttributes");
    QCOMPARE(node.Level, 2);
    // The node can be built with the level before the text, with the level after it, or with text
    // alone, in which case the level is 0.
    QCOMPARE(TMyXMLNode(given, 4).Level, 4);
    QCOMPARE(TMyXMLNode(given).Level, 0);
}

// Columns are the source, the normalize flag and the dump of the resulting list. Raw rows keep end
// tags as tokens on the level of their start tag; normalised rows have none.
void TestPellamXML::tokens_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("normalize");
    QTest::addColumn<QString>("expected");

    const QString head = QStringLiteral(R"(<Impact_tree Direction="Backwards" Depth="3"></Impact_tree>)");
    QTest::newRow("head, raw") << head << false
                               << R"(0|<Impact_tree Direction="Backwards" Depth="3">|Impact_tree|-|
0|</Impact_tree>||-|)";
    QTest::newRow("head, normalised")
        << head << true << R"(0|<Impact_tree Direction="Backwards" Depth="3">|Impact_tree|-|)";
    // Text before the first tag is dropped. Blanks, tabs and line ends between attributes shrink
    // to one blank and those around the equals sign vanish, while the two blanks inside the quoted
    // value of y survive.
    QTest::newRow("attribute whitespace")
        << "  lead <a  x = \"1\"\t\r\n y=\"a  b\"  />" << false << R"(0|<a x="1" y="a  b">|a|e|)";
    // Text runs are trimmed at both ends and sit one level below their element. Text after the
    // last tag, here "after", yields no token.
    QTest::newRow("text runs") << "<a> hello \r\n <b/> tail </a> after" << false
                               << "0|<a>|a|-|\n1|hello||-|\n1|<b>|b|e|\n1|tail||-|\n0|</a>||-|";
    QTest::newRow("comment and instruction")
        << R"(<?xml version="1.0"?><!-- c - d --><r><!----></r>)" << false << R"(0|<?xml version="1.0"?>||-|
0|<!-- c - d -->||-|
0|<r>|r|-|
1|<!---->||-|
0|</r>||-|)";
    // The CDATA section ends at "]]>", not at the ">" inside it, so neither its content nor the
    // "<" in it becomes a token. The text that follows is still read.
    QTest::newRow("cdata dropped") << "<a><![CDATA[x<y>]]>t</a>" << false
                                   << "0|<a>|a|-|\n1|t||-|\n0|</a>||-|";
    QTest::newRow("empty cdata") << "<a><![cdata[]]><b/></a>" << false
                                 << "0|<a>|a|-|\n1|<b>|b|e|\n0|</a>||-|";
    QTest::newRow("entity references kept")
        << R"(<a n="&lt;x&gt;">&amp;</a>)" << false << "0|<a n=\"&lt;x&gt;\">|a|-|\n1|&amp;||-|\n0|</a>||-|";
    // The tag with the unquoted value and the input after it give no tokens, and no error is
    // raised either, so a caller sees just a shorter list.
    QTest::newRow("unquoted value swallows the tag") << "<r><a b=c>x</a></r>" << false << "0|<r>|r|-|";
    QTest::newRow("no tag at all") << "just text" << false << "";
    // Elements still open at the end of input are not an error. The trailing text has no tag after
    // it and is lost, as in the row above.
    QTest::newRow("unclosed elements") << "<a><b>text" << false << "0|<a>|a|-|\n1|<b>|b|-|";
    QTest::newRow("end tag with blanks") << "<a></a >" << false << "0|<a>|a|-|\n0|</a>||-|";

    // Eleven raw tokens become five: v and w move into the values of a and d, and the end tags go.
    // The pair "<b></b>" ends up with the same empty flag as "<c/>", so the two forms cannot be
    // told apart afterwards.
    QTest::newRow("normalise values and empties")
        << "<root><a>v</a><b></b><c/><d>w</d></root>" << true
        << "0|<root>|root|-|\n1|<a>|a|-|v\n1|<b>|b|e|\n1|<c>|c|e|\n1|<d>|d|-|w";
    QTest::newRow("only text of the top element is lost") << "<a>text</a>" << true << "0|<a>|a|-|";
    QTest::newRow("last three tokens are not merged")
        << "<r><x>t</x></r>" << true << "0|<r>|r|-|\n1|<x>|x|-|t";
    QTest::newRow("last two tokens are not merged") << "<r><x></x></r>" << true << "0|<r>|r|-|\n1|<x>|x|e|";
    // The comment is token 1 in the raw list. Normalising removes it and the a element takes index
    // 1, which the index check in tokens() verifies.
    QTest::newRow("normalise renumbers") << "<r><!-- c --><a/></r>" << true << "0|<r>|r|-|\n1|<a>|a|e|";
}

void TestPellamXML::tokens()
{
    QFETCH(QString, input);
    QFETCH(bool, normalize);
    TMyXMLNodeList list;
    list.Parse(input, normalize);
    QTEST(dump(list), "expected");
    QCOMPARE(list.Normalized, normalize);
    // Normalising removes tokens from the middle of the list, so stored indexes must be brought
    // back in line with positions. The owner is compared by address: each token has to point to
    // this very list.
    for (int i = 0; i < list.Count(); ++i) {
        QCOMPARE(list.Item(i)->Index(), i);
        QCOMPARE(list.Item(i)->Owner(), &list);
    }
}

// The third column counts the tokens present after the failure. In "<a><b></a>" the start tags a
// and b have been stored when the end tag fails, and the failing tag itself is not added, which
// leaves 2.
void TestPellamXML::parseErrors_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("tokensLeft");

    QTest::newRow("mismatched") << "<a><b></a>"
                                << "No matching tag found for </a>!" << 2;
    QTest::newRow("mismatched after text") << "<x>t<y>u</z></y></x>"
                                           << "No matching tag found for </z>!" << 4;
    // Tag names are matched with regard to case, so "</A>" does not close "<a>".
    QTest::newRow("case counts") << "<a></A>"
                                 << "No matching tag found for </A>!" << 1;
    // An empty element is never open, so the end tag finds nothing to close and gets a message of
    // its own.
    QTest::newRow("nothing open") << "<a/></a>"
                                  << "Closing tag </a> without an open element!" << 1;
}

void TestPellamXML::parseErrors()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    TMyXMLNodeList list;
    try {
        list.Parse(input, true);
        // Reached just when no exception came; QFAIL records the failure and returns, so the
        // checks below the catch block are skipped.
        QFAIL("the parse did not fail");
    } catch (const EQuorvaneError& e) {
        QCOMPARE(e.message(), message);
    }
    QTEST(list.Count(), "tokensLeft");
    // Normalising was asked for, yet the flag must stay false, since the parse stopped before that
    // step and the list still holds raw tokens.
    QVERIFY(!list.Normalized);
}

void TestPellamXML::docTypeAndProlog()
{
    TMyXMLNodeList list;
    list.Parse(
        QStringLiteral(
            R"(<?xml version="1.0"?><!doctype note SYSTEM "n.dtd"><?style a?><note><to>A</to></note>)"),
        true);
    // The keyword is written in upper case whatever the source had, the rest is kept as it was,
    // and a line end is added. SaveToFile relies on that when it puts the text in front of the
    // elements.
    QCOMPARE(list.DocTypeText, QStringLiteral("<!DOCTYPE note SYSTEM \"n.dtd\">\r\n"));
    // When normalising, instructions leave the token list and collect here in source order, each
    // with its own line end. That is why the first token in the dump below is the note element.
    QCOMPARE(list.PrologText, QStringLiteral("<?xml version=\"1.0\"?>\r\n<?style a?>\r\n"));
    QCOMPARE(dump(list), QStringLiteral("0|<note>|note|-|\n1|<to>|to|-|A"));

    // A comment holding a DOCTYPE replaces the one seen before.
    list.Parse(QStringLiteral("<!DOCTYPE a><!-- DOCTYPE b --><a/>"), false);
    QCOMPARE(list.DocTypeText, QStringLiteral("<!-- DOCTYPE b -->\r\n"));
    // The prolog text of the first parse must not leak into the second, whose input has no
    // instruction.
    QCOMPARE(list.PrologText, QString());

    list.Clear();
    QCOMPARE(list.DocTypeText, QString());
    QCOMPARE(list.Count(), 0);
}

// The start column is a token index, and -1 prints the whole list. Normalised lists hold no end
// tags, so the closing lines expected here are derived from the levels.
void TestPellamXML::formatNormalized_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("useTabs");
    QTest::addColumn<QString>("expected");

    // Its tokens after normalising are r, a, b, c and d with indexes 0 to 4 and levels 0, 1, 2, 2
    // and 1; the start values below refer to these.
    const QString nested = QStringLiteral("<r><a><b/><c/></a><d/></r>");
    QTest::newRow("whole, spaces") << nested << -1 << false
                                   << crlf({"<r>", "  <a>", "    <b/>", "    <c/>", "  </a>", "  <d/>",
                                            "</r>"});
    QTest::newRow("whole, tabs") << nested << -1 << true
                                 << crlf(
                                        {"<r>", "\t<a>", "\t\t<b/>", "\t\t<c/>", "\t</a>", "\t<d/>", "</r>"});
    // Prints token 1 with its descendants and stops before d, which is on the same level. The
    // indent follows the level in the whole tree, so the first line still begins with two spaces.
    QTest::newRow("from an element") << nested << 1 << false
                                     << crlf({"  <a>", "    <b/>", "    <c/>", "  </a>"});
    QTest::newRow("from a leaf") << nested << 2 << false << crlf({"    <b/>"});
    QTest::newRow("from the last") << nested << 4 << true << crlf({"\t<d/>"});
    QTest::newRow("beyond the end") << nested << 5 << false << QString();
    QTest::newRow("values") << "<root><a>v</a><b></b><c/><d k=\"1\">w</d></root>" << -1 << false
                            << crlf({"<root>", "  <a>v</a>", "  <b/>", "  <c/>", "  <d k=\"1\">w</d>",
                                     "</root>"});
    QTest::newRow("empty element with attributes")
        << "<r><e a=\"1\"  b=\"2\"/></r>" << -1 << false << crlf({"<r>", "  <e a=\"1\" b=\"2\"/>", "</r>"});
    QTest::newRow("last element has no children") << "<a>text</a>" << -1 << false << crlf({"<a></a>"});
    // Stepping from the last c at level 3 to z at level 1 has to close two elements, b and then a,
    // innermost first.
    QTest::newRow("deep close") << "<r><a><b><c/><c/></b></a><z/></r>" << -1 << false
                                << crlf({"<r>", "  <a>", "    <b>", "      <c/>", "      <c/>", "    </b>",
                                         "  </a>", "  <z/>", "</r>"});
}

void TestPellamXML::formatNormalized()
{
    QFETCH(QString, input);
    QFETCH(int, start);
    QFETCH(bool, useTabs);
    // The constructor that takes text normalises by itself, which the next line confirms;
    // formatRaw has to call Parse to avoid it.
    TMyXMLNodeList list(input);
    QVERIFY(list.Normalized);
    QTEST(list.FormatText(start, useTabs), "expected");
}

// Here the end tags are tokens of the list and are printed as such. An element holding nothing but
// text stays on one line, while one with a child element is spread over several.
void TestPellamXML::formatRaw_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty element written back")
        << "<r><e a=\"1\"/></r>" << -1 << crlf({"<r>", "  <e a=\"1\"/>", "</r>"});
    QTest::newRow("text on one line")
        << "<r><a>txt</a><b/></r>" << -1 << crlf({"<r>", "  <a>txt</a>", "  <b/>", "</r>"});
    QTest::newRow("single child") << "<r><a><b/></a><c/></r>" << -1
                                  << crlf({"<r>", "  <a>", "    <b/>", "  </a>", "  <c/>", "</r>"});
    QTest::newRow("comments kept") << "<r><!-- c --><a/></r>" << -1
                                   << crlf({"<r>", "  <!-- c -->", "  <a/>", "</r>"});
    // Start index 1 is the a element. Output runs up to and including its own end tag, token 4 in
    // the raw list, and leaves out d.
    QTest::newRow("from an element") << "<r><a><b/><c/></a><d/></r>" << 1
                                     << crlf({"  <a>", "    <b/>", "    <c/>", "  </a>"});
}

void TestPellamXML::formatRaw()
{
    QFETCH(QString, input);
    QFETCH(int, start);
    TMyXMLNodeList list;
    list.Parse(input, false);
    QTEST(list.FormatText(start, false), "expected");
}

// Lines are broken when they pass 100 characters and tabs are in use; the same tag printed with
// spaces stays whole. Continuation lines of these level 1 tokens start with three tabs, two more
// than the token itself.
void TestPellamXML::wrapLongLines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("useTabs");
    QTest::addColumn<QString>("expected");

    const QString a40(40, QLatin1Char('a'));
    const QString b40(40, QLatin1Char('b'));
    const QString tag = QStringLiteral("<item first=\"%1\" second=\"%2\" third=\"c c\"/>").arg(a40, b40);
    // The first attribute ends with its blank after 55 characters and the second would reach 104,
    // so the break falls between them. The blank stays at the end of the first line.
    QTest::newRow("broken after the last free space")
        << "<r>" + tag + "</r>" << true
        << crlf({"<r>", "\t<item first=\"" + a40 + "\" ", "\t\t\tsecond=\"" + b40 + "\" third=\"c c\"/>",
                 "</r>"});
    QTest::newRow("no wrap with spaces")
        << "<r>" + tag + "</r>" << false << crlf({"<r>", "  " + tag, "</r>"});

    const QString x50(50, QLatin1Char('x'));
    const QString quoted = "'" + x50 + " " + x50 + "' tail";
    // The quoted part is 103 characters long. The blank inside it does not count, and the one
    // after the closing quote comes beyond the width, so the line is left whole. The a element in
    // front puts the text on a line of its own.
    QTest::newRow("spaces in quotes do not break")
        << "<r><a/>" + quoted + "</r>" << true << crlf({"<r>", "\t<a/>", "\t" + quoted, "</r>"});

    const QString p90(90, QLatin1Char('p'));
    const QString q80(80, QLatin1Char('q'));
    // The first piece takes 98 characters with its blank. The b and c attributes take 84 each and
    // do not fit on one line together, so the remainder is broken again. The three blanks before b
    // were already reduced by Parse.
    QTest::newRow("several breaks") << "<r><w a=\"" + p90 + "\"   b=\"" + q80 + "\" c=\"" + q80 + "\"/></r>"
                                    << true
                                    << crlf({"<r>", "\t<w a=\"" + p90 + "\" ", "\t\t\tb=\"" + q80 + "\" ",
                                             "\t\t\tc=\"" + q80 + "\"/>", "</r>"});

    const QString x98(98, QLatin1Char('x'));
    // The break comes after the first of four blanks, at 99 characters. The other three are
    // dropped, so that the new line starts with its tabs and then the text.
    QTest::newRow("blanks at the break skipped")
        << "<r><a/>" + x98 + "    yyyyyyyyyy</r>" << true
        << crlf({"<r>", "\t<a/>", "\t" + x98 + " ", "\t\t\tyyyyyyyyyy", "</r>"});
}

void TestPellamXML::wrapLongLines()
{
    QFETCH(QString, input);
    QFETCH(bool, useTabs);
    TMyXMLNodeList list;
    list.Parse(input, false);
    // The expected strings depend on this default; changing the width means working out every
    // broken line again.
    QCOMPARE(list.WrapWidth, 100);
    QTEST(list.FormatText(-1, useTabs), "expected");
}

void TestPellamXML::attributesText()
{
    // Nodes built directly do not go through Parse, so the two blanks between the attributes are
    // still there.
    QCOMPARE(TMyXMLNode(QStringLiteral("<e Id=\"3\"  Name=\"x y\">")).AttributesText(),
             QStringLiteral("Id=\"3\"  Name=\"x y\""));
    QCOMPARE(TMyXMLNode(QStringLiteral("<e>")).AttributesText(), QString());
    QCOMPARE(TMyXMLNode(QStringLiteral("<e/>")).AttributesText(), QString());
    QCOMPARE(TMyXMLNode(QStringLiteral("text")).NodeValue(), QStringLiteral("text"));
}

// A missing attribute and one with an empty value both read as an empty string, so callers cannot
// tell them apart by the result. The name must match as a whole and in case: asking for Name does
// not hit xName.
void TestPellamXML::getAttribute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "<e Id=\"7\" Name=\"a b\">"
                           << "Name"
                           << "a b";
    QTest::newRow("tail of a longer name") << "<e xName=\"a\">"
                                           << "Name"
                                           << "";
    QTest::newRow("after a longer name") << "<e xName=\"a\" Name=\"b\">"
                                         << "Name"
                                         << "b";
    QTest::newRow("case counts") << "<e name=\"a\">"
                                 << "Name"
                                 << "";
    QTest::newRow("prefixed form not read") << "<e p:Name=\"z\">"
                                            << "Name"
                                            << "";
    QTest::newRow("empty value") << "<e Count=\"\">"
                                 << "Count"
                                 << "";
    QTest::newRow("no attributes") << "<e>"
                                   << "Id"
                                   << "";
}

void TestPellamXML::getAttribute()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QTEST(TMyXMLNode(text).GetAttribute(name), "value");
}

void TestPellamXML::setAttribute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("replaced in place") << "<e Id=\"1\"  Count=\"1\" Distance=\"2\">"
                                       << "Count"
                                       << "12"
                                       << "<e Id=\"1\"  Count=\"12\" Distance=\"2\">"
                                       << "12";
    QTest::newRow("added after the last quote") << "<e Id=\"1\" >"
                                                << "Count"
                                                << "5"
                                                << "<e Id=\"1\" Count=\"5\" >"
                                                << "5";
    QTest::newRow("empty value replaced") << "<e Count=\"\" Id=\"1\">"
                                          << "Count"
                                          << "3"
                                          << "<e Count=\"3\" Id=\"1\">"
                                          << "3";
    // Setting Count changes the value of x:Count in place instead of adding an attribute.
    // GetAttribute does not accept the prefixed form, so reading Count back gives an empty string.
    QTest::newRow("prefixed form replaced") << "<e x:Count=\"4\" Id=\"1\">"
                                            << "Count"
                                            << "9"
                                            << "<e x:Count=\"9\" Id=\"1\">"
                                            << "";
    QTest::newRow("prefixed name added") << "<e Id=\"1\">"
                                         << "x:Count"
                                         << "2"
                                         << "<e Id=\"1\" x:Count=\"2\">"
                                         << "2";
    // Without a quote to insert after, the attribute goes behind the element name and leaves a
    // blank before the closing bracket.
    QTest::newRow("no attributes yet") << "<e>"
                                       << "Count"
                                       << "1"
                                       << "<e Count=\"1\" >"
                                       << "1";
    QTest::newRow("tail of a longer name") << "<e xCount=\"4\">"
                                           << "Count"
                                           << "1"
                                           << "<e xCount=\"4\" Count=\"1\">"
                                           << "1";
}

void TestPellamXML::setAttribute()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    TMyXMLNode node(text);
    node.SetAttribute(name, value);
    QTEST(node.Text, "expected");
    // The flag must follow the edited text, also for "<e>", which starts without attributes.
    QVERIFY(node.HasAttributes);
    QTEST(node.GetAttribute(name), "readBack");
}

void TestPellamXML::removeAttribute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("hasAttributes");

    QTest::newRow("middle of three") << "<e a=\"1\" b=\"2\" c=\"3\">"
                                     << "b"
                                     << "<e a=\"1\" c=\"3\">" << true;
    // The blank in front of the removed attribute stays, so the text ends in a blank and the
    // bracket. Exact comparisons of node text have to allow for it.
    QTest::newRow("last before >") << "<e a=\"1\" b=\"2\" c=\"3\">"
                                   << "c"
                                   << "<e a=\"1\" b=\"2\" >" << true;
    QTest::newRow("first") << "<e a=\"1\" b=\"2\">"
                           << "a"
                           << "<e b=\"2\">" << true;
    QTest::newRow("the only one") << "<e a=\"1\">"
                                  << "a"
                                  << "<e >" << false;
    QTest::newRow("prefixed form") << "<e p:b=\"2\" c=\"3\">"
                                   << "b"
                                   << "<e c=\"3\">" << true;
    // Blanks between attributes are reduced even if the name is not found; those inside the quoted
    // value stay. A node without attributes is not touched at all, as the row "no attributes:
    // untouched" shows.
    QTest::newRow("absent: blanks still collapsed") << "<e a=\"x  y\"   b=\"1\">"
                                                    << "z"
                                                    << "<e a=\"x  y\" b=\"1\">" << true;
    QTest::newRow("empty value stays") << "<e a=\"\" b=\"1\">"
                                       << "a"
                                       << "<e a=\"\" b=\"1\">" << true;
    QTest::newRow("no attributes: untouched") << "<e  >"
                                              << "a"
                                              << "<e  >" << false;
    QTest::newRow("count then id") << "<T Id=\"4\" Name=\"n\" Count=\"1\" Distance=\"2\">"
                                   << "Count"
                                   << "<T Id=\"4\" Name=\"n\" Distance=\"2\">" << true;
}

void TestPellamXML::removeAttribute()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    TMyXMLNode node(text);
    node.RemoveAttribute(name);
    QTEST(node.Text, "expected");
    QTEST(node.HasAttributes, "hasAttributes");
}

// Placement decides whether the level argument counts. The levels come out as 0, 1, 5, 6, 6 and 5:
// given levels of 7 and 0 are ignored unless the placement is AsGiven.
void TestPellamXML::addNodePlacements()
{
    TMyXMLNodeList list(QStringLiteral("<Impact_tree Direction=\"Backwards\" Depth=\"4\"></Impact_tree>"));
    QCOMPARE(list.Count(), 1);
    QVERIFY(!list.Item(0)->IsEmpty());
    QCOMPARE(list.AddNode(QStringLiteral("<S Name=\"x\" Count=\"1\">"), 7, TNodePlacement::ChildOfPrevious),
             1);
    // The given level 5 is taken as it is, although the token before it is on level 1. Appending
    // does not force levels to rise by one step.
    QCOMPARE(list.AddNode(QStringLiteral("<leaf/>"), 5, TNodePlacement::AsGiven), 2);
    QVERIFY(list.Item(2)->IsEmpty());
    list.AddNode(QStringLiteral("<under>"), 0, TNodePlacement::ChildOfPrevious);
    QVERIFY(!list.Item(2)->IsEmpty()); // it has a child now
    list.AddNode(QStringLiteral("<same>"), 0, TNodePlacement::SameLevel);
    list.AddNode(QStringLiteral("<up>"), 0, TNodePlacement::LevelUp);
    QCOMPARE(dump(list),
             QStringLiteral("0|<Impact_tree Direction=\"Backwards\" Depth=\"4\">|Impact_tree|-|\n"
                            "1|<S Name=\"x\" Count=\"1\">|S|-|\n"
                            "5|<leaf>|leaf|-|\n6|<under>|under|-|\n6|<same>|same|-|\n5|<up>|up|-|"));
    QCOMPARE(list.Item(5)->Index(), 5);
    QCOMPARE(list.Item(5)->Owner(), &list);
    QVERIFY(list.Normalized);       // appending keeps the flag
    QCOMPARE(list.CurrentIndex, 0); // and does not move the cursor

    TMyXMLNodeList empty;
    // With no previous token the placement has nothing to refer to, so the given level 3 is used.
    QCOMPARE(empty.AddNode(QStringLiteral("<first>"), 3, TNodePlacement::ChildOfPrevious), 0);
    QCOMPARE(empty.Item(0)->Level(), 3); // nothing before it to place it by
}

// Each operation yields one trace entry, "index/level", preceded by true or false if the call
// returns a result. Commas separate entries and a blank separates an operation from its argument.
void TestPellamXML::cursorMoves_data()
{
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("trace");

    // Tokens: 0 r(0), 1 a(1), 2 b(2), 3 c(2), 4 d(1).
    QTest::newRow("clamping") << "goto 99,goto -5,goto 3"
                              << "4/1,0/0,3/2";
    // From a (1) the next sibling is d (4), since b and c lie deeper and are skipped. From c there
    // is none, because d is on a higher level. A failed move leaves the cursor where it was.
    QTest::newRow("siblings") << "goto 1,next,next,prev,goto 2,next,next"
                              << "1/1,true 4/1,false 4/1,true 1/1,2/2,true 3/2,false 3/2";
    QTest::newRow("parent") << "goto 3,parent,parent,parent"
                            << "3/2,true 1/1,true 0/0,false 0/0";
    // Without an argument the search starts at the cursor, with one at that token. On failure the
    // cursor stays put: "child 4" leaves it on token 1.
    QTest::newRow("first child") << "goto 1,child,child,child 0,child 4,child 2"
                                 << "1/1,true 2/2,false 2/2,true 1/1,false 1/1,false 1/1";
    // Calling through a token differs from FirstChild on the list: "into 3" reports false because
    // c has no child, yet the cursor has moved to token 3.
    QTest::newRow("move to first child") << "first,into 1,into 3,into 0"
                                         << "true 0/0,true 2/2,false 3/2,true 1/1";
}

void TestPellamXML::cursorMoves()
{
    QFETCH(QString, ops);
    TMyXMLNodeList list(QStringLiteral("<r><a><b/><c/></a><d/></r>"));
    QCOMPARE(list.Count(), 5);
    QStringList trace;
    for (const QString& op : ops.split(QLatin1Char(','))) {
        const QStringList w = op.split(QLatin1Char(' '));
        // Declared anew for each operation, so a goto, which reports no result, leaves no true or
        // false from the step before.
        QString moved;
        const auto result = [&](bool b) { moved = b ? QStringLiteral("true ") : QStringLiteral("false "); };
        if (w[0] == "goto")
            list.GoTo(w[1].toInt());
        else if (w[0] == "first")
            result(list.First());
        else if (w[0] == "next")
            result(list.NextSibling());
        else if (w[0] == "prev")
            result(list.PrevSibling());
        else if (w[0] == "parent")
            result(list.Parent());
        else if (w[0] == "child")
            result(list.FirstChild(w.size() > 1 ? w[1].toInt() : -1));
        else if (w[0] == "into")
            result(list.Item(w[1].toInt())->MoveToFirstChild());
        trace << moved + QStringLiteral("%1/%2").arg(QString::number(list.CurrentIndex),
                                                     QString::number(list.CurrentLevel));
        // Current must give the very token at the cursor index after each step, failed moves
        // included.
        QCOMPARE(list.Current(), list.Item(list.CurrentIndex));
    }
    QTEST(trace.join(QLatin1Char(',')), "trace");
}

// Saves the same source once normalised and once raw, and compares bytes because the line ends are
// part of what is checked.
void TestPellamXML::saveAndLoad()
{
    TestEnv env;
    // The source mixes LF, CR and CRLF. Those between tags are replaced by the formatter's own
    // line breaks, while the one inside the value of b must come back as it was.
    const QString source =
        env.writeBytes(QStringLiteral("in.xml"),
                       "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r>\r<a x=\"1\"/>\n<b>v\r\nw</b></r>");
    TMyXMLNodeList list;
    list.LoadFromFile(source, true);
    const QString out = env.path(QStringLiteral("out.xml"));
    list.SaveToFile(out);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<?xml version=\"1.0\"?>\r\n<!DOCTYPE r>\r\n<r>\r\n  <a x=\"1\"/>\r\n  "
                                     "<b>v\r\nw</b>\r\n</r>\r\n"));
    // The same file object is opened again further down, which fails on an open QFile, and
    // SaveToFile writes to the same path in between.
    f.close();

    // Without normalising, the prolog stays a token and nothing is written before it.
    list.LoadFromFile(source, false);
    list.SaveToFile(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(),
             QByteArray("<?xml version=\"1.0\"?>\r\n<r>\r\n  <a x=\"1\"/>\r\n  <b>v\r\nw</b>\r\n</r>\r\n"));
}

// Both directions must report an EQuorvaneError whose message holds the path, so that a user can
// see which file failed. Saving is made to fail by passing a directory as the target.
void TestPellamXML::fileErrorsNameTheFile()
{
    TestEnv env;
    TMyXMLNodeList list(QStringLiteral("<r></r>"));
    const QString missing = env.path(QStringLiteral("missing.xml"));
    try {
        list.LoadFromFile(missing, true);
        QFAIL("loading a missing file succeeded");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
    }
    try {
        list.SaveToFile(env.path());
        QFAIL("saving onto a directory succeeded");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains(env.path()), qPrintable(e.message()));
    }
}

// Supplies a main() with a core application and no GUI. The moc output has to be included below it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPellamXML)
#include "tst_PellamXML.moc"
