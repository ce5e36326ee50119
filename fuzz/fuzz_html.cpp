// The HTML toolkit (parser, serialiser, selectors, text) and the sanitiser of shown rich text.
// The input is the HTML, then after a NUL byte a selector list.
#include "fuzz_support.h"

#include "core/html/html_node.h"
#include "core/html/sanitize_html.h"

#include <QUrl>

#include <memory>
#include <vector>

using namespace qv;
using namespace qv::fuzz;
using namespace Qt::StringLiterals;

QV_FUZZ_APPLICATION

namespace {

// What the sanitiser lets through, read back by the same parser: no active element, no handler,
// no script address and no picture from outside the app.
void checkSanitized(const QString& sanitized)
{
    const auto document = html::parseDocument(sanitized);
    if (document->querySelector(u"script, iframe, object, embed, applet, link, meta, base, frame, frameset, form"_s))
        __builtin_trap();
    for (const html::Node* node : document->querySelectorAll(u"*"_s)) {
        for (const auto& [name, value] : node->attributes()) {
            if (name.startsWith(u"on"_s))
                __builtin_trap();
            if ((name == u"src"_s || name == u"href"_s || name == u"background"_s)
                && value.trimmed().startsWith(u"javascript:"_s, Qt::CaseInsensitive))
                __builtin_trap();
        }
        if (node->name() == u"img"_s && node->hasAttribute(u"src"_s) && !isAppResource(QUrl(*node->attribute(u"src"_s))))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [html, selectors] = twoTexts(bytesOf(data, size));
    const auto document = html::parseDocument(html);
    (void)document->outerHtml();
    (void)document->textContent();
    if (!selectors.isEmpty()) {
        const QList<html::Node*> found = document->querySelectorAll(selectors);
        if (document->querySelector(selectors) != (found.isEmpty() ? nullptr : found.first()))
            __builtin_trap();
        // A match inside an earlier one goes with it: the removed subtrees are kept until the end.
        std::vector<std::unique_ptr<html::Node>> removed;
        for (html::Node* node : found) {
            if (node->parent())
                removed.push_back(node->remove());
        }
        (void)document->innerHtml();
    }
    const auto fragment = html::parseFragment(html);
    (void)fragment->innerHtml();
    if (!selectors.isEmpty()) {
        const auto taken = html::Node::removeAll(fragment->querySelectorAll(selectors));
        if (fragment->querySelector(selectors))
            __builtin_trap();
        (void)fragment->innerHtml();
    }
    (void)html::fragmentText(html);
    (void)html::escapeAttribute(html);
    // Escaped text reads back as a single text.
    if (html::parseFragment(html::escapeText(html))->querySelector(u"*"_s))
        __builtin_trap();
    checkSanitized(sanitizeHtml(html));
    return 0;
}
