#pragma once

#include <QColor>
#include <QString>

class QTextDocument;
class QWidget;

namespace qv {

class SafeTextView;

// The AI tutor's rich text: an answer, or a card face, passed through the answer document's
// allow-list and shown selectable in the safe view, with headings bold, tables bordered with bold
// header cells and blockquotes on a tinted background.
SafeTextView* makeRichAnswer(const QString& html, const QColor& ink, bool dark, QWidget* parent, int fontPixels = 17);

// An answer as `makeRichAnswer` shows it, cut at its tables: each table is drawn alone, at least
// 150 wide per column, in a box that scrolls sideways.
QWidget* makeRichAnswerBlocks(const QString& text, const QColor& ink, bool dark, QWidget* parent, int fontPixels = 17);

// Qt's rich text takes no borders or backgrounds of tables and blockquotes from style sheets
// reliably: set them on the document's own formats.
void styleAnswerDocument(QTextDocument* document, const QColor& ink, bool dark);

} // namespace qv
