/*
 * Turns an answer, written as HTML or Markdown, into a document reduced to a fixed set of elements
 * without attributes. The text loses its outer code fence, is rendered from Markdown if it shows
 * no known HTML tag, and is then parsed and filtered by answerDocument(). Two outputs build on
 * that document: answerBlocks() cuts it into text and table blocks, and cleanAnswer() flattens it
 * to one line of HTML. Both take their strings from the nodes while the document that owns them is
 * alive.
 */
#include "core/html/answer_document.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace qv::html {

namespace {

using namespace Qt::StringLiterals;

// The html and body entries are needed although they show nothing: the filter would otherwise drop
// the body that answerBlocks() and cleanAnswer() look for.
const QSet<QString>& allowedElements()
{
    static const QSet<QString> names{
        u"html"_s,  u"body"_s, u"div"_s,   u"section"_s, u"article"_s, u"span"_s,       u"p"_s,     u"h1"_s,
        u"h2"_s,    u"h3"_s,   u"h4"_s,    u"h5"_s,      u"h6"_s,      u"strong"_s,     u"b"_s,     u"em"_s,
        u"i"_s,     u"u"_s,    u"s"_s,     u"del"_s,     u"ul"_s,      u"ol"_s,         u"li"_s,    u"table"_s,
        u"thead"_s, u"tbody"_s, u"tfoot"_s, u"tr"_s,     u"th"_s,      u"td"_s,         u"blockquote"_s,
        u"hr"_s,    u"br"_s,   u"code"_s,  u"pre"_s,     u"sub"_s,     u"sup"_s,
    };
    return names;
}

// The tags that mark an answer as HTML rather than Markdown.
const QRegularExpression& htmlTag()
{
    // The word boundary keeps "p" from matching a pre tag and "b" from matching a body tag.
    static const QRegularExpression pattern(
        u"<(?:p|div|h[1-6]|table|ul|ol|strong|b|em|span|blockquote|section|article|br|hr)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString withoutFences(QString text)
{
    static const QRegularExpression leading(u"\\A```html\\s*"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailing(u"\\s*```\\z"_s);
    // Trimmed first, so that the anchored patterns meet the fences at the very ends. A closing
    // fence goes even without an opening one; in Markdown a code block left open runs to the end
    // of the text.
    text = text.trimmed();
    text.remove(leading);
    text.remove(trailing);
    return text;
}

bool insidePre(const Node* node)
{
    for (const Node* up = node->parent(); up; up = up->parent()) {
        if (up->isElement() && up->name() == u"pre"_s)
            return true;
    }
    return false;
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029);
}

// Line breaks inside code blocks become <br> elements; elsewhere a line break is white space.
void flattenLines(Node* root)
{
    // Code blocks' text nodes are replaced together, in one pass per parent.
    std::vector<Node::Replacement> replacements;
    // The text nodes are taken before any is replaced, so none of the new ones is visited.
    for (Node* child : root->descendants()) {
        if (child->kind() != Node::Kind::text)
            continue;
        const QString data = child->data();
        if (!insidePre(child)) {
            QString flat = data;
            for (QChar& c : flat) {
                if (isLineBreak(c))
                    c = u' ';
            }
            child->setData(flat);
            continue;
        }
        QString line;
        std::vector<std::unique_ptr<Node>> parts;
        for (qsizetype i = 0; i < data.size(); ++i) {
            const QChar c = data.at(i);
            if (!isLineBreak(c)) {
                line += c;
                continue;
            }
            // CR LF counts as one break. "a", CR LF, LF, "b" becomes a, br, br, b: an empty line
            // adds a break but no empty text node.
            if (c == u'\r' && i + 1 < data.size() && data.at(i + 1) == u'\n')
                ++i;
            if (!line.isEmpty())
                parts.push_back(Node::createText(line));
            line.clear();
            parts.push_back(Node::createElement(u"br"_s));
        }
        if (!line.isEmpty())
            parts.push_back(Node::createText(line));
        replacements.emplace_back(child, std::move(parts));
    }
    Node::replaceAll(std::move(replacements));
}

// Markdown whose lines open at most `maxMarkdownMarkers` block quotes and list items each: the
// markers past that are left out, so the parser's containers stay few.
constexpr int maxMarkdownMarkers = 64;

// Copies the text line by line and counts the markers at the start of each line. With 70 ">"
// before "x", keptUntil stops after the 64th while i moves on to the "x", so the result is 64 ">",
// a space and "x". Lines with 64 markers or fewer are copied unchanged.
QString boundedMarkdown(const QString& markdown)
{
    QString out;
    out.reserve(markdown.size());
    qsizetype start = 0;
    // The "<=" gives a text that ends in a line feed one last empty line, which adds nothing, so
    // the line feeds come out as they went in.
    while (start <= markdown.size()) {
        qsizetype end = markdown.indexOf(u'\n', start);
        if (end < 0)
            end = markdown.size();
        const QStringView line = QStringView(markdown).mid(start, end - start);
        int markers = 0;
        qsizetype i = 0;
        qsizetype keptUntil = 0;
        while (true) {
            while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
                ++i;
            qsizetype marker = i;
            if (marker < line.size() && line[marker] == u'>') {
                ++marker;
            } else if (marker < line.size() && (line[marker] == u'-' || line[marker] == u'+' || line[marker] == u'*')) {
                ++marker;
            } else {
                while (marker < line.size() && line[marker].isDigit() && marker - i < 9)
                    ++marker;
                if (marker == i || marker >= line.size() || (line[marker] != u'.' && line[marker] != u')'))
                    break;
                ++marker;
            }
            // A list marker needs white space or the line's end after it, so "-5" and "1.5" are
            // content; ">" needs neither.
            if (line[i] != u'>' && marker < line.size() && line[marker] != u' ' && line[marker] != u'\t')
                break;
            i = marker;
            if (++markers <= maxMarkdownMarkers)
                keptUntil = i;
        }
        if (markers > maxMarkdownMarkers) {
            out += line.left(keptUntil);
            out += u' ';
            out += line.mid(i).trimmed();
        } else {
            out += line;
        }
        if (end < markdown.size())
            out += u'\n';
        start = end + 1;
    }
    return out;
}

} // namespace

QString markdownToHtml(const QString& markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    // This option lets raw HTML in the Markdown through, so the result is unfiltered until
    // answerDocument() has reduced it.
    const int options = CMARK_OPT_UNSAFE;
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : {"table", "strikethrough", "autolink"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    const QByteArray utf8 = boundedMarkdown(markdown).toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node* document = cmark_parser_finish(parser);
    // The extension list belongs to the parser, so the parser must outlive the rendering. The
    // rendered buffer comes from cmark's allocator and goes back to it once QString holds a copy.
    char* rendered = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
    const QString html = QString::fromUtf8(rendered);
    cmark_get_default_mem_allocator()->free(rendered);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return html;
}

std::unique_ptr<Node> answerDocument(const QString& text)
{
    QString source = withoutFences(text);
    // One matching tag anywhere makes the whole text HTML, and Markdown marks beside it then stay
    // literal.
    if (!source.contains(htmlTag()))
        source = markdownToHtml(source);
    std::unique_ptr<Node> document = parseDocument(source);

    // Every node is visited once from a list taken before any change; what is not allowed is
    // removed together after the walk, since the list still points into it.
    const QList<Node*> nodes = document->descendants();
    QList<Node*> dropped;
    for (Node* node : nodes) {
        if (node->isElement() && allowedElements().contains(node->name())) {
            // Takes the first attribute until none is left, rather than walking a list that
            // changes with each removal.
            while (!node->attributes().isEmpty())
                node->removeAttribute(node->attributes().first().first);
        } else if (node->isElement() || node->kind() == Node::Kind::comment) {
            dropped.append(node);
        }
    }
    Node::removeAll(dropped);
    return document;
}

namespace {

bool holdsTable(const Node* node)
{
    for (qsizetype i = 0; i < node->childCount(); ++i) {
        const Node* child = node->child(i);
        if (child->isElement() && (child->name() == u"table"_s || holdsTable(child)))
            return true;
    }
    return false;
}

// The rows of `table`, not those of a table inside it.
void countColumns(const Node* node, int& columns)
{
    for (qsizetype i = 0; i < node->childCount(); ++i) {
        const Node* child = node->child(i);
        if (!child->isElement() || child->name() == u"table"_s)
            continue;
        // The search does not go below a row, so a table inside a cell adds nothing. A row of two
        // cells and one of three give 3; a cell counts once however many columns it was meant to
        // span, as its attributes are gone.
        if (child->name() == u"tr"_s) {
            int cells = 0;
            for (qsizetype c = 0; c < child->childCount(); ++c) {
                const Node* cell = child->child(c);
                if (cell->isElement() && (cell->name() == u"td"_s || cell->name() == u"th"_s))
                    ++cells;
            }
            columns = std::max(columns, cells);
        } else {
            countColumns(child, columns);
        }
    }
}

// `text` gathers across the recursion, so a paragraph before a div and one inside it, ahead of the
// div's table, end up in one block. Whatever follows the last table is left in `text` for the
// caller to append. A table inside a table stays within the outer one's HTML.
void cutAtTables(const Node* node, QString& text, QList<AnswerBlock>& blocks)
{
    for (qsizetype i = 0; i < node->childCount(); ++i) {
        const Node* child = node->child(i);
        if (child->isElement() && child->name() == u"table"_s) {
            if (!text.trimmed().isEmpty())
                blocks.append({text, 0});
            text.clear();
            // Starts at 1 so that a table without cells still differs from a text block, which
            // carries 0.
            int columns = 1;
            countColumns(child, columns);
            blocks.append({child->outerHtml(), columns});
        } else if (child->isElement() && holdsTable(child)) {
            // The kept wrappers carry no attributes: leaving them out changes nothing shown.
            cutAtTables(child, text, blocks);
        } else if (child->isElement()) {
            text += child->outerHtml();
        } else if (child->kind() == Node::Kind::text) {
            // Blocks hold HTML, so a bare "<" in the text would otherwise be read as the start of
            // a tag.
            text += escapeText(child->data());
        }
    }
}

} // namespace

QList<AnswerBlock> answerBlocks(const QString& text)
{
    const std::unique_ptr<Node> document = answerDocument(text);
    const Node* body = document->firstElement(u"body"_s);
    QList<AnswerBlock> blocks;
    if (!body)
        return blocks;
    QString rest;
    cutAtTables(body, rest, blocks);
    if (!rest.trimmed().isEmpty())
        blocks.append({rest, 0});
    return blocks;
}

QString cleanAnswer(const QString& text)
{
    const std::unique_ptr<Node> document = answerDocument(text);
    Node* body = document->firstElement(u"body"_s);
    if (!body)
        return {};
    // Must run before the breaks are removed: it turns them into spaces or br elements, so "one"
    // and "two" on separate lines become "one two" and not "onetwo".
    flattenLines(body);
    QString html = body->innerHtml();
    html.removeIf(isLineBreak);
    return html.trimmed();
}

} // namespace qv::html
