/*
 * Turns written notes into HTML fit to show, and reads plain text out of HTML and JSON. Both
 * highlighters build their pattern with literalPattern and walk it with splitAtMatches:
 * highlightText writes an escaped string, while prepareNoteHtml edits a parsed tree. The tree goes
 * through a fixed order of steps: audio addresses are collected, unwanted elements are removed,
 * and only then is the remaining text highlighted. Each function owns the tree it parses and hands
 * back a QString, so no node outlives the call.
 */
#include "core/html/note_html.h"

#include "core/html/html_node.h"

#include <QRegularExpression>
#include <QUrl>

#include <vector>

namespace qv::html {

namespace {

// Calls `plain` with each stretch of `text` outside the matches of `pattern` (never empty) and
// `match` with each match, in order.
template <typename Plain, typename Match>
void splitAtMatches(const QString& text, const QRegularExpression& pattern, Plain plain, Match match)
{
    qsizetype from = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto found = it.next();
        // An empty match ends the walk, and the text from `from` on then goes to `plain` as one
        // stretch.
        if (found.capturedLength() == 0)
            break;
        // No empty stretch is reported when a match starts the text or touches the one before. For
        // "xaby" and the pattern "ab", `plain` gets "x", `match` gets "ab", `from` becomes 3 and
        // the last step gives "y".
        if (found.capturedStart() > from)
            plain(text.mid(from, found.capturedStart() - from));
        match(found.captured());
        from = found.capturedEnd();
    }
    if (from < text.size())
        plain(text.mid(from));
}

QString highlightWith(const QString& text, const QRegularExpression& pattern)
{
    QString out;
    // Matching runs on the raw text and each piece is escaped afterwards, so a search for "amp"
    // does not hit the "&amp;" that an ampersand turns into.
    splitAtMatches(
        text, pattern, [&](const QString& plain) { out += escapeText(plain); },
        [&](const QString& match) {
            out += QStringLiteral("<b style=\"color:red\">") + escapeText(match) + QStringLiteral("</b>");
        });
    return out;
}

// Replaces each text node under `root` that holds a match by its stretches and highlighted
// matches, all in one pass per parent.
void highlightNodes(Node* root, const QRegularExpression& pattern)
{
    std::vector<Node::Replacement> replacements;
    // The text nodes are taken before any is replaced, so none of the new ones is visited.
    for (Node* child : root->descendants()) {
        // Each text node is searched alone, so a word split by markup, such as "ab" in italics
        // followed by a plain "c", is not found as "abc".
        if (child->kind() != Node::Kind::text || !pattern.match(child->data()).hasMatch())
            continue;
        std::vector<std::unique_ptr<Node>> parts;
        splitAtMatches(
            child->data(), pattern, [&](const QString& plain) { parts.push_back(Node::createText(plain)); },
            [&](const QString& match) {
                auto bold = Node::createElement(QStringLiteral("b"));
                bold->setAttribute(QStringLiteral("style"), QStringLiteral("color:red"));
                bold->appendChild(Node::createText(match));
                parts.push_back(std::move(bold));
            });
        // The entry points to the old node and owns the new ones. The tree stays unchanged until
        // replaceAll.
        replacements.emplace_back(child, std::move(parts));
    }
    Node::replaceAll(std::move(replacements));
}

QRegularExpression literalPattern(const QString& text)
{
    // Escaping makes signs such as "." stand for themselves: "a.b" finds "A.B" but not "axb".
    return QRegularExpression(QRegularExpression::escape(text), QRegularExpression::CaseInsensitiveOption
                                                                     | QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

QString highlightText(const QString& text, const QString& highlight)
{
    const QString needle = highlight.trimmed();
    // A blank needle would make a pattern that matches the empty string, so the text is only
    // escaped.
    if (needle.isEmpty())
        return escapeText(text);
    return highlightWith(text, literalPattern(needle));
}

QString prepareNoteHtml(const QString& text, QStringList& audioUrls, const QString& highlight)
{
    QString source = text;
    // Done before parsing, because HTML shows a line feed as an ordinary space.
    source.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    auto fragment = parseFragment(source);
    // Must come before the removal below, which takes these elements and their addresses out of
    // the tree.
    for (Node* audio : fragment->querySelectorAll(QStringLiteral("audio source, audio[src]"))) {
        const QUrl url(audio->attribute(QStringLiteral("src")).value_or(QString()), QUrl::StrictMode);
        // A missing src gives an empty and therefore invalid URL, and a relative address fails for
        // lack of a scheme.
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
            const QString address = url.toString();
            // The list is not cleared first, so addresses the caller already had in it are kept
            // and not repeated.
            if (!audioUrls.contains(address))
                audioUrls.append(address);
        }
    }
    // Removed together, in one pass per parent (nested matches go with their outermost match).
    Node::removeAll(fragment->querySelectorAll(QStringLiteral("qv, audio, script, iframe, object, embed, img, video, style")));
    const QString needle = highlight.trimmed();
    if (!needle.isEmpty())
        highlightNodes(fragment.get(), literalPattern(needle));
    return fragment->innerHtml();
}

QString documentText(const QString& html)
{
    const auto document = parseDocument(html);
    const Node* body = document->firstElement(QStringLiteral("body"));
    return body ? body->textContent() : QString();
}

QString valueText(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    if (!value || value->is_null())
        return {};
    // Strings are told apart first because dump would put them in quotes. The number 5 becomes "5"
    // and a list becomes text such as "[1,2]".
    if (value->is_string())
        return jsonString(*value);
    return fromStd(value->dump());
}

} // namespace qv::html
