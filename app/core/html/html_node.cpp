/*
 * Turns HTML text into an editable tree of Node objects, searches and changes that tree, and
 * writes it back as HTML. A parse first cuts the input to a size and thins out its open tags, then
 * runs gumbo on the bytes and copies gumbo's tree into Node objects before that tree is destroyed.
 * Queries go through a small selector parser whose result is tested against the nodes in document
 * order. Plain serialisation and the strict, rule-driven one share one walk, which calls back on
 * the way into and out of a node. Walks, conversion and destruction keep their own stacks, so a
 * deep tree doesn't use up the call stack.
 */
#include "core/html/html_node.h"

#include <gumbo.h>

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cctype>

using namespace Qt::StringLiterals;

namespace qv::html {

namespace {

// Both serialisers return false from their enter step for these names, which leaves out the
// children and the end tag together.
bool isVoidElement(const QString& name)
{
    static const QSet<QString> names{u"area"_s,  u"base"_s,     u"basefont"_s, u"bgsound"_s, u"br"_s,
                                     u"col"_s,   u"embed"_s,    u"frame"_s,    u"hr"_s,      u"img"_s,
                                     u"input"_s, u"keygen"_s,   u"link"_s,     u"meta"_s,    u"param"_s,
                                     u"source"_s, u"track"_s,   u"wbr"_s};
    return names.contains(name);
}

// Elements whose text is serialised as it stands.
bool isRawTextElement(const QString& name)
{
    static const QSet<QString> names{u"style"_s, u"script"_s,   u"xmp"_s,      u"iframe"_s,
                                     u"noembed"_s, u"noframes"_s, u"plaintext"_s};
    return names.contains(name);
}

QString fromPiece(const char* text) { return QString::fromUtf8(text); }

// Gives a name in lower case even for tags gumbo doesn't know: those are read again from the
// source markup, so "<My-Tag a=1>" gives "my-tag". That piece points into the bytes that were
// parsed, which must therefore outlive the conversion.
QString tagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return fromPiece(gumbo_normalized_tagname(element.tag));
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

// ---- bounding the input ----

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Elements the tokenizer reads as text up to their end tag.
bool isRawTextTag(const QByteArray& name)
{
    // "textarea" and "title" are here but not in isRawTextElement: the parser decodes entities
    // inside them, so their text has to be escaped again when it is written.
    static const QSet<QByteArray> names{"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"};
    return names.contains(name);
}

// Start tags that open no element that stays open below its next sibling of the same kind (void
// elements, elements whose end tag is implied, the document's own), so they are not counted.
bool isUncountedTag(const QByteArray& name)
{
    static const QSet<QByteArray> names{
        "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input", "keygen",
        "link", "meta", "param", "source", "track", "wbr", "image", "p", "li", "dt", "dd", "tr", "td", "th",
        "option", "optgroup", "tbody", "thead", "tfoot", "caption", "colgroup", "html", "head", "body"};
    return names.contains(name);
}

// Returns the size of the input, not -1, when nothing is found, so callers can use the result
// directly as an end position.
qsizetype findFrom(const QByteArray& bytes, const char* needle, qsizetype from, bool caseless = false)
{
    if (!caseless) {
        const qsizetype at = bytes.indexOf(needle, from);
        return at < 0 ? bytes.size() : at;
    }
    const qsizetype length = qsizetype(qstrlen(needle));
    for (qsizetype at = from; at + length <= bytes.size(); ++at) {
        // The first byte is compared exactly even in the caseless search, which is enough for
        // needles that start with "<".
        if (bytes[at] == needle[0] && qstrnicmp(bytes.constData() + at, needle, length) == 0)
            return at;
    }
    return bytes.size();
}

// The end of the tag that starts at `from` (just past its ">", or the end of the input): quoted
// attribute values may hold ">".
qsizetype tagEnd(const QByteArray& bytes, qsizetype from)
{
    // A quote opens a value only right after "=" and optional white space. In <a title="x>y"> the
    // first ">" is skipped as part of the value, while in <a b"c> the quote is an ordinary
    // character and the tag ends at the ">".
    bool afterEquals = false;
    for (qsizetype i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '>')
            return i + 1;
        if (c == '=') {
            afterEquals = true;
            continue;
        }
        if (afterEquals && (c == '"' || c == '\'')) {
            const qsizetype close = bytes.indexOf(c, i + 1);
            // A value whose quote is not closed takes in the rest of the input.
            if (close < 0)
                return bytes.size();
            // Jumps to the closing quote. As `c` still holds the quote character, the test below
            // clears `afterEquals`, and a further quote doesn't open a value.
            i = close;
        }
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            afterEquals = false;
    }
    return bytes.size();
}

// The markup with at most `maxOpenTags` counted elements open at any point: start tags beyond
// that are left out, and so is the end tag that would close each of them. A cheap reading of the
// tokenizer's rules, not the tree builder's: it only has to keep the parser's open elements few.
QByteArray boundedMarkup(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    // `open` counts the start tags let through and still open, `leftOut` those dropped whose end
    // tags are still to come. Both go by number and not by name.
    int open = 0;
    int leftOut = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype lt = bytes.indexOf('<', i);
        if (lt < 0) {
            out.append(bytes.constData() + i, bytes.size() - i);
            break;
        }
        out.append(bytes.constData() + i, lt - i);
        i = lt;
        const char next = lt + 1 < bytes.size() ? bytes[lt + 1] : '\0';
        // By default only the "<" itself is consumed, so in "a < b" it is copied as text and the
        // scan goes on right behind it.
        qsizetype end = lt + 1;
        bool keep = true;
        if (bytes.mid(lt, 4) == "<!--") {
            // The search starts behind the "<!--", and the comment is copied whole, so tags
            // written inside it are not counted. Without the minimum, an unclosed comment would
            // give an end 3 bytes past the input.
            end = std::min(bytes.size(), findFrom(bytes, "-->", lt + 4) + 3);
        } else if (next == '!' || next == '?') {
            end = tagEnd(bytes, lt + 2);
        } else if (next == '/' && lt + 2 < bytes.size() && isAsciiLetter(bytes[lt + 2])) {
            qsizetype nameEnd = lt + 2;
            while (nameEnd < bytes.size() && std::isalnum(static_cast<unsigned char>(bytes[nameEnd])))
                ++nameEnd;
            const QByteArray name = bytes.mid(lt + 2, nameEnd - lt - 2).toLower();
            end = tagEnd(bytes, nameEnd);
            if (!isUncountedTag(name)) {
                // Left-out tags are the innermost ones, so their end tags come first. With 200
                // open, "<b><i>x</i></b>" raises `leftOut` to 2, both end tags bring it back to 0,
                // and only "x" is copied; `open` stays at 200.
                if (leftOut > 0) {
                    --leftOut;
                    keep = false;
                } else {
                    // Stops at zero, because surplus end tags would otherwise make the count
                    // negative and give later start tags extra room.
                    open = std::max(0, open - 1);
                }
            }
        } else if (isAsciiLetter(next)) {
            qsizetype nameEnd = lt + 1;
            while (nameEnd < bytes.size() && std::isalnum(static_cast<unsigned char>(bytes[nameEnd])))
                ++nameEnd;
            const QByteArray name = bytes.mid(lt + 1, nameEnd - lt - 1).toLower();
            end = tagEnd(bytes, nameEnd);
            if (name == "plaintext") {
                // Nothing ends a plaintext element, so the rest of the input is its text and is
                // copied unread.
                end = bytes.size();
            } else if (isRawTextTag(name)) {
                // Stops in front of the end tag, which the next round then reads like any other. A
                // "<b>" inside a script is thus copied as text and not taken for a tag.
                end = findFrom(bytes, "</" + name, end, true);
            } else if (!isUncountedTag(name)) {
                if (open >= maxOpenTags) {
                    ++leftOut;
                    keep = false;
                } else {
                    ++open;
                }
            }
        }
        if (keep)
            out.append(bytes.constData() + lt, end - lt);
        i = end;
    }
    return out;
}

