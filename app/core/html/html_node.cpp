#include "core/html/html_node.h"

#include <gumbo.h>

#include <QByteArray>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qv::html {

namespace {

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

QString tagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return fromPiece(gumbo_normalized_tagname(element.tag));
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

std::unique_ptr<Node> convert(const GumboNode* source);

void convertChildren(const GumboVector& children, Node* target)
{
    for (unsigned i = 0; i < children.length; ++i) {
        if (auto node = convert(static_cast<const GumboNode*>(children.data[i])))
            target->appendChild(std::move(node));
    }
}

std::unique_ptr<Node> convert(const GumboNode* source)
{
    switch (source->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        const GumboElement& element = source->v.element;
        auto node = Node::createElement(tagName(element));
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            node->setAttribute(fromPiece(attribute->name).toLower(), fromPiece(attribute->value));
        }
        convertChildren(element.children, node.get());
        return node;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
        return Node::createText(fromPiece(source->v.text.text));
    case GUMBO_NODE_COMMENT:
        return Node::createComment(fromPiece(source->v.text.text));
    case GUMBO_NODE_DOCUMENT:
        break;
    }
    return nullptr;
}

std::unique_ptr<Node> parse(const QString& html, bool fragment)
{
    const QByteArray bytes = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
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
        if (source.has_doctype)
            document->appendChild(Node::createDoctype(fromPiece(source.name)));
        convertChildren(source.children, document.get());
    }
    gumbo_destroy_output(&options, output);
    return document;
}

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

void serialise(const Node& node, QString& out);

void serialiseChildren(const Node& node, QString& out)
{
    for (qsizetype i = 0; i < node.childCount(); ++i)
        serialise(*node.child(i), out);
}

void serialise(const Node& node, QString& out)
{
    switch (node.kind()) {
    case Node::Kind::document: serialiseChildren(node, out); break;
    case Node::Kind::doctype: out += u"<!DOCTYPE "_s + node.name() + u'>'; break;
    case Node::Kind::comment: out += u"<!--"_s + node.data() + u"-->"_s; break;
    case Node::Kind::text:
        if (node.parent() && node.parent()->isElement() && isRawTextElement(node.parent()->name()))
            out += node.data();
        else
            appendEscaped(out, node.data(), false);
        break;
    case Node::Kind::element:
        out += u'<' + node.name();
        for (const auto& [name, value] : node.attributes()) {
            out += u' ' + name + u"=\""_s;
            appendEscaped(out, value, true);
            out += u'"';
        }
        out += u'>';
        if (isVoidElement(node.name()))
            break;
        serialiseChildren(node, out);
        out += u"</"_s + node.name() + u'>';
        break;
    }
}

// ---- selectors ----

struct Compound {
    QString tag; // empty or "*": any
    QString id;
    QStringList classes;
    QList<std::pair<QString, std::optional<QString>>> attributes;
};
using Complex = QList<Compound>; // descendant chain, outermost first

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; }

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

QList<Complex> parseSelectors(const QString& selectors)
{
    QList<Complex> list;
    for (const QString& alternative : splitOutside(selectors, u',')) {
        Complex complex;
        for (const QString& part : splitOutside(alternative.trimmed(), u' ')) {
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
    for (qsizetype i = 0; i < node.childCount(); ++i) {
        if (firstOnly && !found.isEmpty())
            return;
        Node* child = node.child(i);
        for (const Complex& complex : selectors) {
            if (matches(*child, complex)) {
                found << child;
                break;
            }
        }
        collect(*child, selectors, found, firstOnly);
    }
}

void appendText(const Node& node, QString& out)
{
    if (node.kind() == Node::Kind::text)
        out += node.data();
    for (qsizetype i = 0; i < node.childCount(); ++i)
        appendText(*node.child(i), out);
}

} // namespace

std::unique_ptr<Node> Node::createDocument() { return std::unique_ptr<Node>(new Node(Kind::document)); }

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

QList<Node*> Node::children() const
{
    QList<Node*> list;
    for (const auto& child : m_children)
        list << child.get();
    return list;
}

bool Node::hasAttribute(const QString& name) const { return attribute(name).has_value(); }

std::optional<QString> Node::attribute(const QString& name) const
{
    for (const auto& [key, value] : m_attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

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
    // One pass over each parent's children, not one erase (and shift) per removed node.
    const QSet<const Node*> marked(nodes.cbegin(), nodes.cend());
    QSet<Node*> seen;
    std::vector<std::unique_ptr<Node>> removed;
    for (Node* node : nodes) {
        Node* parent = node->m_parent;
        if (!parent || seen.contains(parent))
            continue;
        seen.insert(parent);
        std::vector<std::unique_ptr<Node>> kept;
        kept.reserve(parent->m_children.size());
        for (auto& child : parent->m_children) {
            if (marked.contains(child.get())) {
                child->m_parent = nullptr;
                removed.push_back(std::move(child));
            } else {
                kept.push_back(std::move(child));
            }
        }
        parent->m_children = std::move(kept);
    }
    return removed;
}

void Node::removeChildren() { m_children.clear(); }

QString Node::textContent() const
{
    QString out;
    appendText(*this, out);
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
    if (!parsed.isEmpty())
        collect(*this, parsed, found, firstOnly);
    return found;
}

Node* Node::firstElement(const QString& name) const
{
    for (const auto& child : m_children) {
        if (child->isElement() && child->name() == name)
            return child.get();
        if (Node* found = child->firstElement(name))
            return found;
    }
    return nullptr;
}

QString Node::innerHtml() const
{
    QString out;
    serialiseChildren(*this, out);
    return out;
}

QString Node::outerHtml() const
{
    QString out;
    serialise(*this, out);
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

} // namespace qv::html
