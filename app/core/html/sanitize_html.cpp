/*
 * Reduces HTML to what the app's rich text should draw by parsing it, editing the tree and writing
 * it out again. sanitizeHtml first judges the attributes that hold addresses, since these depend
 * on their values. It then passes the tree to strictHtml with the name lists of shownHtml.
 * isAppResource decides which image addresses stay.
 */
#include "core/html/sanitize_html.h"

#include "core/html/html_node.h"

#include <QStringList>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace qv {

// The path must not be empty, so "qrc:" alone is refused, as is a relative path, which has no
// scheme.
bool isAppResource(const QUrl& url) { return url.scheme() == u"qrc"_s && !url.path().isEmpty(); }

namespace {

// What Qt's rich-text parser is given: only the elements and attributes it draws, written so that
// it reads exactly the tree the HTML parser built.
const html::StrictHtml& shownHtml()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const html::StrictHtml rules{
        {u"html"_s, u"head"_s, u"body"_s, u"style"_s, u"a"_s, u"address"_s, u"b"_s, u"big"_s, u"blockquote"_s,
         u"br"_s, u"center"_s, u"cite"_s, u"code"_s, u"dd"_s, u"dfn"_s, u"div"_s, u"dl"_s, u"dt"_s, u"em"_s,
         u"font"_s, u"h1"_s, u"h2"_s, u"h3"_s, u"h4"_s, u"h5"_s, u"h6"_s, u"hr"_s, u"i"_s, u"img"_s, u"kbd"_s,
         u"li"_s, u"nobr"_s, u"ol"_s, u"p"_s, u"pre"_s, u"s"_s, u"del"_s, u"ins"_s, u"samp"_s, u"small"_s,
         u"span"_s, u"strong"_s, u"sub"_s, u"sup"_s, u"table"_s, u"tbody"_s, u"td"_s, u"tfoot"_s, u"th"_s,
         u"thead"_s, u"tr"_s, u"tt"_s, u"u"_s, u"ul"_s, u"var"_s, u"caption"_s, u"q"_s, u"mark"_s},
        {u"script"_s, u"iframe"_s, u"object"_s, u"embed"_s, u"applet"_s, u"link"_s, u"meta"_s, u"base"_s,
         u"frame"_s, u"frameset"_s, u"form"_s, u"title"_s, u"template"_s, u"svg"_s, u"math"_s, u"noscript"_s,
         u"textarea"_s, u"select"_s, u"audio"_s, u"video"_s, u"picture"_s, u"canvas"_s},
        {u"align"_s, u"valign"_s, u"bgcolor"_s, u"background"_s, u"border"_s, u"cellpadding"_s, u"cellspacing"_s,
         u"color"_s, u"colspan"_s, u"rowspan"_s, u"dir"_s, u"face"_s, u"size"_s, u"width"_s, u"height"_s,
         u"href"_s, u"name"_s, u"id"_s, u"class"_s, u"style"_s, u"src"_s, u"alt"_s, u"title"_s, u"type"_s,
         u"start"_s, u"value"_s, u"lang"_s},
        {u"style"_s}};
    return rules;
}

} // namespace

QString sanitizeHtml(const QString& html)
{
    const auto document = html::parseDocument(html);
    // Owns the images taken out of the tree until the function returns, so the pointers in the
    // list being walked stay valid.
    std::vector<std::unique_ptr<html::Node>> removed;
    for (html::Node* node : document->querySelectorAll(u"[src], [href], [background]"_s)) {
        // A src on anything but an img is refused whatever its value, while a background or an
        // img's src must pass isAppResource.
        const auto refused = [&](const QString& name) {
            const QString value = node->attribute(name).value_or(QString());
            if (name == u"href"_s)
                return value.trimmed().startsWith(u"javascript:"_s, Qt::CaseInsensitive);
            // Only images and backgrounds of the app's own.
            return (name == u"background"_s || node->name() == u"img"_s) ? !isAppResource(QUrl(value)) : true;
        };
        // Has to run before the image check below: an img whose src is refused loses it here and
        // is then taken out as an image without a source.
        for (const QString& name : {u"src"_s, u"href"_s, u"background"_s}) {
            if (node->hasAttribute(name) && refused(name))
                node->removeAttribute(name);
        }
        // An image without a source of the app's own is nothing to show.
        if (node->name() == u"img"_s && !node->hasAttribute(u"src"_s))
            removed.push_back(node->remove());
    }
    // Event attributes such as onclick get no step of their own above, as they are not among the
    // attribute names in shownHtml.
    return html::strictHtml(*document, shownHtml());
}

} // namespace qv