// Cuts on a character boundary. `bytes[cut]` is the first byte to be dropped; while it is a
// continuation byte (10xxxxxx) the cut moves back. If it falls on the second byte of "é" (C3 A9),
// it moves to C3 and the whole character goes.
QByteArray boundedInput(const QString& html)
{
    QByteArray bytes = html.toUtf8();
    if (bytes.size() > maxInputBytes) {
        qsizetype cut = maxInputBytes;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return boundedMarkup(bytes);
}

// ---- the gumbo tree into ours ----

std::unique_ptr<Node> convertLeaf(const GumboNode* source)
{
    // Character data of all three kinds becomes a plain text node, white space included, so the
    // spacing between elements survives a round trip.
    switch (source->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE: return Node::createText(fromPiece(source->v.text.text));
    case GUMBO_NODE_COMMENT: return Node::createComment(fromPiece(source->v.text.text));
    default: return nullptr;
    }
}

// Converts without recursing; elements below `maxElementDepth` give their content to the element
// at that depth.
void convertChildren(const GumboVector& children, Node* target)
{
    // One level of the conversion: a child list, the index of its next child, the node that
    // receives the results, and the number of elements above them.
    struct Frame {
        const GumboVector* children;
        unsigned next;
        Node* target;
        int depth;
    };
    std::vector<Frame> stack{{&children, 0, target, 0}};
    while (!stack.empty()) {
        // This reference is valid only until the next push_back, which may move the frames. What
        // is needed later is therefore copied to `parent` and `depth` first, and `next` is
        // advanced before anything is pushed.
        Frame& top = stack.back();
        if (top.next >= top.children->length) {
            stack.pop_back();
            continue;
        }
        const auto* source = static_cast<const GumboNode*>(top.children->data[top.next++]);
        if (source->type != GUMBO_NODE_ELEMENT && source->type != GUMBO_NODE_TEMPLATE) {
            if (auto leaf = convertLeaf(source))
                top.target->appendChild(std::move(leaf));
            continue;
        }
        const GumboElement& element = source->v.element;
        Node* parent = top.target;
        const int depth = top.depth;
        // The outermost elements are made at depth 0, so at most 256 are nested. Below that, an
        // element gets no node of its own: its children are added to the same parent at the same
        // depth, and its name and attributes are lost. A <br> there leaves nothing behind.
        if (depth >= maxElementDepth) {
            stack.push_back({&element.children, 0, parent, depth});
            continue;
        }
        auto node = Node::createElement(tagName(element));
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            // Names are lowered because attribute lookups compare exactly; an SVG "viewBox" is
            // therefore stored as "viewbox".
            node->setAttribute(fromPiece(attribute->name).toLower(), fromPiece(attribute->value));
        }
        Node* added = parent->appendChild(std::move(node));
        stack.push_back({&element.children, 0, added, depth + 1});
    }
}

