#pragma once

#include <QString>

class QAction;
class QLabel;
class QWidget;

namespace qv {

// Text from a reply on a label or in a tooltip: shown as written, never read as markup (Qt reads
// a label's or tooltip's text as rich text whenever it looks like HTML, images and all).
QLabel* plainLabel(const QString& text, QWidget* parent);
void setPlainText(QLabel* label, const QString& text);
// A tooltip that shows `text` as written.
QString plainToolTip(const QString& text);
void setPlainToolTip(QWidget* widget, const QString& text);
void setPlainToolTip(QAction* action, const QString& text);

} // namespace qv
