/*
 * Checks the HTML tree from markup to nodes and back: parsing, escaping on output, selectors,
 * editing, and the limits on deeply nested input. Most checks are tables: a slot ending in _data
 * fills rows, and the slot of the same name without that ending runs once for each row. Expected
 * strings are compared exactly, so a change in quoting, entity choice or implied tags shows up
 * here. The strict writer is run on a parsed fragment with its own rules, apart from the plain
 * serialiser.
 */
#include "core/html/html_node.h"

#include <QtTest>

using namespace qv;
using namespace qv::html;
using namespace Qt::StringLiterals;

class TestHtmlNode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serialisesFragments_data();
    void serialisesFragments();
    void escapesBuiltNodes();
    void selectors_data();
    void selectors();
    void editsTheTree();
    void documentKeepsItsParts();
    void hostileNestingStaysBounded_data();
    void hostileNestingStaysBounded();
    void strictHtmlWritesOnlyWhatItAllows_data();
    void strictHtmlWritesOnlyWhatItAllows();
};

namespace {

QString repeated(const QString& piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Climbs from each descendant to the root and counts the elements passed, the root itself left
// out. For <p><b>x</b></p> the text gives 2, the same as <b>, since a text node adds nothing. The
// cost is nodes times depth, so it suits only a tree whose depth is bounded.
int elementDepth(const Node& root)
{
    int deepest = 0;
    for (const Node* node : root.descendants()) {
        int depth = 0;
        for (const Node* up = node; up && up != &root; up = up->parent())
            depth += up->isElement() ? 1 : 0;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

} // namespace

void TestHtmlNode::serialisesFragments_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text escapes") << u"a &amp; b &lt; c &gt; d"_s << u"a &amp; b &lt; c &gt; d"_s;
    QTest::newRow("no-break space") << u"a\u00A0b&nbsp;c"_s << u"a&nbsp;b&nbsp;c"_s;
    QTest::newRow("quotes in text stay") << u"say \"hi\" 'x'"_s << u"say \"hi\" 'x'"_s;
    // Values are written in double quotes whichever quotes the input had, so an inner quote has to
    // become &quot;. The bare & in a=1&b=2 is parsed as a plain character and written as &amp;.
    QTest::newRow("attribute quotes and ampersand")
        << u"<a title='say \"hi\" &amp; go' href=\"x?a=1&b=2\">x</a>"_s
        << u"<a title=\"say &quot;hi&quot; &amp; go\" href=\"x?a=1&amp;b=2\">x</a>"_s;
    QTest::newRow("angle brackets in attributes stay") << u"<b title=\"a<b>c\">x</b>"_s << u"<b title=\"a<b>c\">x</b>"_s;
    QTest::newRow("no-break space in attribute") << u"<b title=\"a&nbsp;b\">x</b>"_s << u"<b title=\"a&nbsp;b\">x</b>"_s;
    // Entities are not decoded inside <script>, so escaping its text on output would change the
    // script.
    QTest::newRow("script text raw") << u"<script>if (a < b && c) alert('x')</script>"_s
                                     << u"<script>if (a < b && c) alert('x')</script>"_s;
    QTest::newRow("escaped script as text") << u"&lt;script&gt;alert(1)&lt;/script&gt;"_s
                                            << u"&lt;script&gt;alert(1)&lt;/script&gt;"_s;
    QTest::newRow("void elements have no end tag") << u"a<br>b<img src=\"qrc:/x.png\"><hr/>"_s
                                                   << u"a<br>b<img src=\"qrc:/x.png\"><hr>"_s;
    QTest::newRow("implied end tags") << u"<p>one<p>two"_s << u"<p>one</p><p>two</p>"_s;
    QTest::newRow("upper-case names") << u"<B CLASS=x>y</B>"_s << u"<b class=\"x\">y</b>"_s;
    QTest::newRow("comment") << u"a<!-- note -->b"_s << u"a<!-- note -->b"_s;
    QTest::newRow("style text raw") << u"<style>a > b { color: red }</style>"_s
                                    << u"<style>a > b { color: red }</style>"_s;
}

void TestHtmlNode::serialisesFragments()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(parseFragment(input)->innerHtml(), expected);
}

void TestHtmlNode::escapesBuiltNodes()
{
    auto root = Node::createDocument();
    Node* element = root->appendChild(Node::createElement(u"span"_s));
    // The value starts with the characters that would end the attribute and the tag. Escaping the
    // quote alone keeps the rest inside the value, which is why <script> may stand there as it is
    // while the text node below has to escape it.
    element->setAttribute(u"data-x"_s, u"\"><script>alert(1)</script>"_s);
    element->appendChild(Node::createText(u"<script>alert(1)</script> & \u00A0"_s));
    QCOMPARE(root->innerHtml(), u"<span data-x=\"&quot;><script>alert(1)</script>\">"
                                u"&lt;script&gt;alert(1)&lt;/script&gt; &amp; &nbsp;</span>"_s);
    // Text escapes < and > and leaves the quote; an attribute escapes the quote and leaves < and
    // >. Both escape & and the no-break space.
    QCOMPARE(escapeText(u"<&>\"\u00A0"_s), u"&lt;&amp;&gt;\"&nbsp;"_s);
    QCOMPARE(escapeAttribute(u"<&>\"\u00A0"_s), u"<&amp;>&quot;&nbsp;"_s);
}

void TestHtmlNode::selectors_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("tag") << u"span"_s << QStringList{u"s1"_s, u"s2"_s};
    QTest::newRow("attribute presence") << u"[style]"_s << QStringList{u"p1"_s, u"s2"_s};
    QTest::newRow("tag with attribute") << u"font[color]"_s << QStringList{u"f1"_s};
    // The result follows the tree, not the list: font[color] is named first, yet p1 comes before
    // f1.
    QTest::newRow("list keeps document order") << u"font[color], [style]"_s
                                               << QStringList{u"p1"_s, u"f1"_s, u"s2"_s};
    QTest::newRow("attribute value") << u"[data-k=\"v 1\"]"_s << QStringList{u"s1"_s};
    QTest::newRow("class and id") << u"span.a#s2"_s << QStringList{u"s2"_s};
    QTest::newRow("descendant") << u"p span"_s << QStringList{u"s1"_s};
    QTest::newRow("universal") << u"div *"_s << QStringList{u"s2"_s};
    // s1 is a child of p, so the empty list shows that a selector with > is refused as a whole and
    // not read as "p span".
    QTest::newRow("unsupported matches nothing") << u"p > span"_s << QStringList{};
}