// Shared by both public parsers. `bytes` has to stay alive until the conversion is done, since
// gumbo's tree refers back to it for unknown tag names.
std::unique_ptr<Node> parse(const QString& html, bool fragment)
{
    const QByteArray bytes = boundedInput(html);
    GumboOptions options = kGumboDefaultOptions;
    // The error list would keep a copy of the open elements for every error.
    options.max_errors = 0;
    if (fragment) {
        options.fragment_context = GUMBO_TAG_BODY;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    GumboOutput* output = gumbo_parse_with_options(&options, bytes.constData(), size_t(bytes.size()));
    auto document = Node::createDocument();
    if (fragment) {
        // The fragment's nodes are the children of the context's root element.
        convertChildren(output->root->v.element.children, document.get());
    } else {
        const GumboDocument& source = output->document->v.document;
        // Gumbo keeps the doctype as fields of the document and not as a child, so it is added by
        // hand, ahead of the converted children.
        if (source.has_doctype)
            document->appendChild(Node::createDoctype(fromPiece(source.name)));
        convertChildren(source.children, document.get());
    }
    // Must be given the same options as the parse, as they hold the deallocator. By now every
    // string has been copied into the new tree.
    gumbo_destroy_output(&options, output);
    return document;
}

// ---- walks without recursion ----

// Calls `enter` for `root` and the nodes below it in document order, going below a node only
// when `enter` returns true; `leave` follows the subtree of each node gone below.
template <typename Enter, typename Leave>
void walk(const Node& root, Enter enter, Leave leave)
{
    // A node that has been entered, with the index of the child to visit next.
    struct Frame {
        const Node* node;
        qsizetype next;
    };
    if (!enter(root))
        return;
    std::vector<Frame> stack{{&root, 0}};
    while (!stack.empty()) {
        const Node* node = stack.back().node;
        const qsizetype next = stack.back().next;
        if (next < node->childCount()) {
            // Advanced before the push, which may move the frames, so the parent goes on with the
            // following sibling once the child's subtree is done.
            ++stack.back().next;
            const Node* child = node->child(next);
            if (enter(*child))
                stack.push_back({child, 0});
        } else {
            stack.pop_back();
            leave(*node);
        }
    }
}

// Calls `visit` for every node below `root` in document order until it returns false.
template <typename Visit>
void forEachDescendant(const Node& root, Visit visit)
{
    // Children are pushed last to first, so the first is popped first. For a root with children a
    // and b, a is taken off, its own children go on top of b, and b waits until a's subtree is
    // done. `visit` must not free nodes still waiting here.
    std::vector<const Node*> pending;
    for (qsizetype i = root.childCount() - 1; i >= 0; --i)
        pending.push_back(root.child(i));
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        // The queries are const but hand out nodes that their callers may edit, hence the cast.
        if (!visit(const_cast<Node*>(node)))
            return;
        for (qsizetype i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
}

// The two modes differ in quotes and angle brackets: a<"b"& becomes a&lt;"b"&amp; as text, and
// a<&quot;b&quot;&amp; as an attribute value.
void appendEscaped(QString& out, const QString& text, bool attribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"_s; break;
        case 0x00A0: out += u"&nbsp;"_s; break;
        case u'"':
            if (attribute)
                out += u"&quot;"_s;
            else
                out += c;
            break;
        case u'<':
            if (attribute)
                out += c;
            else
                out += u"&lt;"_s;
            break;
        case u'>':
            if (attribute)
                out += c;
            else
                out += u"&gt;"_s;
            break;
        default: out += c;
        }
    }
}

