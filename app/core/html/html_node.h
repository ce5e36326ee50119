#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv::html {

// One node of our own small HTML tree: the result of parsing, free to edit and serialise again.
// A node owns its children; `remove` hands a node (with its subtree) back to the caller.
class Node {
public:
    enum class Kind { document, doctype, element, text, comment };

    static std::unique_ptr<Node> createDocument();
    // `name` is the lower-case tag name.
    static std::unique_ptr<Node> createElement(QString name);
    static std::unique_ptr<Node> createText(QString text);
    static std::unique_ptr<Node> createComment(QString text);
    static std::unique_ptr<Node> createDoctype(QString name);
    // Frees the subtree without recursing, however deep it is.
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Kind kind() const { return m_kind; }
    bool isElement() const { return m_kind == Kind::element; }
    // Tag name of an element, doctype name of a doctype; empty otherwise.
    const QString& name() const { return m_name; }
    // Data of a text or comment node.
    const QString& data() const { return m_data; }
    void setData(QString data) { m_data = std::move(data); }

    Node* parent() const { return m_parent; }
    qsizetype childCount() const { return qsizetype(m_children.size()); }
    Node* child(qsizetype index) const { return m_children.at(size_t(index)).get(); }
    QList<Node*> children() const;

    // Attributes keep their order; names are lower case.
    const QList<std::pair<QString, QString>>& attributes() const { return m_attributes; }
    bool hasAttribute(const QString& name) const;
    std::optional<QString> attribute(const QString& name) const;
    void setAttribute(const QString& name, const QString& value);
    void removeAttribute(const QString& name);

    // Adds `node` as the last child and returns it.
    Node* appendChild(std::unique_ptr<Node> node);
    Node* insertChild(qsizetype index, std::unique_ptr<Node> node);
    // Detaches this node from its parent; null for a node without one.
    std::unique_ptr<Node> remove();
    // Detaches all of `nodes` (with their subtrees) at once, in time linear in the children of
    // their parents, and hands them back; nodes without a parent are left alone.
    static std::vector<std::unique_ptr<Node>> removeAll(const QList<Node*>& nodes);
    // Puts each node's replacement nodes (in their order) where the node stood, for all pairs at
    // once, in time linear in the children of their parents, and hands the replaced nodes back.
    // A node without a parent is left alone (its replacement nodes are freed).
    using Replacement = std::pair<Node*, std::vector<std::unique_ptr<Node>>>;
    static std::vector<std::unique_ptr<Node>> replaceAll(std::vector<Replacement> replacements);
    void removeChildren();

    // The text of every descendant text node, in document order.
    QString textContent() const;
    // Replaces the children by one text node (none for an empty text).
    void setTextContent(const QString& text);

    // Elements below this node matching a selector list: tag names, "*", "#id", ".class",
    // "[attr]", "[attr=value]" (value quoted or not), compounds of these, descendant combinators
    // (a blank) and comma-separated alternatives. Document order. Unsupported syntax matches nothing.
    QList<Node*> querySelectorAll(const QString& selectors) const;
    Node* querySelector(const QString& selectors) const;
    // The first descendant element with this tag name.
    Node* firstElement(const QString& name) const;
    // Every node below this one, in document order.
    QList<Node*> descendants() const;

    // HTML fragment serialisation of the children, and of the node itself.
    QString innerHtml() const;
    QString outerHtml() const;

private:
    explicit Node(Kind kind) : m_kind(kind) {}
    QList<Node*> select(const QString& selectors, bool firstOnly) const;

    Kind m_kind;
    QString m_name;
    QString m_data;
    QList<std::pair<QString, QString>> m_attributes;
    Node* m_parent = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
};

// What the parsers keep of hostile input: markup beyond `maxInputBytes` of UTF-8 is cut off; start
// tags that would open more than `maxOpenTags` elements at once are left out before the parse (so
// the parser's scope scans stay short); and elements nested deeper than `maxElementDepth` in the
// tree are flattened (their content joins the element at that depth).
inline constexpr qsizetype maxInputBytes = 8 * 1024 * 1024;
inline constexpr int maxOpenTags = 200;
inline constexpr int maxElementDepth = 256;

// Parses a fragment as the content of a <body> element: the document node returned holds the
// fragment's nodes as its children.
std::unique_ptr<Node> parseFragment(const QString& html);
// Parses a whole document (implied <html>, <head> and <body> are added as browsers do).
std::unique_ptr<Node> parseDocument(const QString& html);

// The escaping of HTML serialisation: text escapes "&", U+00A0, "<" and ">"; attribute values
// escape "&", U+00A0 and '"'.
QString escapeText(const QString& text);
QString escapeAttribute(const QString& value);

// The text of a fragment (its markup dropped, its entities decoded).
QString fragmentText(const QString& html);

// The rules of a strict serialisation, for markup that another parser reads again: only these
// elements and attribute names are written, every attribute value quoted and escaped, every text
// escaped, so that the reader sees no element, attribute or tag the tree does not hold.
struct StrictHtml {
    QSet<QString> elements;   // written, with their content
    QSet<QString> dropped;    // left out with their content; any other element is left out, its content kept
    QSet<QString> attributes; // written on the elements kept
    // Kept elements whose text is written as it stands: left out whole when that text holds "<" or "&".
    QSet<QString> rawText;
};
// The children of `node` serialised by those rules (comments and doctypes are left out).
QString strictHtml(const Node& node, const StrictHtml& rules);

} // namespace qv::html
