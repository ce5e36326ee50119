#include "core/html/note_html.h"

#include "core/html/html_node.h"

#include <QRegularExpression>
#include <QUrl>

namespace qv::html {

namespace {

QString highlighted(const QString& match)
{
    return QStringLiteral("<b style=\"color:red\">") + escapeText(match) + QStringLiteral("</b>");
}

QString highlightWith(const QString& text, const QRegularExpression& pattern);

// Replaces each text node under `root` that holds a match by the highlighted nodes.
void highlightNodes(Node* root, const QRegularExpression& pattern)
{
    // The text nodes are taken before any is replaced, so none of the new ones is visited.
    for (Node* child : root->descendants()) {
        if (child->kind() != Node::Kind::text || !pattern.match(child->data()).hasMatch())
            continue;
        const QString markup = highlightWith(child->data(), pattern);
        Node* parent = child->parent();
        qsizetype index = parent->children().indexOf(child);
        auto replacement = parseFragment(markup);
        child->remove();
        while (replacement->childCount() > 0)
            parent->insertChild(index++, replacement->child(0)->remove());
    }
}

QRegularExpression literalPattern(const QString& text)
{
    return QRegularExpression(QRegularExpression::escape(text), QRegularExpression::CaseInsensitiveOption
                                                                     | QRegularExpression::UseUnicodePropertiesOption);
}

QString highlightWith(const QString& text, const QRegularExpression& pattern)
{
    QString out;
    qsizetype from = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.capturedLength() == 0)
            break;
        out += escapeText(text.mid(from, match.capturedStart() - from));
        out += highlighted(match.captured());
        from = match.capturedEnd();
    }
    out += escapeText(text.mid(from));
    return out;
}

} // namespace

QString highlightText(const QString& text, const QString& highlight)
{
    const QString needle = highlight.trimmed();
    if (needle.isEmpty())
        return escapeText(text);
    return highlightWith(text, literalPattern(needle));
}

QString prepareNoteHtml(const QString& text, QStringList& audioUrls, const QString& highlight)
{
    QString source = text;
    source.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    auto fragment = parseFragment(source);
    for (Node* audio : fragment->querySelectorAll(QStringLiteral("audio source, audio[src]"))) {
        const QUrl url(audio->attribute(QStringLiteral("src")).value_or(QString()), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
            const QString address = url.toString();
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
    if (value->is_string())
        return jsonString(*value);
    return fromStd(value->dump());
}

} // namespace qv::html