// A null `allowed` writes every attribute, as plain serialisation does; the strict one passes its
// set of names.
void appendAttributes(QString& out, const Node& node, const QSet<QString>* allowed)
{
    for (const auto& [name, value] : node.attributes()) {
        if (allowed && !allowed->contains(name))
            continue;
        out += u' ' + name + u"=\""_s;
        if (allowed) {
            // Another parser reads these again: no angle bracket is left to misread.
            QString escaped;
            appendEscaped(escaped, value, true);
            // Brackets are replaced after the escaping, so the "&" they bring in is not escaped a
            // second time: a<b& first becomes a<b&amp; and then a&lt;b&amp;.
            out += escaped.replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
        } else {
            appendEscaped(out, value, true);
        }
        out += u'"';
    }
}

void serialise(const Node& root, QString& out, bool withRoot)
{
    // Text, comments and doctypes have no inner HTML. Without this test the walk would write the
    // node itself as its own content.
    if (!withRoot && root.kind() != Node::Kind::document && root.kind() != Node::Kind::element)
        return;
    const auto enter = [&](const Node& node) {
        switch (node.kind()) {
        case Node::Kind::document: return true;
        case Node::Kind::doctype: out += u"<!DOCTYPE "_s + node.name() + u'>'; return false;
        case Node::Kind::comment: out += u"<!--"_s + node.data() + u"-->"_s; return false;
        case Node::Kind::text:
            if (node.parent() && node.parent()->isElement() && isRawTextElement(node.parent()->name()))
                out += node.data();
            else
                appendEscaped(out, node.data(), false);
            return false;
        case Node::Kind::element:
            // For inner HTML the root's own tags are skipped but its children still written;
            // `leave` makes the same exception for the end tag.
            if (&node == &root && !withRoot)
                return true;
            out += u'<' + node.name();
            appendAttributes(out, node, nullptr);
            out += u'>';
            return !isVoidElement(node.name());
        }
        return false;
    };
    const auto leave = [&](const Node& node) {
        if (node.isElement() && (withRoot || &node != &root))
            out += u"</"_s + node.name() + u'>';
    };
    walk(root, enter, leave);
}