void TestHtmlNode::selectors()
{
    QFETCH(QString, selector);
    QFETCH(QStringList, ids);
    const auto root = parseFragment(u"<p id=p1 style=\"x\"><span id=s1 data-k=\"v 1\">a</span><font id=f1 color=red>b</font>"
                                    u"<font id=f2>c</font></p><div id=d1><span id=s2 class=\"a b\" style=y>d</span></div>"_s);
    QStringList found;
    for (const Node* node : root->querySelectorAll(selector))
        found << node->attribute(u"id"_s).value_or(QString());
    QCOMPARE(found, ids);
}

void TestHtmlNode::editsTheTree()
{
    auto root = parseFragment(u"<p>Hello <b>big</b> world</p><ul><li>1</li></ul>"_s);
    QCOMPARE(root->textContent(), u"Hello big world1"_s);
    // remove() hands over ownership: the node has left the tree, has no parent, and lives as long
    // as `bold` holds it.
    auto bold = root->querySelector(u"b"_s)->remove();
    QVERIFY(bold);
    QCOMPARE(bold->parent(), nullptr);
    // The texts on both sides of <b> keep their own spaces, hence the two spaces after Hello.
    QCOMPARE(root->innerHtml(), u"<p>Hello  world</p><ul><li>1</li></ul>"_s);
    root->querySelector(u"ul"_s)->appendChild(std::move(bold));
    QCOMPARE(root->innerHtml(), u"<p>Hello  world</p><ul><li>1</li><b>big</b></ul>"_s);
    // The argument is text, not markup: it replaces the children of <p> and comes out escaped.
    root->querySelector(u"p"_s)->setTextContent(u"<new>"_s);
    QCOMPARE(root->querySelector(u"p"_s)->outerHtml(), u"<p>&lt;new&gt;</p>"_s);
    root->querySelector(u"li"_s)->setAttribute(u"class"_s, u"x"_s);
    root->querySelector(u"li"_s)->removeAttribute(u"class"_s);
    QVERIFY(!root->querySelector(u"li"_s)->hasAttribute(u"class"_s));
    QCOMPARE(fragmentText(u"<i>Tage</i> &amp; mehr"_s), u"Tage & mehr"_s);
}

void TestHtmlNode::documentKeepsItsParts()
{
    const auto document = parseDocument(u"<!DOCTYPE html><title>t</title><p>x"_s);
    QCOMPARE(document->outerHtml(),
             u"<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>"_s);
    QVERIFY(document->firstElement(u"body"_s));
}

