#pragma once

#include "core/html/html_node.h"

#include <QList>
#include <QString>

#include <memory>

namespace qv::html {

// GitHub-flavoured Markdown (tables, strike-through, autolinks) as HTML. Raw HTML in it is kept:
// the result is meant to pass through `answerDocument`'s allow-list, never to be shown as it is.
QString markdownToHtml(const QString& markdown);

// An AI answer made safe to show, as a whole HTML document: the text trimmed and stripped of a
// leading "```html" fence and a trailing "```" fence; read as Markdown unless it already holds a
// block or emphasis tag; then parsed, and every element outside a fixed set of text and table
// elements removed with its content, the kept ones stripped of all attributes.
std::unique_ptr<Node> answerDocument(const QString& text);

// The stored form of an answer: the inner HTML of the body of `answerDocument(text)` on one line
// (code blocks keep their lines as <br>, other line breaks read as the blank they stand for).
// Empty when the document has no body.
QString cleanAnswer(const QString& text);

// A part of an answer shown on its own: running text, or one table, which is drawn alone so that
// it can scroll sideways.
struct AnswerBlock {
    QString html;
    // For a table, the most th and td cells of any of its rows (at least 1); 0 for text.
    int columns = 0;
};

// `answerDocument(text)`'s body cut at its tables, in order: the text between two tables is one
// block, each table (found inside the kept wrappers too) another.
QList<AnswerBlock> answerBlocks(const QString& text);

} // namespace qv::html