// ---- selectors ----

struct Compound {
    QString tag; // empty or "*": any
    QString id;
    QStringList classes;
    // A missing value asks only that the attribute exists, as in "[href]"; a given one must equal
    // the attribute's value exactly, case included.
    QList<std::pair<QString, std::optional<QString>>> attributes;
};
using Complex = QList<Compound>; // descendant chain, outermost first

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; }

// Reads one selector part without blanks, and gives nothing unless the whole text is understood.
// For td.num[align="right"] the result is tag "td", class "num" and attribute "align" with the
// value "right"; a ":" or ">" makes it fail.
std::optional<Compound> parseCompound(const QString& text)
{
    Compound compound;
    qsizetype i = 0;
    const auto readName = [&] {
        const qsizetype start = i;
        while (i < text.size() && isNameChar(text[i]))
            ++i;
        return text.mid(start, i - start);
    };
    if (i < text.size() && text[i] == u'*') {
        ++i;
    } else if (i < text.size() && isNameChar(text[i])) {
        compound.tag = readName().toLower();
    }
    while (i < text.size()) {
        const QChar c = text[i++];
        if (c == u'#' || c == u'.') {
            const QString name = readName();
            if (name.isEmpty())
                return std::nullopt;
            if (c == u'#')
                compound.id = name;
            else
                compound.classes << name;
        } else if (c == u'[') {
            const qsizetype close = text.indexOf(u']', i);
            if (close < 0)
                return std::nullopt;
            const QString inside = text.mid(i, close - i);
            i = close + 1;
            const qsizetype equals = inside.indexOf(u'=');
            if (equals < 0) {
                const QString name = inside.trimmed().toLower();
                if (name.isEmpty())
                    return std::nullopt;
                compound.attributes.append({name, std::nullopt});
            } else {
                const QString name = inside.left(equals).trimmed().toLower();
                QString value = inside.mid(equals + 1).trimmed();
                // The length test keeps a value made of a single quote character from being read
                // as both its opening and its closing quote.
                if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                    value = value.mid(1, value.size() - 2);
                if (name.isEmpty())
                    return std::nullopt;
                compound.attributes.append({name, value});
            }
        } else {
            return std::nullopt;
        }
    }
    return compound;
}