// Markup from a reply may nest without end: every walk of the toolkit copes, the tree keeps a
// bounded depth with the text of what lies deeper, and the parse stays quick.
void TestHtmlNode::hostileNestingStaysBounded_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("20 000 closed divs") << repeated(u"<div>"_s, 20000) + u"deep"_s + repeated(u"</div>"_s, 20000) << u"deep"_s;
    QTest::newRow("40 000 open spans") << repeated(u"<span>"_s, 40000) + u"deep"_s << u"deep"_s;
    QTest::newRow("bold and italic") << repeated(u"<b><i>"_s, 15000) + u"deep"_s << u"deep"_s;
    QTest::newRow("nested tables") << repeated(u"<table><tr><td>"_s, 3000) + u"deep"_s << u"deep"_s;
    QTest::newRow("lists with open items") << repeated(u"<ul><li>"_s, 10000) + u"deep"_s << u"deep"_s;
    QTest::newRow("objects and paragraphs") << repeated(u"<object><p>"_s, 10000) + u"deep"_s << u"deep"_s;
    // The slash means nothing on a <div>, so each one stays open and the next goes inside it.
    QTest::newRow("self-closed divs") << repeated(u"<div/>"_s, 20000) + u"deep"_s << u"deep"_s;
    // The </span> here is part of a title value. A depth count that took it for an end tag would
    // see one level where there are 20 000.
    QTest::newRow("quoted end tags do not close")
        << repeated(u"<span title='</span>'>"_s, 20000) + u"deep"_s << u"deep"_s;
    // Each level carries one letter, so the text check notices any that is lost below the depth
    // limit.
    QTest::newRow("text between levels") << repeated(u"<em>a"_s, 20000) << repeated(u"a"_s, 20000);
}

// Runs each row as a fragment and as a whole document under one timer, which therefore also covers
// the second parse, the selectors and the freeing of the trees. The two rows made of plain divs
// have no element for the final removal and skip it.
void TestHtmlNode::hostileNestingStaysBounded()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QElapsedTimer timer;
    timer.start();
    for (const bool whole : {false, true}) {
        const auto root = whole ? parseDocument(html) : parseFragment(html);
        QVERIFY(elementDepth(*root) <= maxElementDepth + 3);
        QCOMPARE(root->textContent(), text);
        QCOMPARE(parseDocument(root->outerHtml())->textContent(), text);
        QVERIFY(root->querySelectorAll(u"div span, b i, td"_s).size() <= 20000);
        // No row holds a <video>, so the search has to go through the whole tree before it gives
        // null.
        QVERIFY(!root->firstElement(u"video"_s));
        // A subtree taken out is freed on its own.
        if (Node* inner = root->querySelector(u"span, i, td, li, p, em"_s))
            QVERIFY(inner->remove());
    }
    // Sanitizer builds are several times slower; a quadratic parse takes seconds even here.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

void TestHtmlNode::strictHtmlWritesOnlyWhatItAllows_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown element keeps its text") << u"<p>a<custom x=1>b</custom></p>"_s << u"<p>ab</p>"_s;
    QTest::newRow("dropped element goes with its text") << u"<p>a<script>b</script>c</p>"_s << u"<p>ac</p>"_s;
    // "a is an attribute name that holds a quote; like onclick and b it is not on the list of
    // allowed attributes and is left out.
    QTest::newRow("only allowed attributes") << u"<p title=t onclick=x \"a=1 b>y</p>"_s << u"<p title=\"t\">y</p>"_s;
    // Unlike innerHtml(), the strict writer also escapes < and > in attribute values.
    QTest::newRow("attribute values fully escaped")
        << u"<p title='a\"<img src=x>&'>y</p>"_s << u"<p title=\"a&quot;&lt;img src=x&gt;&amp;\">y</p>"_s;
    // The parser takes the content of <xmp> as raw text. The element itself is not allowed, so its
    // text ends up in ordinary content, where an unescaped <img would become an element.
    QTest::newRow("raw-text element content as text")
        << u"<xmp><img src=/x.png></xmp>"_s << u"&lt;img src=/x.png&gt;"_s;
    QTest::newRow("plaintext content as text") << u"<plaintext><img src=/x.png>"_s << u"&lt;img src=/x.png&gt;"_s;
    QTest::newRow("kept style text stays") << u"<style>p > b { color: red }</style>"_s << u"<style>p > b { color: red }</style>"_s;
    // Escapes are not decoded inside <style>, so text with markup in it cannot be escaped there,
    // and the whole element is left out.
    QTest::newRow("style with markup is dropped") << u"<style>p{}<img src=/x.png></style>"_s << QString();
    QTest::newRow("comments left out") << u"a<!-- <img src=/x.png> -->b"_s << u"ab"_s;
    QTest::newRow("void elements") << u"a<br>b<img src=qrc:/x.png>"_s << u"a<br>b<img src=\"qrc:/x.png\">"_s;
}

void TestHtmlNode::strictHtmlWritesOnlyWhatItAllows()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // In order: elements that are written, elements that go with their content, attributes that
    // are written, and elements whose text is written raw. style needs both the first and the last
    // list.
    const StrictHtml rules{{u"p"_s, u"br"_s, u"img"_s, u"style"_s},
                           {u"script"_s},
                           {u"title"_s, u"src"_s},
                           {u"style"_s}};
    QCOMPARE(strictHtml(*parseFragment(input), rules), expected);
}

QTEST_GUILESS_MAIN(TestHtmlNode)
#include "tst_html_node.moc"
