#include "core/html/sanitize_html.h"

#include "core/html/html_node.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace qv {

bool isAppResource(const QUrl& url) { return url.scheme() == u"qrc"_s && !url.path().isEmpty(); }

QString sanitizeHtml(const QString& html)
{
    const auto document = html::parseDocument(html);
    // Last first: a removed element may hold others of the list, which go with it.
    const QList<html::Node*> removed =
        document->querySelectorAll(u"script, iframe, object, embed, applet, link, meta, base, frame, frameset, form"_s);
    for (auto node = removed.crbegin(); node != removed.crend(); ++node)
        (*node)->remove();
    for (html::Node* node : document->querySelectorAll(u"*"_s)) {
        QStringList drop;
        for (const auto& [name, value] : node->attributes()) {
            if (name.startsWith(u"on"_s))
                drop << name;
            else if ((name == u"src"_s || name == u"href"_s || name == u"background"_s) &&
                     value.trimmed().startsWith(u"javascript:"_s, Qt::CaseInsensitive))
                drop << name;
        }
        if (node->name() == u"img"_s && !isAppResource(QUrl(node->attribute(u"src"_s).value_or(QString()))))
            drop << u"src"_s;
        if (node->hasAttribute(u"background"_s) && !isAppResource(QUrl(*node->attribute(u"background"_s))))
            drop << u"background"_s;
        for (const QString& name : drop)
            node->removeAttribute(name);
    }
    return document->outerHtml();
}

} // namespace qv