// Splits at `separator` (a blank: any white space) outside brackets and quotes.
QStringList splitOutside(const QString& text, QChar separator)
{
    // Quotes count only inside brackets, so [title="a, b"] td, th splits at the second comma
    // alone. Separators are dropped, and two in a row leave an empty part between them; an empty
    // text gives one empty part.
    QStringList parts;
    QString current;
    QChar quote;
    int depth = 0;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (depth > 0 && (c == u'"' || c == u'\'')) {
            quote = c;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && (separator == u' ' ? c.isSpace() : c == separator)) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

// One alternative that is empty or not understood empties the whole list, so "td, a:hover" matches
// nothing, not even a td. Alternatives that get through hold at least one compound, which the
// matching relies on.
QList<Complex> parseSelectors(const QString& selectors)
{
    QList<Complex> list;
    for (const QString& alternative : splitOutside(selectors, u',')) {
        Complex complex;
        for (const QString& part : splitOutside(alternative.trimmed(), u' ')) {
            // Runs of blanks between compounds leave empty parts, which mean nothing here.
            if (part.isEmpty())
                continue;
            const auto compound = parseCompound(part);
            if (!compound)
                return {};
            complex << *compound;
        }
        if (complex.isEmpty())
            return {};
        list << complex;
    }
    return list;
}

bool matches(const Node& node, const Compound& compound)
{
    if (!node.isElement())
        return false;
    if (!compound.tag.isEmpty() && compound.tag != node.name())
        return false;
    if (!compound.id.isEmpty() && node.attribute(u"id"_s) != compound.id)
        return false;
    if (!compound.classes.isEmpty()) {
        const QStringList classes = node.attribute(u"class"_s).value_or(QString()).split(u' ', Qt::SkipEmptyParts);
        for (const QString& name : compound.classes) {
            if (!classes.contains(name))
                return false;
        }
    }
    for (const auto& [name, value] : compound.attributes) {
        const auto actual = node.attribute(name);
        if (!actual || (value && *actual != *value))
            return false;
    }
    return true;
}

// Tests the last compound on the node itself, then climbs and looks for the others from the inside
// out. For "table tr td" on a cell, "tr" is found first, a tbody in between is passed over, and
// "table" brings the index to -1. Taking the nearest match is enough, as it leaves the most
// ancestors for the remaining compounds. Ancestors above the node the query started from count
// too.
bool matches(const Node& node, const Complex& complex)
{
    if (!matches(node, complex.back()))
        return false;
    qsizetype index = complex.size() - 2;
    for (const Node* ancestor = node.parent(); ancestor && index >= 0; ancestor = ancestor->parent()) {
        if (matches(*ancestor, complex[index]))
            --index;
    }
    return index < 0;
}

void collect(const Node& node, const QList<Complex>& selectors, QList<Node*>& found, bool firstOnly)
{
    forEachDescendant(node, [&](Node* child) {
        for (const Complex& complex : selectors) {
            if (matches(*child, complex)) {
                found << child;
                // Stops at the first alternative that fits, so a node matching several is listed
                // once.
                break;
            }
        }
        return !firstOnly || found.isEmpty();
    });
}

} // namespace

// The constructor is private, so std::make_unique can't reach it; the factories use `new`
// directly.
std::unique_ptr<Node> Node::createDocument() { return std::unique_ptr<Node>(new Node(Kind::document)); }

Node::~Node()
{
    // Children are taken out before they are freed, so no destructor runs inside another.
    std::vector<std::unique_ptr<Node>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
        // The node is freed at the end of this round with an empty child list, so its own
        // destructor has nothing left to do.
        node->m_children.clear();
    }
}

std::unique_ptr<Node> Node::createElement(QString name)
{
    std::unique_ptr<Node> node(new Node(Kind::element));
    node->m_name = std::move(name);
    return node;
}

std::unique_ptr<Node> Node::createText(QString text)
{
    std::unique_ptr<Node> node(new Node(Kind::text));
    node->m_data = std::move(text);
    return node;
}

std::unique_ptr<Node> Node::createComment(QString text)
{
    std::unique_ptr<Node> node(new Node(Kind::comment));
    node->m_data = std::move(text);
    return node;
}

std::unique_ptr<Node> Node::createDoctype(QString name)
{
    std::unique_ptr<Node> node(new Node(Kind::doctype));
    node->m_name = std::move(name);
    return node;
}

// A snapshot of pointers the tree still owns. Callers can add or detach children while looping
// over it, but a pointer is valid only as long as its node.
QList<Node*> Node::children() const
{
    QList<Node*> list;
    for (const auto& child : m_children)
        list << child.get();
    return list;
}

bool Node::hasAttribute(const QString& name) const { return attribute(name).has_value(); }

// Compares names exactly, so `name` must be lower case. An attribute that is present but empty
// gives an empty string, unlike a missing one.
std::optional<QString> Node::attribute(const QString& name) const
{
    for (const auto& [key, value] : m_attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// An existing attribute keeps its place in the order, and a name is stored only once.
void Node::setAttribute(const QString& name, const QString& value)
{
    for (auto& [key, current] : m_attributes) {
        if (key == name) {
            current = value;
            return;
        }
    }
    m_attributes.append({name, value});
}

void Node::removeAttribute(const QString& name)
{
    m_attributes.removeIf([&](const auto& attribute) { return attribute.first == name; });
}

Node* Node::appendChild(std::unique_ptr<Node> node) { return insertChild(childCount(), std::move(node)); }

Node* Node::insertChild(qsizetype index, std::unique_ptr<Node> node)
{
    if (node->m_parent)
        node = node->remove();
    node->m_parent = this;
    Node* raw = node.get();
    // An index out of range is moved to the nearest end: -3 inserts first, 99 among four children
    // inserts last. `raw` is taken beforehand because the move leaves `node` empty.
    m_children.insert(m_children.begin() + std::clamp<qsizetype>(index, 0, childCount()), std::move(node));
    return raw;
}

std::unique_ptr<Node> Node::remove()
{
    if (!m_parent)
        return nullptr;
    auto& siblings = m_parent->m_children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == this) {
            // Ownership is taken before the erase, which would otherwise free this very node.
            // Finding and erasing cost time in the number of siblings, so removeAll suits many
            // nodes better.
            std::unique_ptr<Node> self = std::move(*it);
            siblings.erase(it);
            m_parent = nullptr;
            return self;
        }
    }
    return nullptr;
}

std::vector<std::unique_ptr<Node>> Node::removeAll(const QList<Node*>& nodes)
{
    std::vector<Replacement> replacements;
    replacements.reserve(size_t(nodes.size()));
    for (Node* node : nodes)
        replacements.emplace_back(node, std::vector<std::unique_ptr<Node>>{});
    return replaceAll(std::move(replacements));
}

std::vector<std::unique_ptr<Node>> Node::replaceAll(std::vector<Replacement> replacements)
{
    // One pass over each parent's children, not one search, erase and shift per replaced node.
    QHash<const Node*, size_t> marked;
    marked.reserve(qsizetype(replacements.size()));
    // If a node is listed twice, the later entry replaces the earlier one and its replacement
    // nodes are used.
    for (size_t i = 0; i < replacements.size(); ++i)
        marked.insert(replacements[i].first, i);
    QSet<Node*> seen;
    std::vector<std::unique_ptr<Node>> replaced;
    for (const auto& [node, unused] : replacements) {
        Node* parent = node->m_parent;
        // The first listed node of a parent settles all marked children of that parent and clears
        // their parent pointers, so the later ones are skipped here.
        if (!parent || seen.contains(parent))
            continue;
        seen.insert(parent);
        std::vector<std::unique_ptr<Node>> kept;
        kept.reserve(parent->m_children.size());
        for (auto& child : parent->m_children) {
            const auto found = marked.constFind(child.get());
            if (found == marked.cend()) {
                kept.push_back(std::move(child));
                continue;
            }
            child->m_parent = nullptr;
            // Replaced nodes are kept until the caller drops the result, so the pointers in
            // `replacements` stay valid even when one listed node lies inside another. The result
            // is grouped by parent and in child order, not in the order asked for.
            replaced.push_back(std::move(child));
            for (auto& part : replacements[*found].second) {
                // With children a, b, c and b replaced by x and y, the list becomes a, x, y, c.
                // The parts are linked in directly, so they must not belong to a parent already.
                part->m_parent = parent;
                kept.push_back(std::move(part));
            }
        }
        parent->m_children = std::move(kept);
    }
    return replaced;
}

// Frees the whole subtree; pointers to nodes in it, from a query for instance, are invalid
// afterwards.
void Node::removeChildren() { m_children.clear(); }

QString Node::textContent() const
{
    QString out;
    forEachDescendant(*this, [&](const Node* node) {
        if (node->kind() == Kind::text)
            out += node->data();
        return true;
    });
    return out;
}

void Node::setTextContent(const QString& text)
{
    removeChildren();
    if (!text.isEmpty())
        appendChild(createText(text));
}

QList<Node*> Node::querySelectorAll(const QString& selectors) const { return select(selectors, false); }

Node* Node::querySelector(const QString& selectors) const
{
    const QList<Node*> found = select(selectors, true);
    return found.isEmpty() ? nullptr : found.front();
}

QList<Node*> Node::select(const QString& selectors, bool firstOnly) const
{
    QList<Node*> found;
    const QList<Complex> parsed = parseSelectors(selectors);
    // Selectors that can't be read give an empty list, and then the tree isn't walked at all.
    if (!parsed.isEmpty())
        collect(*this, parsed, found, firstOnly);
    return found;
}

// Compares the name directly without parsing a selector, so `name` has to be a plain lower-case
// tag name.
Node* Node::firstElement(const QString& name) const
{
    Node* found = nullptr;
    forEachDescendant(*this, [&](Node* node) {
        if (node->isElement() && node->name() == name)
            found = node;
        return !found;
    });
    return found;
}

QList<Node*> Node::descendants() const
{
    QList<Node*> list;
    forEachDescendant(*this, [&](Node* node) {
        list << node;
        return true;
    });
    return list;
}

QString Node::innerHtml() const
{
    QString out;
    serialise(*this, out, false);
    return out;
}

QString Node::outerHtml() const
{
    QString out;
    serialise(*this, out, true);
    return out;
}

std::unique_ptr<Node> parseFragment(const QString& html) { return parse(html, true); }

std::unique_ptr<Node> parseDocument(const QString& html) { return parse(html, false); }

QString escapeText(const QString& text)
{
    QString out;
    appendEscaped(out, text, false);
    return out;
}

QString escapeAttribute(const QString& value)
{
    QString out;
    appendEscaped(out, value, true);
    return out;
}

QString fragmentText(const QString& html) { return parseFragment(html)->textContent(); }

// Decides for each node whether its tags are written and whether its content is walked. The enter
// and leave steps have to agree on which elements are written, or the tags would not balance.
QString strictHtml(const Node& root, const StrictHtml& rules)
{
    QString out;
    const auto enter = [&](const Node& node) {
        switch (node.kind()) {
        case Node::Kind::document: return true;
        case Node::Kind::doctype:
        case Node::Kind::comment: return false;
        case Node::Kind::text: {
            const Node* parent = node.parent();
            // Text is left unescaped only if its parent's tags are written as well. If a raw-text
            // element isn't among the kept ones, its text ends up in ordinary content and is
            // escaped like any other.
            if (parent && parent->isElement() && rules.rawText.contains(parent->name())
                && rules.elements.contains(parent->name()))
                out += node.data();
            else
                appendEscaped(out, node.data(), false);
            return false;
        }
        case Node::Kind::element: break;
        }
        // The root's own tags are not written, whatever the rules say about its name.
        if (&node == &root)
            return true;
        const QString& name = node.name();
        // Tested before the kept elements, so a name in both sets is dropped.
        if (rules.dropped.contains(name))
            return false;
        // The tags are left out but the children are still walked, each judged by its own name.
        if (!rules.elements.contains(name))
            return true;
        // Such text can't be escaped, so the element goes as a whole if its text could be read as
        // markup: a style holding "a>b" is written, one holding "a<b" is not. A child other than
        // text rules it out too.
        if (rules.rawText.contains(name)) {
            for (const Node* child : node.children()) {
                if (child->kind() != Node::Kind::text || child->data().contains(u'<') || child->data().contains(u'&'))
                    return false;
            }
        }
        out += u'<' + name;
        appendAttributes(out, node, &rules.attributes);
        out += u'>';
        return !isVoidElement(name);
    };
    const auto leave = [&](const Node& node) {
        // Also reached for elements whose content alone was kept, so the test is repeated here to
        // avoid an end tag without a start tag.
        if (&node != &root && node.isElement() && rules.elements.contains(node.name()))
            out += u"</"_s + node.name() + u'>';
    };
    walk(root, enter, leave);
    return out;
}

} // namespace qv::html
